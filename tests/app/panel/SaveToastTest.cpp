/*
 * Checks the wording and buttons of the toast that follows a save. The static text functions are
 * called directly first: names cut to fit, then messages with and without a matter context. The
 * last test sends a success and then a failure through SaveToast::show into one
 * NotificationWindowController, which runs on fake timers, fader and accessibility settings, while
 * a fake workspace records what a clicked button asked for.
 */
#include "app/panel/SaveToast.h"

#include "app/toast/NotificationView.h"
#include "app/toast/NotificationWindowController.h"
#include "platform/core/TimerFactory.h"
#include "platform/desktop/AccessibilitySettings.h"
#include "tests/app/toast/FakeWindowFader.h"
#include "tests/support/fakes/FakeAccessibilitySettings.h"
#include "tests/support/fakes/FakeClock.h"
#include "tests/support/fakes/FakeTimerFactory.h"
#include "tests/support/fakes/FakeWorkspace.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Up to 44 visible characters stay whole. A longer name keeps its first 21 and last 21 around one
// ellipsis, so the 45-character case comes out as 43. The end is kept so that the extension still
// shows.
TEST(SaveToast, shortensLongFileNamesByWhatAReaderSees)
{
    struct Case
    {
        const char *name;
        QString fileName;
        QString shown;
    } cases[] = {
        {"the example", QStringLiteral("2026-01-08 03 Telephone Attendance - Call with agent.pdf"),
         QStringLiteral("2026-01-08 03 Telepho\u2026- Call with agent.pdf")},
        {"44 whole", QStringLiteral("2026-01-08 03 File Note - Call with agnt.pdf"),
         QStringLiteral("2026-01-08 03 File Note - Call with agnt.pdf")},
        {"45 cut", QStringLiteral("2026-01-08 03 File Note - Call with agent.pdf"),
         QStringLiteral("2026-01-08 03 File No\u2026- Call with agent.pdf")},
        // Letters with combining accents count once and stay whole.
        {"combining", QString(QStringLiteral("e\u0301")).repeated(50),
         QString(QStringLiteral("e\u0301")).repeated(21) + QStringLiteral("\u2026")
             + QString(QStringLiteral("e\u0301")).repeated(21)},
        // Characters outside the basic plane are pairs of code units; a cut never falls between.
        {"pairs", QString(QStringLiteral("\U0001F600")).repeated(45),
         QString(QStringLiteral("\U0001F600")).repeated(21) + QStringLiteral("\u2026")
             + QString(QStringLiteral("\U0001F600")).repeated(21)},
        {"44 pairs whole", QString(QStringLiteral("\U0001F600")).repeated(44),
         QString(QStringLiteral("\U0001F600")).repeated(44)},
        {"empty", QString(), QString()},
    };
    for (const Case &c : cases)
        EXPECT_EQ(SaveToast::shortenedFileName(c.fileName), c.shown) << c.name;
}

TEST(SaveToast, aNameOf255BytesIsShortenedWhole)
{
    // 127 two-byte letters and one ASCII letter: 255 bytes of UTF-8, 128 characters.
    const QString name = QString(QStringLiteral("\u00fc")).repeated(123) + QStringLiteral("a.pdf");
    // 123 letters of two bytes make 246, and the five ASCII characters of a.pdf bring the name to
    // 251.
    ASSERT_EQ(name.toUtf8().size(), 251);
    const QString longest = QString(QStringLiteral("\u00fc")).repeated(127) + QStringLiteral("a");
    ASSERT_EQ(longest.toUtf8().size(), 255);
    // The limit counts characters, not bytes: 128 is over 44, so 21 stay at each end. The last 21
    // are 20 of the two-byte letters and the closing a.
    const QString shown = SaveToast::shortenedFileName(longest);
    EXPECT_EQ(shown, QString(QStringLiteral("\u00fc")).repeated(21) + QStringLiteral("\u2026")
                         + QString(QStringLiteral("\u00fc")).repeated(20) + QStringLiteral("a"));
    EXPECT_EQ(SaveToast::successMessage(QUrl::fromLocalFile(QStringLiteral("/m/") + longest), std::nullopt),
              QStringLiteral("Saved ") + shown);
}

TEST(SaveToast, messages)
{
    const QUrl saved = QUrl::fromLocalFile(
        QStringLiteral("/m/2026-01-08 03 Telephone Attendance - Call with agent.pdf"));
    // Without a context there is no matter to name, so the message falls back on the shortened
    // file name.
    EXPECT_EQ(SaveToast::successMessage(saved, std::nullopt),
              QStringLiteral("Saved 2026-01-08 03 Telepho\u2026- Call with agent.pdf"));
    const MatterContext context(
        QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of")),
        QUrl::fromLocalFile(QStringLiteral("/m/013456 - SMITH John - Estate of/Correspondence")),
        QStringLiteral("013456"), QStringLiteral("SMITH John"), QStringLiteral("Estate of"));
    const QString name = QStringLiteral("2026-01-08 03 Telephone Attendance - Call with agent.pdf");
    const auto savedIn = [&name](const QString &folder) { return QUrl::fromLocalFile(folder + u'/' + name); };
    // Named where the note stands: its save folder may have been moved from under its name as it was saved.
    const struct
    {
        // The folder the note was really saved in, which decides the message even where it differs
        // from the context's save folder. The second one is still under the matter folder, so its
        // own name is shown; the third is not, so the message names the file and says what
        // happened.
        QString folder;
        QString message;
    } placements[] = {
        {QStringLiteral("/m/013456 - SMITH John - Estate of/Correspondence"),
         QStringLiteral("Saved to SMITH John \u2013 Estate of \u203A Correspondence")},
        {QStringLiteral("/m/013456 - SMITH John - Estate of/Correspondence (moved)"),
         QStringLiteral("Saved to SMITH John \u2013 Estate of \u203A Correspondence (moved)")},
        {QStringLiteral("/elsewhere/Correspondence"),
         QStringLiteral("Saved 2026-01-08 03 Telepho\u2026- Call with agent.pdf, but its folder was moved out of the "
                        "matter while it was being saved")},
    };
    for (const auto &p : placements)
        EXPECT_EQ(SaveToast::successMessage(savedIn(p.folder), context), p.message) << p.folder.toStdString();
    // The failure message is the description alone; the recovery suggestion is added only in the
    // shown toast, as the last test checks.
    EXPECT_EQ(SaveToast::failureMessage(SaveError::folderMissing()), SaveError::folderMissing().errorDescription());

    // A folder's name with a line separator and a turn of direction in it is shown with both written out.
    const MatterContext hostile(QUrl::fromLocalFile(QStringLiteral("/m/SMITH\u2028John")),
                                QUrl::fromLocalFile(QStringLiteral("/m/SMITH\u2028John/\u202Etxt.exe")));
    // This context carries no client or matter names, so the matter goes by its folder's name.
    // U+2028 and U+202E come out as visible escapes with four hex digits, and so can neither break
    // the line nor reverse the text after them.
    EXPECT_EQ(SaveToast::successMessage(savedIn(QStringLiteral("/m/SMITH\u2028John/\u202Etxt.exe")), hostile),
              QStringLiteral("Saved to SMITH\\u2028John \u203A \\u202etxt.exe"));
}

TEST(SaveToast, successOffersOpenAndShowFailureStays)
{
    // The fakes are declared before the controller because it is handed their addresses: locals
    // are destroyed in reverse order, so they outlive it.
    FakeClock clock;
    FakeTimerFactory timers(clock);
    FakeWindowFader fader;
    FakeAccessibilitySettings accessibility;
    NotificationWindowController::Environment env;
    env.timers = &timers;
    env.fader = &fader;
    env.accessibility = &accessibility;
    NotificationWindowController toasts(env);
    FakeWorkspace workspace;

    const QUrl saved = QUrl::fromLocalFile(QStringLiteral("/m/note.pdf"));
    SaveToast::show(toasts, workspace, SaveResult(saved), SaveFeedback{std::nullopt, QRect(100, 300, 520, 380)});
    NotificationView *view = toasts.view();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->isSuccess());
    EXPECT_EQ(view->accessibleText(), QStringLiteral("Saved note.pdf"));
    ASSERT_EQ(view->actionButtons().size(), 2);
    EXPECT_EQ(view->actionButtons()[0]->text(), QStringLiteral("Open"));
    EXPECT_EQ(view->actionButtons()[1]->text(), QStringLiteral("Show"));
    // Show must only reveal the file in its folder. Checking that nothing was opened catches the
    // two buttons being wired the wrong way round.
    view->actionButtons()[1]->click();
    EXPECT_EQ(workspace.revealed, QList<QUrl>{saved});
    EXPECT_TRUE(workspace.opened.isEmpty());

    SaveToast::show(toasts, workspace, SaveResult(SaveError::folderUnreadable()), SaveFeedback{});
    // Fetched again, since the second toast need not use the view that the first one had.
    view = toasts.view();
    EXPECT_FALSE(view->isSuccess());
    EXPECT_EQ(view->accessibleText(), SaveError::folderUnreadable().errorDescription() + QLatin1Char(' ')
                                          + SaveError::folderUnreadable().recoverySuggestion());
    // A failed save leaves no file to open or show, so there are no buttons.
    EXPECT_TRUE(view->actionButtons().isEmpty());
    // No dismissal is waiting on a timer, so the failure stays up until something else removes it.
    EXPECT_FALSE(toasts.isDismissPending());
}

} // namespace
