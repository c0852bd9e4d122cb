#pragma once

#include "Vellumcraft/MatterContext.h"
#include "app/panel/NotePanelFactory.h"
#include "app/panel/NotePanelSubmission.h"
#include "app/panel/SaveFeedback.h"
#include "app/requests/NotePanelPrefill.h"
#include "app/settings/MatterContextResolver.h"
#include "app/storage/NoteFilesStamp.h"
#include "app/storage/RecentNote.h"
#include "app/storage/SaveResult.h"

#include <QDeadlineTimer>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppSettings;
class Clock;
class DraftStore;
class NoteSaving;
class NotePanelSession;
class NotePanelWindow;
class NotificationWindowController;
class OneShotTimer;
class PanelDialogs;
class PreferenceStore;
class TimerFactory;

// Owns one floating note panel: makes the window, hosts the panel content with a fresh session,
// places it by the pointer, sizes it (the height the content asks for, the size the user drags,
// the size remembered between panels), saves the note in the background and helps the user
// recover from a folder that can't be written. The application's funnel makes one per panel and
// calls show() once. Main thread only.
class NoteCreationWindowController : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(const SaveResult &, const SaveFeedback &)>;
    using FolderResolver = std::function<void(const QUrl &folder, const MatterContextResolver::Configuration &,
                                              std::function<void(std::optional<MatterContext>)> completion)>;

    // Everything the controller reaches outside itself. Absent services are the shared ones.
    struct Services
    {
        NotePanelFactory panelFactory;                  // required
        AppSettings *settings = nullptr;                // AppSettings::shared()
        DraftStore *draftStore = nullptr;               // DraftStore::shared()
        NoteSaving *saver = nullptr;                    // FileNoteSaver::shared()
        PanelDialogs *dialogs = nullptr;                // QtPanelDialogs::shared()
        NotificationWindowController *toasts = nullptr; // NotificationWindowController::shared()
        FolderResolver resolveFolder;                   // MatterContextResolver::resolveAsync
        Clock *clock = nullptr;                         // Clock::system()
        TimerFactory *timers = nullptr;                 // TimerFactory::system()
        // Where the pointer is, in global coordinates; QCursor::pos() when absent.
        std::function<QPoint()> pointerPosition;
        // Whether an open-folder dialog can grant this program access to a folder it was refused
        // (inside a sandbox whose file chooser hands out access); FolderAccessGrant when absent.
        std::function<bool()> canGrantFolderAccess;
        // What the files of a note opened for amendment were when its record was made (or, with
        // no stamp recorded, are now); the recent notes' stamp when absent.
        std::function<NoteFilesStamp(const RecentNote &)> editedNoteFiles;
    };

    explicit NoteCreationWindowController(Services services, QObject *parent = nullptr);
    ~NoteCreationWindowController() override;

    // The panel window (exists from construction until the controller goes).
    NotePanelWindow *window() const;
    // The session of the shown panel; null before show().
    NotePanelSession *session() const;
    // The content made by the factory; null before show().
    QWidget *panelContent() const;
    const std::optional<RecentNote> &editingNote() const { return m_editingNote; }
    // The stamp of the amended note's files its save expects; nothing for a new note.
    const std::optional<NoteFilesStamp> &editingNoteFiles() const { return m_editingFiles; }
    bool userHasResized() const { return m_userHasResized; }
    bool isProgrammaticResize() const { return m_isProgrammaticResize; }

    // Fills and presents the panel by the pointer, with a remembered size when one is valid. Without
    // `takeKeyboard` the panel comes up without taking the keyboard from the window that has it.
    void show(const MatterContext &context, const std::optional<RecentNote> &editingNote,
              const NotePanelPrefill &prefill, Completion completion, bool takeKeyboard = true);
    // What a panel opened for a folder whose save is still held tells the user about its draft.
    static QString heldDraftNotice();
    // How long after the panel appears it says so: past its first growing.
    static constexpr int heldDraftNoticeDelayMs = 500;
    // Brings the open panel to the front and gives it the keyboard.
    void bringToFront();

    // Before the application quits: writes the open panel's draft, then waits (until the
    // deadline) for a save that is moving files, and applies its result. False when a save was
    // still running at the deadline.
    bool prepareToQuit(QDeadlineTimer deadline);

    // Whether the window may close now: not while a save is being prepared, nor while it runs unless
    // it is held (then the save goes on without the panel).
    bool windowShouldClose() const;
    // Closes the window when it may close; false when it refused.
    bool requestClose();

    // --- What the panel content asks through its session ---------------------------------------
    void cancel();
    void growToFit(int height);
    void resetPanelSize();

    // --- Saving ---------------------------------------------------------------------------------
    void submit(const NotePanelSubmission &submission, bool mayOfferAccess);
    // How long a save runs unanswered before the panel says its folder isn't answering and may be
    // put away.
    static constexpr int saveHeldNoticeMs = 4000;
    // Lets the user pick another folder; on a folder that resolves, moves the session there and
    // runs the follow-up. The dialog opens once its start folder has been looked for, off the
    // main thread, for at most startFolderWaitMs; only for the latest call, and only while the
    // panel is open.
    void chooseSaveFolder(std::function<void()> followUp = {});
    static constexpr qint64 startFolderWaitMs = 3000;
    // Asks the user to confirm a folder through the dialog that grants access; the follow-up
    // learns whether access was granted.
    void requestFolderAccess(std::function<void(bool granted)> followUp);

    // --- Window events (public so the window and tests can drive them) ---------------------------
    void windowWillStartLiveResize();
    void windowDidEndLiveResize();
    void windowWillClose();
    // Called when the screens change: a panel left on no visible screen moves onto one.
    void keepOnVisibleScreen();
    void updateTitle(const MatterContext &context);

    // How long a programmatic resize animates; 0 applies it at once.
    void setResizeAnimationMs(int ms) { m_resizeAnimationMs = ms; }

signals:
    // The window has closed; the owner may release the controller.
    void closed();

private:
    // What is known of one of the save dialog's start folders.
    enum class StartFolderLook { waiting, folder, notFolder, unanswered };
    // The start folder, once the looks answered enough to tell: the first candidate that is a
    // folder, else the root; never one that hasn't answered.
    static std::optional<QString> startFolder(const QStringList &candidates, const QList<StartFolderLook> &seen,
                                              bool waitIsOver);
    void showSaveFolderDialog(const QString &start, std::function<void()> followUp);
    void performSave(const MatterContext &context, const NotePanelSubmission &submission,
                     std::function<void(const SaveResult &)> completion);
    void handleSaveResult(const SaveResult &result, const NotePanelSubmission &submission, bool mayOfferAccess,
                          const MatterContext &context);
    void handleSaveSuccess(const QUrl &savedURL);
    void presentSaveFailure(const SaveError &error, const NotePanelSubmission &submission, bool mayOfferAccess);
    void positionNearMouse();
    std::optional<QSize> rememberedSize();
    QScreen *pointerScreen() const;
    QPoint pointer() const;
    std::optional<QRect> windowFrame() const;
    void setFrame(const QRect &frame);

    Services m_services;
    std::unique_ptr<NotePanelWindow> m_window;
    std::optional<RecentNote> m_editingNote;
    std::optional<NoteFilesStamp> m_editingFiles;
    // How the panel's save treats the amended note: replaced only while unchanged, replaced
    // whatever it is now, or left alone for a new note (the user's answers to a changed note).
    enum class Amendment { whileUnchanged, replaceAnyway, asNewNote };
    Amendment m_amendment = Amendment::whileUnchanged;
    Completion m_onComplete;
    bool m_userHasResized = false;
    bool m_isProgrammaticResize = false;
    std::optional<QSize> m_liveResizeStartSize;
    std::unique_ptr<NotePanelSession> m_session;
    QPointer<QWidget> m_content;
    QMetaObject::Connection m_titleSubscription;
    int m_resizeAnimationMs = 200;
    // Counts the save dialogs asked for; one whose start folder is still looked for opens only
    // while it is the latest.
    quint64 m_saveFolderChoice = 0;
    std::unique_ptr<OneShotTimer> m_startFolderWait;
    std::unique_ptr<OneShotTimer> m_saveHeldNotice;
    std::unique_ptr<OneShotTimer> m_heldDraftNotice;
    // Who hears the running save's result once the panel has been put away: the opener, filled in
    // only when the panel closes on a held save.
    std::shared_ptr<Completion> m_putAwaySaveOpener;
    QUuid m_runningSaveID; // the latest save's, by which the draft store knows it
};

} // namespace quillane
