#pragma once

#include <QString>

namespace quillane {

// The longest path the system takes, in UTF-8 bytes (PATH_MAX). A longer path, read from a file or
// sent by another program, names no file; it is refused before any work is done with it.
inline constexpr qsizetype maxPathBytes = 4096;

// Whether `path` is within maxPathBytes; a long one is judged without being encoded whole.
inline bool withinPathBound(const QString &path)
{
    // Every UTF-16 unit takes at least one byte in UTF-8.
    return path.size() <= maxPathBytes && path.toUtf8().size() <= maxPathBytes;
}

} // namespace quillane
