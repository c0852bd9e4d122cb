#pragma once

#include "Vellumcraft/TextUtils.h"

#include <QString>

#include <optional>

namespace quillane {

// The text trimmed of white space and line breaks; absent when it was absent or trims to nothing.
// Where a note's value is printed, blank counts as absent.
inline std::optional<QString> trimmedNonEmpty(const std::optional<QString> &s)
{
    if (!s)
        return std::nullopt;
    QString t = text::trimmedWhitespaceAndNewlines(*s);
    if (t.isEmpty())
        return std::nullopt;
    return t;
}

} // namespace quillane
