#pragma once

// Where an image that was refused went wrong, in terms the operator's message can name: which
// kind of field, on which line, which setting, and the value found. The log keeps the detail.
namespace registration {

struct ImageRefusal {
    enum class Field {
        Unknown,         // somewhere else in the data (the detail says where)
        Frame,           // size, block headers, block sums or data version
        LineSetting,     // a line's setting (fldOrder in setting)
        UnitSetting,     // a setting of the whole unit (fldOrder in setting)
        UnitRow,         // a unit row addressed by its number (fldSetNo in setting)
        TransferSetting, // a transfer operation setting (its item number in setting)
        LineUse,         // a line's in-use value
        TallyGroup,      // a line's tally group
        Name,            // a name field
    };
    Field field = Field::Unknown;
    int line = 0;    // 1-24 when the field belongs to one line
    int setting = 0;
    int value = -1;  // the value found, -1 when none applies
};

} // namespace registration
