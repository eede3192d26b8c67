// The device's record of cut-short saves (`.books.runs`), a dot-file in a shared books folder that
// anyone may damage: read whole or not at all, every line it gives in range.
#include "FuzzSupport.h"

#include "tally/TotalClass.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray text(reinterpret_cast<const char *>(data), qsizetype(size));
    const auto lines = tally::TotalClass::parseBookRuns(text);
    if (!lines)
        return 0;
    FUZZ_CHECK(text.endsWith('\n'));
    for (const auto &line : *lines) {
        FUZZ_CHECK(!line.name.isEmpty());
        FUZZ_CHECK(!line.name.contains(u'\t') && !line.name.contains(u'\n'));
        FUZZ_CHECK(line.period >= 0 && line.period <= 4);
        FUZZ_CHECK(line.category >= 0 && line.category <= 5);
        FUZZ_CHECK(line.state == 's' || line.state == 'h' || line.state == 'u' || line.state == 'n');
        FUZZ_CHECK(line.sheet >= 1 && line.sheet <= 102);
        FUZZ_CHECK(!line.stamp.contains(u'\t') && !line.stamp.contains(u'\n'));
        FUZZ_CHECK(!line.tally.contains(u'\t') && !line.tally.contains(u'\n') && !line.tally.contains(u'#') && !line.name.contains(u'#'));
        FUZZ_CHECK(line.cause == tally::AskCause::None || line.state == 'u');
    }
    // A record with a line more, or one byte less, is another record: never the same lines read
    // from a damaged copy of a current one.
    if (text.startsWith("books.runs\t") && !lines->isEmpty()) {
        FUZZ_CHECK(!tally::TotalClass::parseBookRuns(text.chopped(1)));
    }
    return 0;
}
