/*
 * Defines the logging category that DebugTrace writes to.
 */
#include "Trace.h"

// The QtInfoMsg threshold is what keeps qCDebug output disabled by default.
Q_LOGGING_CATEGORY(lcVorantixTrace, "vorantix.trace", QtInfoMsg)
