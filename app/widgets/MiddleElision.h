#pragma once

#include <QString>

#include <functional>

namespace quillane {

// Unicode's directional isolates: the text between an opener and PDI keeps its own direction
// (FSI: from its first strong letter) without reordering what surrounds it.
inline constexpr QChar firstStrongIsolate = QChar(0x2068);
inline constexpr QChar popDirectionalIsolate = QChar(0x2069);

// `text` with an ellipsis in place of as few characters from its middle as `fits` needs,
// cutting only between whole characters (graphemes), keeping equal parts of the head and the
// tail where it can. Isolates stay balanced: one cut short is closed before the ellipsis and one
// cut open is opened again after it, so that right-to-left text keeps its own direction on both
// sides. Gives the text unchanged when it fits, and just the ellipsis when nothing else does.
QString elideInMiddle(const QString &text, const std::function<bool(const QString &)> &fits);

// `text` with an ellipsis in place of as few characters from its head as `fits` needs, so that
// its end stays whole; whole characters and isolates as elideInMiddle (an isolate cut open is
// opened again after the ellipsis).
QString elideAtHead(const QString &text, const std::function<bool(const QString &)> &fits);

// `text` between FSI and PDI.
QString isolated(const QString &text);

} // namespace quillane
