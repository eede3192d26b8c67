#pragma once

#include "registration/ImageRefusal.h"

#include <QString>

namespace registration {

// The cause of a refused image in plain words (which setting, which line, the value found), the
// line the screens show under their refusal message; the technical detail goes to the log only.
QString refusalCause(const ImageRefusal &refusal);

} // namespace registration
