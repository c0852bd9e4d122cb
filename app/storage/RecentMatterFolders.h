#pragma once

#include <QList>
#include <QUrl>

namespace quillane {

class PreferenceStore;

// The matter folders used last, newest first, at most 8, kept as standardised paths under
// "recentMatterFolders". The folder picker offers them first.
class RecentMatterFolders
{
public:
    RecentMatterFolders() = delete;

    static constexpr int maxFolders = 8;

    // Empty when nothing is stored or the value is not a JSON array of texts. The folders are
    // not checked for existence.
    static QList<QUrl> load(const PreferenceStore &defaults);
    // Puts the folder first (once). Safe to call from several threads at the same time.
    static void remember(const QUrl &folder, PreferenceStore &defaults);
};

} // namespace quillane
