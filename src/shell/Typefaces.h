#pragma once

#include <QString>

namespace shell::typefaces {

// The family set as the program's font: the first Japanese UI face installed of a short list,
// or empty when none is (the desktop's default stays).
QString japaneseFamily();

// Makes a Japanese UI face the program's font, keeping the default size: every caption is drawn
// from one face instead of Latin letters from one and kana and kanji from a fallback.
void useJapaneseTypeface();

// Loads the program's font for this thread's drawing now. Faces load one thread at a time and each
// thread loads its own, so where this happens decides who waits for whom.
void loadOnThisThread();

} // namespace shell::typefaces
