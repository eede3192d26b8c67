/*
 * Defines the logging category that RUD_ASSERT writes its failures to.
 */
#include "platform/Assert.h"

Q_LOGGING_CATEGORY(lcAssert, "rud.assert")
