// What turning a setting on and off does to the running application, on the real parts: the SQLite
// search index on disk, and the taskbar entry as the window manager lists it (read with xprop, as a
// taskbar would read it).

#include "app/settings/AppSettings.h"
#include "app/shell/ShellSettingsEffects.h"
#include "app/shell/StatusItem.h"
#include "app/shell/StatusMenu.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "platform/searchindex/SqliteSearchIndex.h"
#include "tests/support/TestSupport.h"
#include "tests/support/X11Fixture.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

QString xprop(const QStringList &args)
{
    QProcess process;
    process.start(u"xprop"_s, args);
    if (!process.waitForFinished(10000) || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The windows a taskbar lists: the window manager's client list, less those that ask to be left out.
QList<quint32> taskbarWindows()
{
    QList<quint32> windows;
    const QString list = xprop({u"-root"_s, u"_NET_CLIENT_LIST"_s});
    for (const QRegularExpressionMatch &m : QRegularExpression(u"0x[0-9a-f]+"_s).globalMatch(list)) {
        const QString id = m.captured();
        if (!xprop({u"-id"_s, id, u"_NET_WM_STATE"_s}).contains(u"_NET_WM_STATE_SKIP_TASKBAR"_s))
            windows.append(id.toUInt(nullptr, 16));
    }
    return windows;
}

class ShellSettingsEffectsX11Test : public x11test::X11Test
{
protected:
    RecentNote note(const QString &name, const QString &body)
    {
        RecentNote n;
        n.id = QUuid::createUuid();
        n.fileURL = QUrl::fromLocalFile(dir.writeFile(u"013456 - SMITH John/"_s + name, "%PDF-1.7\n"));
        n.matterNumber = u"013456"_s;
        n.clientName = u"SMITH John"_s;
        n.noteTypeName = u"File Note"_s;
        n.bodyText = body;
        n.outputFormat = u"pdf"_s;
        n.createdAt = QDateTime(QDate(2026, 1, 8), QTime(10, 0));
        return n;
    }

    testsupport::TempDir dir;
    QString databasePath = dir.filePath(u"search-index.sqlite"_s);
    FakePreferenceStore defaults;
    AppSettings settings{defaults, nullptr};
    RecentNotesManager recentNotes{defaults};
    SpotlightIndexer indexer{std::make_shared<SqliteSearchIndex>(databasePath)};
    StatusMenu menu;
    StatusItem statusItem{menu, /*trayAvailable=*/true};
    ShellSettingsEffects effects{statusItem, indexer, recentNotes, settings};
};

TEST_F(ShellSettingsEffectsX11Test, SearchIndexingOffEmptiesTheIndexOnDiskAndOnRefillsItFromTheRecentNotes)
{
    settings.setSearchIndexMaintainer(&effects);
    const RecentNote indexed = note(u"2026-01-08 01 File Note.pdf"_s, u"settlement of the estate"_s);
    const RecentNote recentOnly = note(u"2026-01-08 02 File Note.pdf"_s, u"probate application lodged"_s);
    recentNotes.record(recentOnly);
    recentNotes.record(indexed);
    indexer.index(indexed.fileURL, indexed.noteTypeName, indexed.matterNumber, indexed.clientName, {}, {},
                  indexed.bodyText, {}, {}, indexed.createdAt);
    ASSERT_EQ(indexer.search(u"settlement"_s).size(), 1);
    // Read through a connection of its own: what the file holds, not what one connection caches.
    const auto onDisk = [&](const RecentNote &n) {
        indexer.search(u"x"_s); // waits for the index to take every earlier change
        return SqliteSearchIndex(databasePath).item(n.fileURL.toLocalFile()).has_value();
    };
    ASSERT_TRUE(onDisk(indexed));

    settings.setSpotlightIndexingEnabled(false);
    EXPECT_FALSE(onDisk(indexed));
    EXPECT_TRUE(indexer.search(u"settlement"_s).isEmpty());

    settings.setSpotlightIndexingEnabled(true);
    EXPECT_TRUE(onDisk(indexed));
    EXPECT_TRUE(onDisk(recentOnly)) << "every recent note, not only those indexed before";
    EXPECT_EQ(indexer.search(u"probate"_s).size(), 1);

    // Setting the same value again changes nothing.
    indexer.remove(recentOnly.fileURL);
    settings.setSpotlightIndexingEnabled(true);
    EXPECT_FALSE(onDisk(recentOnly));
}

// Notes an earlier version recorded, with no matter folder, in the "Correspondence" of matters whose
// names gave no number or client (a matter named so, or reading details from folder names off): the
// index filled anew names each for its matter folder.
TEST_F(ShellSettingsEffectsX11Test, RefillingTheIndexNamesAnEarlierVersionsNotesForTheirMatterFolders)
{
    settings.setSearchIndexMaintainer(&effects);
    settings.setSpotlightIndexingEnabled(false);
    const QString matters[] = {u"Practice Management"_s, u"013456 - SMITH John - Estate of"_s};
    QList<RecentNote> earlier;
    for (const QString &matter : matters) {
        RecentNote n = note(u"x.pdf"_s, u"valuation"_s);
        n.fileURL = QUrl::fromLocalFile(
            dir.writeFile(matter + u"/Correspondence/2026-01-08 01 File Note.pdf"_s, "%PDF"));
        n.matterNumber.reset();
        n.clientName.reset();
        recentNotes.record(n);
        earlier.append(n);
    }

    settings.setSpotlightIndexingEnabled(true);
    indexer.search(u"x"_s); // waits for the index to take every earlier change
    for (qsizetype i = 0; i < earlier.size(); ++i) {
        const auto item = SqliteSearchIndex(databasePath).item(earlier.at(i).fileURL.toLocalFile());
        ASSERT_TRUE(item.has_value()) << matters[i].toStdString();
        EXPECT_EQ(item->title.toStdString(), (u"File Note \u2013 "_s + matters[i]).toStdString());
        const QJsonObject entity = QJsonDocument::fromJson(item->associatedEntity).object();
        EXPECT_EQ(entity.value(u"title"_s).toString().toStdString(),
                  (matters[i] + u" \u2014 File Note"_s).toStdString());
    }
}

TEST_F(ShellSettingsEffectsX11Test, ShowInTaskbarAddsAndRemovesTheTaskbarEntry)
{
    ASSERT_TRUE(x11test::waitForWindowManager());
    settings.setTaskbarPresenceController(&effects);
    const auto listed = [&] {
        return statusItem.window() && taskbarWindows().contains(quint32(statusItem.window()->winId()));
    };
    EXPECT_FALSE(listed());

    settings.setShowDockIcon(true);
    ASSERT_TRUE(statusItem.window());
    EXPECT_TRUE(testsupport::waitUntil(listed, 10000));

    settings.setShowDockIcon(false);
    EXPECT_TRUE(testsupport::waitUntil([&] { return !listed(); }, 10000));

    settings.setShowDockIcon(true);
    EXPECT_TRUE(testsupport::waitUntil(listed, 10000));
}

} // namespace
