/*
 * Decides on each call whether a path may appear in logs.
 */
#include "platform/core/Logging.h"

namespace quillane::logging {

namespace {
// Info level keeps debug off until a logging rule turns this category on.
Q_LOGGING_CATEGORY(privacyProbe, "com.quillane.Privacy", QtInfoMsg)
}

bool debugLoggingEnabled()
{
    if (qEnvironmentVariableIntValue("QUILLANE_DEBUG_LOGGING") == 1)
        return true;
    return privacyProbe().isDebugEnabled();
}

QString privatePath(const QString &path)
{
    return debugLoggingEnabled() ? path : QStringLiteral("<private>");
}

} // namespace quillane::logging
