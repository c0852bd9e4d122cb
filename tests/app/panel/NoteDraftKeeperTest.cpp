#include "app/panel/NoteDraftKeeper.h"

#include "app/panel/NotePanelSession.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

const QDateTime typingStarts(QDate(2026, 1, 8), QTime(10, 42, 37));

// A keeper over a real draft file, fed by a panel whose text the test types into.
class NoteDraftKeeperTest : public ::testing::Test
{
protected:
    NoteDraftKeeperTest() { keeper.start(); }
    ~NoteDraftKeeperTest() override { keeper.stop(); }

    void type(const QString &text)
    {
        typed += text;
        keeper.schedule();
    }
    QString stored() { return store.findDraft(root, std::nullopt).value_or(NoteDraft{}).bodyText; }
    // Lets the answers of queued writes reach the keeper.
    void settle()
    {
        store.waitForQueuedWork();
        QCoreApplication::processEvents();
    }

    testsupport::TempDir dir;
    const QString root = u"/matters/013456 - SMITH John - Estate of"_s;
    FakeClock clock{typingStarts};
    FakeTimerFactory timers{clock};
    DraftStore store{dir.filePath(u"drafts.json"_s), &clock};
    NotePanelSession session{MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(root), u"013456"_s,
                                           u"SMITH John"_s, u"Estate of"_s),
                             std::nullopt,
                             {},
                             store};
    QObject panel;
    QString typed;
    int writes = 0;
    QList<bool> told;
    NoteDraftKeeper keeper{session, timers, std::nullopt,
                           NoteDraftKeeper::Source{.isWorthKeeping = [this] { return !typed.isEmpty(); },
                                                   .draft =
                                                       [this] {
                                                           ++writes;
                                                           return NoteDraft{.contextSavePath = root,
                                                                            .bodyText = typed,
                                                                            .customDate = clock.now(),
                                                                            .updatedAt = clock.now()};
                                                       },
                                                   .written = [this](bool kept) { told.append(kept); },
                                                   .context = &panel}};
};

// However the user types, what was typed more than maxSaveDelayMs ago is on disk, and the disk is
// written no more than once in that time: a steady typist never pauses long enough for the delay
// after the last change, and a crash then found nothing of a whole paragraph.
TEST_F(NoteDraftKeeperTest, WhatWasTypedAFewSecondsAgoIsOnDiskHoweverFastTheTyping)
{
    struct Case
    {
        const char *name;
        int keyEveryMs;
        int keys;
        int maxWrites;
    };
    const Case cases[] = {
        {"a key every 100 ms for 15 s", 100, 155, 3},
        {"a key every second", 1000, 20, 4},
        {"a key every 1.4 s, just under the pause", 1400, 12, 4},
        {"a key every 2 s, each after a pause", 2000, 8, 8},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        typed.clear();
        writes = 0;
        store.clearDraftNow(root, std::nullopt);
        QList<std::pair<qint64, qsizetype>> typedAt; // when, and how much was typed by then
        for (int i = 0; i < c.keys; ++i) {
            type(u"x"_s);
            typedAt.append({clock.monotonicMs(), typed.size()});
            timers.advanceMs(c.keyEveryMs);
            settle();
            // Everything typed up to maxSaveDelayMs ago is stored.
            qsizetype due = 0;
            for (const auto &[at, length] : typedAt)
                if (at + NoteDraftKeeper::maxSaveDelayMs <= clock.monotonicMs())
                    due = length;
            ASSERT_GE(stored().size(), due) << "after key " << i + 1;
        }
        EXPECT_LE(writes, c.maxWrites);
        // Once the typing stops, the rest follows after the pause.
        timers.advanceMs(NoteDraftKeeper::saveDelayMs);
        settle();
        EXPECT_EQ(stored(), typed);
    }
}

TEST_F(NoteDraftKeeperTest, ThePauseAfterTheLastChangeStillWritesFirstAndNothingIsLeftArmed)
{
    type(u"Rang"_s);
    timers.advanceMs(NoteDraftKeeper::saveDelayMs - 1);
    settle();
    EXPECT_EQ(stored(), QString());
    timers.advanceMs(1);
    settle();
    EXPECT_EQ(stored(), u"Rang"_s);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(timers.pendingCount(), 0) << "the bound goes with the write it bounded";

    // The next change starts a bound of its own.
    timers.advanceMs(10'000);
    type(u" the"_s);
    timers.advanceMs(NoteDraftKeeper::saveDelayMs);
    settle();
    EXPECT_EQ(stored(), u"Rang the"_s);
    EXPECT_EQ(writes, 2);

    // A flush writes at once and leaves nothing to fire later.
    type(u" bank"_s);
    keeper.flush();
    EXPECT_EQ(stored(), u"Rang the bank"_s);
    EXPECT_EQ(timers.pendingCount(), 0);
}

// The draft is the only copy of the text until the note is saved: the panel is told when a write
// fails, whether it was queued or waited for, and told again once one succeeds.
TEST_F(NoteDraftKeeperTest, EachWriteSaysWhetherItKeptThePanelsText)
{
    // A folder in the drafts file's place: the store never writes over what it can't read.
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"drafts.json"_s));
    type(u"Rang"_s);
    timers.advanceMs(NoteDraftKeeper::saveDelayMs);
    settle();
    EXPECT_EQ(told, QList<bool>{false});
    keeper.save(true);
    EXPECT_EQ(told, (QList<bool>{false, false}));

    ASSERT_TRUE(QDir(dir.filePath(u"drafts.json"_s)).removeRecursively());
    type(u" the bank"_s);
    timers.advanceMs(NoteDraftKeeper::saveDelayMs);
    settle();
    EXPECT_EQ(told.last(), true);
    EXPECT_EQ(stored(), u"Rang the bank"_s);

    // Only the latest write speaks for what the panel holds: an earlier queued failure answering
    // late does not undo it.
    ASSERT_TRUE(QFile::remove(dir.filePath(u"drafts.json"_s)));
    ASSERT_TRUE(QDir(dir.path()).mkpath(u"drafts.json/inside"_s));
    type(u"."_s);
    keeper.save(false);
    typed.clear();
    keeper.save(true);
    settle();
    EXPECT_EQ(told.last(), true) << "nothing worth keeping is at risk";
}

} // namespace
