#pragma once

#include <QLineEdit>
#include <QString>
#include <QtTest>

#include <algorithm>

namespace testsupport {

// Types into a box as the operator does: key by key for ASCII; other text arrives whole, as an
// input method hands it over.
inline void enterText(QLineEdit *box, const QString &text)
{
    if (std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 128; }))
        QTest::keyClicks(box, text);
    else
        box->insert(text);
}

} // namespace testsupport
