#pragma once

#include <QLoggingCategory>
#include <QString>

namespace quillane::logging {

// Paths name clients and matters, so logs show them only when debug logging is on
// (QT_LOGGING_RULES="com.quillane*.debug=true" or QUILLANE_DEBUG_LOGGING=1).
bool debugLoggingEnabled();

// The path itself when debug logging is on, "<private>" otherwise.
QString privatePath(const QString &path);

} // namespace quillane::logging
