#pragma once

#include "app/shell/FolderPickerModel.h"
#include "app/shell/FolderPickerView.h"
#include "app/shell/KeyboardHandOver.h"

#include <QDateTime>
#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class Clock;

// The floating window in which the user picks the folder of the client's matter when no folder is
// known. It ends exactly once: with a folder, or with nothing when the user cancels or closes it.
//
// A user who knows the matter types its number, Return and the note in one run. From a Return that
// picks (or waits for the results it will pick from) the picker keeps the keyboard, holding what is
// typed, until the panel for the folder is active; the panel then gets those keys first. Until then
// the picker stays on screen: a window that has gone leaves the keys nowhere to go.
class FolderPickerWindowController : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(std::optional<QUrl>)>;

    // How long the picker holds the keys for results that don't come, and waits for the window
    // manager to move on once the keys are handed over. Keys held for a picked folder's panel wait
    // for as long as the folder takes to answer.
    static constexpr int holdLimitMs = 5000;
    // How long a picked folder may take to open before the picker says it is waiting for it.
    static constexpr int waitNoticeMs = 1000;
    // The pause in the typing that ends keeping the keys for a panel that doesn't come.
    static constexpr int keepPauseMs = 1500;

    // `clock` dates the keys held; the system's clock when absent.
    FolderPickerWindowController(FolderPickerModel::Environment environment,
                                 FolderPickerView::FolderChooser chooser = FolderPickerView::standardFolderChooser(),
                                 QObject *parent = nullptr, const Clock *clock = nullptr);
    ~FolderPickerWindowController() override;

    // Shows the picker, offering `suggestedFolder` first, and activates the window. A completion
    // stored by an earlier call is dropped without being called.
    void show(const std::optional<QUrl> &suggestedFolder, Completion completion);
    // Calls the completion (once). With no folder the window closes; with one it stays, holding the
    // keys typed since, until they are handed to the panel or taken back as text. Closed while it
    // holds them, the window only leaves the screen: the keys still wait for their panel.
    void finish(const std::optional<QUrl> &folder);
    // The keys typed since a folder was picked go to `window`, which is given the keyboard unless
    // the user has pressed a key or button in another window since their last here: then it goes
    // on without the keyboard, the keys typed before typed into it, and those typed in the other
    // window stay there. The picker closes once the keys are handed over. Does nothing unless a
    // folder was picked.
    void handKeysTo(QWidget &window);
    // `window` comes forward with the keyboard unless the user has gone on to another window;
    // `done` says which.
    void bringForwardUnlessUserMovedOn(
        QWidget &window, std::function<void(bool given)> done = [](bool) {});
    // No panel is coming for the folder picked: the keys held since are given back as the text they
    // type, and the picker closes. Empty unless a folder was picked.
    QString takeHeldText();
    // No panel is coming for the folder picked, and the user, typing on, doesn't know it yet: the
    // picker says `why` and that what is typed is kept, and goes on holding the keys until the
    // typing pauses or the picker is closed; `kept` then has their text, and the picker closes.
    void keepKeysUntilPause(const QString &why, std::function<void(const QString &)> kept);
    // Ends keeping the keys at once, as a pause would.
    void endKeeping();
    // The file manager named `folder` after the picker opened. One to file the note in
    // (`fileThere`) is picked while the user has not begun to choose (typed, moved to a row, opened
    // a dialog); else it is offered first, as one only to suggest always is.
    void fileManagerNamed(const QUrl &folder, bool fileThere);
    // A folder was picked and the keys typed since are held for its panel.
    bool holdsKeysForPanel() const { return m_picked && m_keys->isHolding(); }
    const std::optional<QUrl> &pickedFolder() const { return m_pickedFolder; }
    // When the first of the keys held (or last taken back as text) was typed: the moment a panel
    // for them would have been opened. Empty when none was.
    const std::optional<QDateTime> &firstHeldKeyAt() const { return m_firstHeldKeyAt; }
    QDialog *window() const { return m_window; }
    // Whether the picker is open for a choice: not once a folder is picked.
    bool isVisible() const { return m_window && m_window->isVisible() && !m_picked; }
    FolderPickerModel *model() const { return m_model; }
    FolderPickerView *view() const { return m_view; }

private:
    class Window;

    // The window's height follows what the picker shows, never below its first height, so a query
    // always shows the same rows and a wrapped message is never cut off.
    void fitToContent();
    void holdKeys();
    // Closes the window, dropping any keys held.
    void close();
    // After the keys are handed over: the window leaves once the window manager has moved on.
    void leaveScreen();

    FolderPickerModel::Environment m_environment;
    FolderPickerView::FolderChooser m_chooser;
    QPointer<QDialog> m_window;
    QPointer<FolderPickerModel> m_model;
    QPointer<FolderPickerView> m_view;
    Completion m_onComplete;
    KeyboardHandOver *m_keys = nullptr;
    bool m_picked = false;
    std::optional<QUrl> m_pickedFolder;
    const Clock &m_clock;
    std::optional<QDateTime> m_firstHeldKeyAt;
    std::function<void(const QString &)> m_kept;
    // Numbers the keys held while keeping them, so that only a pause after the last one ends it.
    quint64 m_keysKept = 0;
    // Numbers each hold, so that the limit of one ended hold doesn't end the next.
    quint64 m_holds = 0;
    // The window system's time of the press that started the hold.
    quint32 m_heldSince = 0;
    QMetaObject::Connection m_leaveWatch;
};

} // namespace quillane
