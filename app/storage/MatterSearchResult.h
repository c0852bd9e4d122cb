#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// One matter folder found by the matter search, with what its name says.
struct MatterSearchResult
{
    QUrl url;
    std::optional<QString> matterNumber;
    std::optional<QString> clientName;
    std::optional<QString> matterType;

    // Tells rows apart: the folder's path.
    QString id() const { return url.path(); }
    bool operator==(const MatterSearchResult &) const = default;

    // "013456 – SMITH John – Estate of"; the folder's name when no part is left.
    QString displayName() const;
};

} // namespace quillane
