#include "app/panel/NotePanelWarmUp.h"

#include "VellumcraftUI/MarkdownHighlighter.h"
#include "VellumcraftUI/MarkdownTextEditor.h"
#include "app/panel/MarkdownBodyEditor.h"
#include "app/panel/NotePanelWindow.h"

#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <algorithm>
#include <memory>

namespace {

using namespace quillane;

// Notes every widget window that is shown while it watches.
class ShownWindows : public QObject
{
public:
    ShownWindows() { qApp->installEventFilter(this); }
    ~ShownWindows() override { qApp->removeEventFilter(this); }
    int count = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && watched->isWidgetType() && static_cast<QWidget *>(watched)->isWindow())
            ++count;
        return false;
    }
};

QStringList draftKeys()
{
    DraftStore::shared().waitForQueuedWork();
    QStringList keys;
    for (const NoteDraft &draft : DraftStore::shared().allDrafts())
        keys.append(draft.contextSavePath);
    return keys;
}

TEST(NotePanelWarmUpTest, BuildsAPanelNobodySeesAndLeavesNothingBehind)
{
    const QWidgetList windowsBefore = QApplication::topLevelWidgets();
    const QStringList draftsBefore = draftKeys();
    ShownWindows shown;

    {
        NotePanelWarmUp warm;
        warm.build();
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Whatever a panel starts on appearing (its draft timer, the body's focus) has its chance.
    QCoreApplication::processEvents();

    EXPECT_EQ(shown.count, 0);
    EXPECT_EQ(QApplication::topLevelWidgets(), windowsBefore);
    EXPECT_EQ(draftKeys(), draftsBefore);
}

// The dictionary is megabytes the idle application would carry for no gain in how fast a panel
// opens: the warm panel's body never asks for it, while a real body gets it as before.
TEST(NotePanelWarmUpTest, TheWarmPanelLeavesTheDictionaryToTheFirstRealBody)
{
    NotePanelWarmUp warm;
    warm.build();
    QWidget host;
    const MarkdownBodyEditor body(&host);

    const auto checkerOf = [](const QWidget &widget) {
        const auto *editor = widget.findChild<MarkdownTextEditor *>();
        return editor ? editor->highlighter()->spellChecker() : nullptr;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return checkerOf(host) != nullptr; }, 20000));
    // Every body waiting for the checker gets it in the same turn.
    QCoreApplication::processEvents();
    const QWidgetList windows = QApplication::topLevelWidgets();
    const auto warmWindow = std::find_if(windows.begin(), windows.end(), [](const QWidget *window) {
        return qobject_cast<const NotePanelWindow *>(window) && !window->isVisible();
    });
    ASSERT_NE(warmWindow, windows.end());
    ASSERT_NE((*warmWindow)->findChild<MarkdownTextEditor *>(), nullptr);
    EXPECT_EQ(checkerOf(**warmWindow), nullptr);
}

TEST(NotePanelWarmUpTest, TakesItsStepsOneTurnEachAfterTheWorkAlreadyWaiting)
{
    QStringList order;
    const auto note = [&order](const char *what) { return [&order, what] { order << QString::fromLatin1(what); }; };
    QTimer::singleShot(0, qApp, note("waiting"));
    NotePanelWarmUp::runWhenIdle({[&] {
                                      order << QStringLiteral("first");
                                      QTimer::singleShot(0, qApp, note("request"));
                                  },
                                  note("second")});

    EXPECT_TRUE(QTest::qWaitFor([&order] { return order.contains(QStringLiteral("second")); }, 5000));
    EXPECT_EQ(order.join(u", "), QStringLiteral("waiting, first, request, second"));
}

// A quit between two steps: what the steps hold (a warm panel's window) must go before the
// application object does, since a widget can't outlive it.
TEST(NotePanelWarmUpTest, AQuitBetweenStepsDropsWhatTheyHoldWhileTheApplicationExists)
{
    auto held = std::make_shared<int>(0);
    const std::weak_ptr<int> watched = held;
    bool secondRan = false;
    NotePanelWarmUp::runWhenIdle({[held] { QCoreApplication::quit(); }, [held, &secondRan] { secondRan = true; }});
    held.reset();
    QCoreApplication::exec();

    EXPECT_FALSE(secondRan);
    EXPECT_TRUE(watched.expired()) << "the steps outlived the quit";
    QCoreApplication::processEvents(); // the step's timer, left behind, finds nothing to run
    EXPECT_FALSE(secondRan);
}

} // namespace
