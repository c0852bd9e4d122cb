#pragma once

#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Where a note belongs: its matter folder, the folder it is saved in, and what the matter
// folder's name says about the matter.
struct MatterContext
{
    MatterContext() = default;
    MatterContext(const QUrl &matterRootURL, const QUrl &saveURL);
    MatterContext(const QUrl &matterRootURL, const QUrl &saveURL, const std::optional<QString> &matterNumber,
                  const std::optional<QString> &clientName, const std::optional<QString> &matterType);

    QUrl matterRootURL; // file URL of the matter folder (the chosen folder when none was found above it)
    QUrl saveURL;       // file URL of the folder notes are saved in
    std::optional<QString> matterNumber;
    std::optional<QString> clientName;
    std::optional<QString> matterType;

    // Local paths of the two folders.
    QString matterRootPath() const { return matterRootURL.toLocalFile(); }
    QString savePath() const { return saveURL.toLocalFile(); }
    // The matter folder's own name (the last path component of matterRootURL).
    QString matterFolderName() const;

    // "SMITH John – Estate of"; the client alone without a type; the folder's name without a client.
    QString displayName() const;
    // Where a note of the context is saved, as one line: "SMITH John – Estate of › Correspondence".
    QString saveLocationText() const;
};

} // namespace quillane
