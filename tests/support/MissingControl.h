#pragma once

#include <QString>
#include <QtTest/QTest>

namespace testsupport {

// A control the test needs and the screen lacks: the test fails there, naming it, and goes on with
// a stand-in that is never shown, so the lines after it do not dereference null. The stand-in is
// left to the end of the program on purpose.
template <typename T>
T *missingControl(const QString &name, const char *file, int line)
{
    QTest::qFail(qPrintable(QStringLiteral("no control %1").arg(name)), file, line);
    return new T;
}

} // namespace testsupport
