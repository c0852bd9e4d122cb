#pragma once

#include "app/settings/FilingChoices.h"
#include "app/settings/ParsingPattern.h"

#include "Vellumcraft/MatterContext.h"

#include <QString>
#include <QStringList>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

class AppSettings;

// Turns the place a note is started from (a folder or a file) into its MatterContext: the matter
// folder found by walking up from there, the folder the note is saved in, and what the matter
// folder's name says. It reads path names and the existence of a few items, never writes, and
// holds nothing but its own copy of the filing settings, so it may run on any thread.
class MatterContextResolver
{
public:
    // The filing settings that drive a resolution, copied from the settings on the main thread.
    struct Configuration
    {
        QString correspondenceFolderName = QStringLiteral("Correspondence");
        QStringList subfolderNames{QStringLiteral("Correspondence")};
        FolderDetectionMethod folderDetectionMethod = FolderDetectionMethod::numericPrefix;
        SubfolderMode subfolderMode = SubfolderMode::searchSubfolders;
        bool enableMatterParsing = true;
        ParsingPattern::PatternType parsingPatternType = ParsingPattern::PatternType::legal;

        // The Legal profile's defaults.
        Configuration() = default;
        // Reads the six values from the settings; main thread only.
        explicit Configuration(const AppSettings &settings);

        // subfolderNames, or the correspondence folder name alone when that list is empty.
        QStringList subfolderList() const;

        bool operator==(const Configuration &other) const;
    };

    // The most folders the upward walk tests: the starting folder and nine of its ancestors.
    static constexpr int maxSearchDepth = 10;

    explicit MatterContextResolver(Configuration configuration);
    const Configuration &configuration() const { return m_configuration; }

    // The context of a folder or file URL; nothing when no item exists there (moved, renamed,
    // disconnected). Synchronous; any thread.
    std::optional<MatterContext> resolve(const QUrl &url) const;
    // Resolves on a worker thread and calls the completion exactly once, on the main thread, with
    // the context or nothing. Returns at once; nothing cancels it, so a completion that touches a
    // window must guard it (QPointer).
    static void resolveAsync(const QUrl &url, const Configuration &configuration,
                             std::function<void(std::optional<MatterContext>)> completion);

    // The steps of resolve(), on local absolute paths; also called on their own.
    MatterContext makeContext(const QString &startingFolder) const;
    QString findMatterFolder(const QString &startingFolder) const;
    QString saveFolder(const QString &matterFolder) const;
    bool isMatterFolder(const QString &folderName) const;

    // Whether a configured subfolder name can be used as one path component below the matter
    // folder: not empty, not "." or "..", no "/" and no NUL. Anything else could file a note
    // outside the matter.
    static bool isUsableSubfolderName(const QString &name);

private:
    Configuration m_configuration;
};

} // namespace quillane
