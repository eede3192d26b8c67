#pragma once

#include <QString>

namespace lanlink {

// The card screens: each words the card line of its screen in its own way.
enum class CardScreen { Registration, Message, Tally };

// The code whose line names a card of another kind.
inline constexpr int kCardOfAnotherKind = 102;

// What a card screen's card line says for a card error code; empty where the screen says nothing
// for the code (and keeps the line as it was).
QString cardErrorLine(int code, CardScreen screen);

} // namespace lanlink
