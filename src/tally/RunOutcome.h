#pragma once

namespace tally {

class TotalClass;

// Whether a finished run made nothing: every raw file with records that it found held a tally
// DAT holds already, so it was removed with its notice and no book took rows from it. The
// completion words would then be false; the notice says what happened. A run with another raw
// file (made, or left undecided) is not one.
bool madeNothing(const TotalClass &run);

} // namespace tally
