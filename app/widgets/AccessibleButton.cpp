/*
 * Presents buttons to assistive technology by querying the live widget at each call, and turns
 * requested actions into clicks or menu openings. install() registers a factory with Qt, which
 * then wraps buttons on demand. Two menu tests are shared by the role, the state, the offered
 * actions and their execution, so what is announced matches what a request does.
 */
#include "app/widgets/AccessibleButton.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QToolButton>

namespace quillane {

namespace {

// The cast decides, not the class name passed in, so subclasses of button are covered too. Null
// tells Qt that this factory has no answer for the object.
QAccessibleInterface *buttonFactory(const QString &, QObject *object)
{
    auto *button = qobject_cast<QAbstractButton *>(object);
    return button ? new AccessibleButton(button) : nullptr;
}

// "&Save" is read "Save"; "&&" stays one ampersand.
QString withoutMnemonic(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&')) {
            // The increment skips the first ampersand of a pair and the second is kept: "Save &&
            // &Quit" becomes "Save & Quit". The bounds test lets a lone ampersand at the very end
            // be dropped.
            if (i + 1 < text.size() && text[i + 1] == QLatin1Char('&'))
                out += text[++i];
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

AccessibleButton::AccessibleButton(QAbstractButton *button) : QAccessibleWidget(button, QAccessible::Button) {}

void AccessibleButton::install()
{
    // A local static is initialised once, so later calls don't register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(buttonFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

QAbstractButton *AccessibleButton::button() const
{
    // The constructor accepts nothing but a QAbstractButton, which is what makes the unchecked
    // cast valid.
    return static_cast<QAbstractButton *>(object());
}

bool AccessibleButton::hasMenu() const
{
    if (auto *tool = qobject_cast<QToolButton *>(button()))
        return tool->menu() != nullptr;
    if (auto *push = qobject_cast<QPushButton *>(button()))
        return push->menu() != nullptr;
    return false;
}

bool AccessibleButton::onlyOpensMenu() const
{
    // In the other popup modes a tool button still has a click action of its own beside the menu.
    // A push button with a menu has none, so there having a menu is enough.
    if (auto *tool = qobject_cast<QToolButton *>(button()))
        return tool->menu() && tool->popupMode() == QToolButton::InstantPopup;
    return hasMenu();
}

// The toolkit's roles, so that a screen reader names each button as before.
QAccessible::Role AccessibleButton::role() const
{
    // Tool buttons are settled entirely in this branch: a checkable one without a menu is a check
    // box even when auto-exclusive, where other buttons become radio buttons.
    if (auto *tool = qobject_cast<QToolButton *>(button())) {
        if (!tool->menu())
            return tool->isCheckable() ? QAccessible::CheckBox : QAccessible::Button;
        return tool->popupMode() == QToolButton::DelayedPopup ? QAccessible::ButtonDropDown : QAccessible::ButtonMenu;
    }
    if (hasMenu())
        return QAccessible::ButtonMenu;
    if (button()->isCheckable())
        return button()->autoExclusive() ? QAccessible::RadioButton : QAccessible::CheckBox;
    return QAccessible::Button;
}

QAccessible::State AccessibleButton::state() const
{
    // The base state comes first, so general widget facts such as focus and being disabled are
    // kept and the button's own flags are added.
    QAccessible::State s = QAccessibleWidget::state();
    s.checkable = button()->isCheckable();
    s.checked = button()->isChecked();
    if (auto *box = qobject_cast<QCheckBox *>(button()); box && !s.checked)
        s.checkStateMixed = box->checkState() == Qt::PartiallyChecked;
    s.pressed = button()->isDown();
    s.hasPopup = hasMenu();
    if (auto *push = qobject_cast<QPushButton *>(button()))
        s.defaultButton = push->isDefault();
    return s;
}

QString AccessibleButton::text(QAccessible::Text t) const
{
    QString s;
    if (t == QAccessible::Name) {
        // An accessible name set on the widget wins over its label and is used as it stands,
        // ampersands included.
        s = button()->accessibleName();
        if (s.isEmpty())
            s = withoutMnemonic(button()->text());
    } else if (t == QAccessible::Accelerator) {
        // A default push button reports Enter even if it also has a shortcut.
        if (auto *push = qobject_cast<QPushButton *>(button()); push && push->isDefault())
            s = QKeySequence(Qt::Key_Enter).toString(QKeySequence::NativeText);
        else if (!button()->shortcut().isEmpty())
            s = button()->shortcut().toString(QKeySequence::NativeText);
    }
    // Whatever is still empty, or was not asked about above, is left to the base class.
    return s.isEmpty() ? QAccessibleWidget::text(t) : s;
}

QStringList AccessibleButton::actionNames() const
{
    QStringList names;
    // A disabled button offers none of these, matching the early return in doAction(). A checkable
    // tool button with a separate menu arrow offers all three: show menu, toggle, press.
    if (button()->isEnabled()) {
        if (hasMenu())
            names << showMenuAction();
        if (button()->isCheckable() && !onlyOpensMenu())
            names << toggleAction();
        names << pressAction();
    }
    return names + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString &actionName)
{
    if (!button()->isEnabled())
        return;
    // Press is sent to the menu when a click would do nothing else. The call goes by name because
    // showMenu is a slot of both QPushButton and QToolButton but not of their common base.
    if (actionName == showMenuAction() || (actionName == pressAction() && onlyOpensMenu())) {
        // The menu runs its own loop until it closes: the screen reader's request is answered first.
        if (hasMenu())
            QMetaObject::invokeMethod(button(), "showMenu", Qt::QueuedConnection);
    } else if (actionName == toggleAction() || actionName == pressAction()) {
        button()->click();
    } else {
        QAccessibleWidget::doAction(actionName);
    }
}

QStringList AccessibleButton::keyBindingsForAction(const QString &actionName) const
{
    // The shortcut is listed under Press alone, even for a checkable button.
    if (actionName == pressAction() && !button()->shortcut().isEmpty())
        return {button()->shortcut().toString(QKeySequence::NativeText)};
    return QAccessibleWidget::keyBindingsForAction(actionName);
}

} // namespace quillane
