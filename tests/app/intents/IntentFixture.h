/*
 * Gives the intent tests surroundings they can inspect: real folders and files on disk, but
 * preferences, search indexes and the panel replaced by fakes. A test makes matter folders, takes
 * an environment and hands it to the service. What the service then does shows up in the fixture's
 * own members, since the environment's pointers and callbacks lead back to them. Settings, recent
 * notes, bookmarks and recent folders share one preference store.
 */
#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/settings/AppSettings.h"
#include "app/storage/BookmarkStore.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentMatterFolders.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "tests/app/intents/FakeNotePanelPresenting.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakePreferenceStore.h"
#include "tests/support/fakes/FakeSearchIndex.h"

#include <QDir>
#include <QMutex>

namespace quillane {

// A matters folder in a temporary folder, settings and recent lists in memory, the real note
// saver (PDF and Markdown) and a fake panel.
struct IntentFixture
{
    static inline const QString smith = QStringLiteral("013456 - SMITH John - Estate of");

    testsupport::TempDir dir;
    // The stores and the index come before the members built on them. C++ initialises members in
    // the order they are declared, so moving settings, recent or indexer above these would hand
    // them objects not yet constructed.
    FakePreferenceStore store;
    FakePreferenceStore group;
    AppSettings settings{store, &group};
    RecentNotesManager recent{store};
    BookmarkStore bookmarks{store};
    std::shared_ptr<FakeSearchIndex> noteIndex = std::make_shared<FakeSearchIndex>();
    std::shared_ptr<FakeSearchIndex> matterIndex = std::make_shared<FakeSearchIndex>();
    SpotlightIndexer indexer{noteIndex};
    FakeNotePanelPresenting presenter;
    bool hasPresenter = true;
    std::optional<FinderTarget> finder;
    QList<QUrl> opened;
    QList<QUrl> revealed;

    IntentFixture()
    {
        settings.setGrantedMattersFolderPath(matters());
        settings.setAuthorName(QStringLiteral("Jane Citizen"));
    }

    QString matters() const { return dir.path() + QStringLiteral("/Matters"); }

    // A matter folder (with "Correspondence" inside when asked) under the matters folder.
    QString makeMatter(const QString &name = smith, bool correspondence = true) const
    {
        const QString path = dir.mkdir(QStringLiteral("Matters/") + name);
        if (correspondence)
            dir.mkdir(QStringLiteral("Matters/") + name + QStringLiteral("/Correspondence"));
        return path;
    }

    // The result holds pointers into this fixture and lambdas that capture it, so it must not
    // outlive the fixture. The finder target and the presenter are read at each call: a test may
    // change them after taking the environment.
    IntentEnvironment environment()
    {
        IntentEnvironment e;
        e.settings = &settings;
        e.recentNotes = &recent;
        e.recentFolders = [this] { return RecentMatterFolders::load(store); };
        e.recordRecentFolder = [this](const QUrl &folder) { RecentMatterFolders::remember(folder, store); };
        e.makeFileNoteManager = [this] { return std::make_unique<FileNoteManager>(bookmarks, recent, indexer); };
        e.removeSpotlightIndex = [this](const QUrl &file) { indexer.remove(file); };
        e.finderTarget = [this] { return finder; };
        e.presenter = [this]() -> NotePanelPresenting * { return hasPresenter ? &presenter : nullptr; };
        e.openFile = [this](const QUrl &file) {
            opened.append(file);
            return true;
        };
        e.revealFile = [this](const QUrl &file) { revealed.append(file); };
        e.matterIndex = matterIndex;
        return e;
    }

    // The visible files of a folder, by name.
    static QStringList files(const QString &folder) { return QDir(folder).entryList(QDir::Files, QDir::Name); }
};

} // namespace quillane
