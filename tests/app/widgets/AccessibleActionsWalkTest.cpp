// Every control of the note panel, the settings window and the welcome guide, walked as a screen
// reader walks them: each Press, Toggle or Show Menu action a control offers does what a click on
// it does. Each action runs on a freshly built window, so what one control does (a page turned, a
// window closed) never hides the next control from the walk.

#include "app/settings-window/SettingsSection.h"
#include "app/settings-window/SettingsWindowController.h"
#include "tests/app/settings-window/SettingsWindowFakes.h"
#include "tests/app/widgets/EveryWindow.h"
#include "tests/support/TestSupport.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace quillane;
using namespace Qt::StringLiterals;

namespace {

using testsupport::BuiltWindow;
using testsupport::PopupWatch;
using testsupport::WindowBuilder;

// The controls of a window that offer an action beyond taking the focus, in a fixed order.
QList<QWidget *> actionable(QWidget *root)
{
    QList<QWidget *> controls;
    for (QWidget *w : root->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(root) || !w->isEnabled())
            continue;
        QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
        QAccessibleActionInterface *actions = iface ? iface->actionInterface() : nullptr;
        if (!actions)
            continue;
        QStringList names = actions->actionNames();
        names.removeAll(QAccessibleActionInterface::setFocusAction());
        if (!names.isEmpty())
            controls.append(w);
    }
    return controls;
}

QString describe(QWidget *w, const QString &action)
{
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(w);
    return u"%1 \"%2\" (%3)"_s.arg(QString::fromLatin1(w->metaObject()->className()),
                                   iface ? iface->text(QAccessible::Name) : QString(), action);
}

// Runs every action of every control of the window that `build` makes; returns what did nothing.
QStringList walk(const QString &where, const WindowBuilder &build)
{
    QStringList silent;
    for (int index = 0;; ++index) {
        BuiltWindow first = build();
        const QList<QWidget *> controls = actionable(first.root);
        if (index >= controls.size())
            break;
        const QStringList names =
            QAccessible::queryAccessibleInterface(controls[index])->actionInterface()->actionNames();
        first = {};
        for (const QString &name : names) {
            if (name == QAccessibleActionInterface::setFocusAction())
                continue;
            BuiltWindow built = build();
            QPointer<QWidget> control = actionable(built.root).value(index);
            if (!control) {
                silent << where + u": control %1 went away"_s.arg(index);
                continue;
            }
            const QString what = where + u": "_s + describe(control, name);
            PopupWatch watch;
            auto *button = qobject_cast<QAbstractButton *>(control.data());
            auto *combo = qobject_cast<QComboBox *>(control.data());
            std::unique_ptr<QSignalSpy> clicked;
            if (button)
                clicked = std::make_unique<QSignalSpy>(button, &QAbstractButton::clicked);
            bool popupShown = false;
            QAccessible::queryAccessibleInterface(control)->actionInterface()->doAction(name);
            if (combo)
                popupShown = combo->view()->isVisible();
            const bool answered = testsupport::waitUntil(
                [&] { return popupShown || watch.seen() || (clicked && !clicked->isEmpty()); }, 2000);
            if (!answered)
                silent << what;
            watch.closeOpen();
            if (combo)
                combo->hidePopup();
        }
    }
    return silent;
}

class AccessibleActionsWalk : public ::testing::Test
{
protected:
    testsupport::TempDir dir;
};

TEST_F(AccessibleActionsWalk, EveryControlOfThePanelTheSettingsAndTheGuideAnswersItsActions)
{
    QStringList silent;

    // Each window built afresh for each action.
    for (const auto &[where, build] : testsupport::everyWindow(dir))
        silent << walk(where, build);

    EXPECT_TRUE(silent.isEmpty()) << silent.join(u'\n').toStdString();
}

// The segment a screen reader switches on is the format the notes are saved in.
TEST_F(AccessibleActionsWalk, TheBothSegmentSwitchesTheFormatByToggleAndByPress)
{
    for (const QString &action :
         {QAccessibleActionInterface::toggleAction(), QAccessibleActionInterface::pressAction()}) {
        quillane::testing::SettingsHarness harness;
        harness.settings.setOutputFormat(OutputFormat::pdf);
        SettingsWindowController controller(harness.services());
        controller.showSection(SettingsSection::document);
        QAbstractButton *both = nullptr;
        for (QAbstractButton *b : controller.window()->findChildren<QAbstractButton *>())
            if (b->text() == u"Both"_s)
                both = b;
        ASSERT_TRUE(both);
        QAccessibleActionInterface *actions = QAccessible::queryAccessibleInterface(both)->actionInterface();
        ASSERT_TRUE(actions->actionNames().contains(action)) << action.toStdString();
        actions->doAction(action);
        EXPECT_TRUE(testsupport::waitUntil([&] { return harness.settings.outputFormat() == OutputFormat::both; }))
            << action.toStdString();
        EXPECT_TRUE(QAccessible::queryAccessibleInterface(both)->state().checked);
    }
}

} // namespace
