/*
 * Provides a check macro that logs a failed condition and then runs the caller's action, such as a
 * return. The action sits outside any loop of the macro, so a break or continue acts on the
 * caller's loop.
 */
#pragma once

#include <QLoggingCategory>

Q_DECLARE_LOGGING_CATEGORY(lcAssert)

// A programmer error is logged with its place and recovered from instead of crashing.
#define RUD_ASSERT(cond, action)                                                        \
    if (Q_LIKELY(cond)) {                                                               \
    } else {                                                                            \
        qCCritical(lcAssert, "ASSERTION %s FAILED AT %s:%d", #cond, __FILE__, __LINE__); \
        action;                                                                         \
    }                                                                                   \
    do {                                                                                \
    } while (0)
