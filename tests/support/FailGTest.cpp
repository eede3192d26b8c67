#include "support/BoxStyles.h"

#include <gtest/gtest.h>

// A check of the test support fails the GoogleTest test that runs.
namespace {
[[maybe_unused]] const bool installed = [] {
    testsupport::setTestFailureReporter([](const QString &message) { ADD_FAILURE() << message.toStdString(); });
    return true;
}();
} // namespace
