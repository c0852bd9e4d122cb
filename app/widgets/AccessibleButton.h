#pragma once

#include <QAccessibleWidget>

class QAbstractButton;

namespace quillane {

// What a screen reader sees of a button. Press and Toggle click it, as a pointer or the space bar
// would, so what the button does runs: the toolkit's own Toggle only flips the checked state,
// which leaves the setting behind a segment or a check box unchanged. Show Menu (and Press, where
// the button only opens a menu) opens its menu: the toolkit's does nothing for a tool button that
// opens its menu at once. Whether a button can be checked or has a menu is read at each request,
// as either may change after the screen reader first saw the button.
class AccessibleButton final : public QAccessibleWidget
{
public:
    explicit AccessibleButton(QAbstractButton *button);

    // Makes every button answer with this interface. Idempotent; call it before the buttons are
    // first asked for (a window's constructor).
    static void install();

    QAccessible::Role role() const override;
    QAccessible::State state() const override;
    QString text(QAccessible::Text t) const override;
    QStringList actionNames() const override;
    void doAction(const QString &actionName) override;
    QStringList keyBindingsForAction(const QString &actionName) const override;

private:
    QAbstractButton *button() const;
    // The button has a menu, and whether a press does nothing but open it.
    bool hasMenu() const;
    bool onlyOpensMenu() const;
};

} // namespace quillane
