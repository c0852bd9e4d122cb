#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <memory>
#include <vector>

class QKeyEvent;
class QWidget;
class QWindow;

namespace quillane {

// The keys typed while the keyboard is on its way from one window of the application to another:
// between a window giving up the keys and the window manager making the next one active they would
// reach no window. While it holds, every key typed into the home window (and its popups) is kept,
// in order, instead of reaching it; once the window they are meant for is the active one, they are
// typed into it before anything typed there later. A key typed into any other window of the
// application (another panel, the settings, the tray's menu) is the user's for that window, and
// reaches it. Main thread only.
class KeyboardHandOver : public QObject
{
    Q_OBJECT

public:
    // `home` takes back what was held when there is nowhere else for it to go.
    explicit KeyboardHandOver(QWidget &home, QObject *parent = nullptr);
    ~KeyboardHandOver() override;

    void hold();
    bool isHolding() const { return m_holding; }
    // The keys held, and those typed until `window` is active, go to it then; typed into it they
    // act as they would have, shortcuts and all.
    void passTo(QWidget &window);
    // Holding ends and the keys held are typed into `window` now, though it is not active: the
    // user has gone on to another window, which keeps the keyboard and what is typed there since.
    void typeInto(QWidget &window);
    // Holding ends and the keys held go to the home window, as if typed now.
    void giveBack();
    // Holding ends and the keys held are given back as the text they would have typed into a
    // plain text field, for keys that have no window left to go to.
    QString takeText();
    // Holding ends and the keys held are dropped.
    void drop();

    // The text keys type into a plain text field: what the printable keys say, a new line for
    // Return, a character taken back by Backspace. Shortcuts and keys that only move type nothing.
    static QString textTypedBy(const std::vector<std::unique_ptr<QKeyEvent>> &keys);

signals:
    // The window the keys were passed to is active and has them.
    void handedOver();
    // Another key is held.
    void keyHeld();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void stop();
    bool isHomes(const QWidget *widget) const;
    void deliverIfActive();
    // Types the keys held into whatever has the keyboard of `window` at each one: a key may move
    // the focus, or close the window.
    void typeHeldKeysInto(QWidget *window);

    QPointer<QWidget> m_home;
    QPointer<QWidget> m_target;
    std::vector<std::unique_ptr<QKeyEvent>> m_held;
    bool m_holding = false;
    QMetaObject::Connection m_focusWatch;
};

} // namespace quillane
