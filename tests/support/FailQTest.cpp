#include "support/BoxStyles.h"

#include <QTest>

// A check of the test support fails the QtTest function that runs.
namespace {
[[maybe_unused]] const bool installed = [] {
    testsupport::setTestFailureReporter([](const QString &message) {
        if (!QTest::currentTestFunction())
            qFatal("%s", qPrintable(message));
        QTest::qFail(qPrintable(message), __FILE__, __LINE__);
    });
    return true;
}();
} // namespace
