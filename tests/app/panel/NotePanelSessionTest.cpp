/*
 * Runs a note panel session against a real draft store kept in a temporary folder, checking how it
 * treats a prefill, signals its flags and moves to another matter context. The context tests put
 * drafts into the store, call changeContext, and then read back the signals, the session's context
 * and the store. Drafts are looked up by save folder together with note ID, so a move shows as a
 * draft gone from the old folder and found under the new one.
 */
#include "app/panel/NotePanelSession.h"

#include "app/storage/DraftStore.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

namespace {

using namespace quillane;
using namespace Qt::StringLiterals;

// The first folder is the matter's, the second the one notes are saved in; they differ when a
// subfolder such as Correspondence is chosen.
MatterContext contextAt(const QString &root, const QString &save, std::optional<QString> number = {})
{
    return MatterContext(QUrl::fromLocalFile(root), QUrl::fromLocalFile(save), number, std::nullopt, std::nullopt);
}

// An empty note ID keys the draft of a new note. The matter path isn't filled in here, so a test
// that depends on it sets it itself.
NoteDraft draftAt(const QString &savePath, const std::optional<QUuid> &noteID, const QString &body)
{
    NoteDraft d;
    d.contextSavePath = savePath;
    d.editingNoteID = noteID;
    d.bodyText = body;
    d.customDate = QDateTime::currentDateTime();
    d.updatedAt = QDateTime::currentDateTime();
    return d;
}

class NotePanelSessionTest : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
    // Declared after dir because its path comes from there; members are also destroyed in reverse,
    // so the store goes before its folder.
    DraftStore store{dir.filePath(u"drafts.json"_s)};
    const QString root = u"/m/013456 - SMITH John"_s;
    const QString correspondence = root + u"/Correspondence"_s;
    const QUuid noteID = QUuid::createUuid();
};

TEST_F(NotePanelSessionTest, AmendedNoteNeverTakesAPrefill)
{
    const NotePanelPrefill prefill{std::nullopt, u"Call"_s, u"Body"_s, u"1h"_s};
    // Both sessions get the same prefill, so the note ID alone decides whether it is kept.
    NotePanelSession amending(contextAt(root, root), noteID, prefill, store);
    EXPECT_EQ(amending.prefill(), NotePanelPrefill{});
    NotePanelSession fresh(contextAt(root, root), std::nullopt, prefill, store);
    EXPECT_EQ(fresh.prefill(), prefill);
}

TEST_F(NotePanelSessionTest, FlagsSignalOnlyRealChanges)
{
    NotePanelSession session(contextAt(root, root), std::nullopt, {}, store);
    QSignalSpy saving(&session, &NotePanelSession::isSavingChanged);
    QSignalSpy preparing(&session, &NotePanelSession::isPreparingSaveChanged);
    QSignalSpy manual(&session, &NotePanelSession::hasManualSizeChanged);
    // The flag starts out false, so this call must stay silent, as must the repeated true below:
    // three calls, one signal.
    session.setSaving(false);
    session.setSaving(true);
    session.setSaving(true);
    session.setPreparingSave(true);
    session.setHasManualSize(true);
    session.setHasManualSize(false);
    EXPECT_EQ(saving.count(), 1);
    EXPECT_EQ(preparing.count(), 1);
    EXPECT_EQ(manual.count(), 2);
    EXPECT_TRUE(session.isSaving());
}

// The flush writes what is on screen under the old key, the draft moves with the session, and
// only then do observers see the new folder.
TEST_F(NotePanelSessionTest, ChangeContextFlushesMovesThenPublishes)
{
    // Gives the flush something to overwrite: a move made before the flush would carry "stale" to
    // the new folder.
    store.saveDraftNow(draftAt(root, noteID, u"stale"_s));
    NotePanelSession session(contextAt(root, root), noteID, {}, store);

    QStringList order;
    session.setFlushDraft([&] {
        order << u"flush"_s;
        EXPECT_EQ(session.context().savePath(), root);
        store.saveDraftNow(draftAt(session.context().savePath(), session.editingNoteID(), u"on screen"_s));
    });
    // The store is checked inside the handler because a check after changeContext returns couldn't
    // tell whether the draft moved before or after the signal.
    QObject::connect(&session, &NotePanelSession::contextChanged, [&](const MatterContext &c) {
        order << u"published"_s;
        EXPECT_EQ(c.savePath(), correspondence);
        const std::optional<NoteDraft> moved = store.findDraft(correspondence, noteID);
        ASSERT_TRUE(moved.has_value());
        EXPECT_EQ(moved->bodyText, u"on screen"_s);
    });

    session.changeContext(contextAt(root, correspondence));
    // Also proves that both callbacks ran, once each; otherwise the expectations inside them could
    // be skipped unnoticed.
    EXPECT_EQ(order, (QStringList{u"flush"_s, u"published"_s}));
    EXPECT_FALSE(store.findDraft(root, noteID).has_value());
    EXPECT_EQ(session.context().savePath(), correspondence);
}

TEST_F(NotePanelSessionTest, SameFolderStillPublishesTheNewMatterDetails)
{
    store.saveDraftNow(draftAt(root, std::nullopt, u"kept"_s));
    NotePanelSession session(contextAt(root, root), std::nullopt, {}, store);
    int flushes = 0;
    session.setFlushDraft([&] { ++flushes; });
    QSignalSpy changed(&session, &NotePanelSession::contextChanged);

    // Only the matter number differs, so the draft's old and new keys are the same and moving it
    // must not delete it.
    session.changeContext(contextAt(root, root, u"013456"_s));
    EXPECT_EQ(flushes, 1);
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(session.context().matterNumber, u"013456"_s);
    ASSERT_TRUE(store.findDraft(root, std::nullopt).has_value());
    EXPECT_EQ(store.findDraft(root, std::nullopt)->bodyText, u"kept"_s);
}

TEST_F(NotePanelSessionTest, ChangeContextWithoutAFlushStillMovesTheDraft)
{
    store.saveDraftNow(draftAt(root, std::nullopt, u"typed earlier"_s));
    // Occupies the destination key, to show that the moved draft wins over one already there.
    store.saveDraftNow(draftAt(correspondence, std::nullopt, u"replaced"_s));
    NotePanelSession session(contextAt(root, root), std::nullopt, {}, store);
    QSignalSpy changed(&session, &NotePanelSession::contextChanged);

    session.changeContext(contextAt(root, correspondence));
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(store.findDraft(root, std::nullopt).has_value());
    ASSERT_TRUE(store.findDraft(correspondence, std::nullopt).has_value());
    EXPECT_EQ(store.findDraft(correspondence, std::nullopt)->bodyText, u"typed earlier"_s);
}

// The moved draft names the matter it now belongs to, so that a restart restores it for that matter.
TEST_F(NotePanelSessionTest, ChangingTheMatterMovesTheDraftsMatterFolderWithIt)
{
    const QString otherRoot = u"/m/JONES Ann"_s;
    NoteDraft typed = draftAt(correspondence, std::nullopt, u"typed"_s);
    // The old matter's folder, set so that the expectation at the end can only hold if the move
    // rewrites it.
    typed.contextMatterPath = root;
    store.saveDraftNow(typed);
    NotePanelSession session(contextAt(root, correspondence), std::nullopt, {}, store);

    session.changeContext(contextAt(otherRoot, otherRoot + u"/Correspondence"_s));
    const std::optional<NoteDraft> moved = store.findDraft(otherRoot + u"/Correspondence"_s, std::nullopt);
    ASSERT_TRUE(moved.has_value());
    EXPECT_EQ(moved->contextMatterPath, otherRoot);
}

} // namespace
