#pragma once

#include "Vellumcraft/MatterContext.h"
#include "app/desktop/FinderTarget.h"
#include "app/intents/NotePanelPresenting.h"
#include "app/panel/SaveFeedback.h"
#include "app/requests/NotePanelFunnel.h"
#include "app/requests/NotePanelPrefill.h"
#include "app/settings/MatterContextResolver.h"
#include "app/shell/FolderPickerWindowController.h"
#include "app/shell/NotePanelHandle.h"
#include "app/storage/RecentNote.h"
#include "app/storage/SaveResult.h"
#include "app/toast/NotificationAction.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QRect>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

class AppSettings;
class Clock;
class DraftStore;
class RecentNotesManager;
class SpotlightIndexer;
class StatusMenu;
class OneShotTimer;
class TimerFactory;
class Workspace;
struct NoteDraft;

// The one object that lives from launch to quit: it gathers every way of starting a note into one
// funnel that opens at most one note panel (or the folder picker when no folder is known), shows
// the toasts of the shell, and does what the tray menu's note items ask. Main thread only.
class AppDelegate : public QObject, public NotePanelFunnel, public NotePanelPresenting
{
    Q_OBJECT

public:
    using SaveCompletion = std::function<void(const SaveResult &, const SaveFeedback &)>;
    // Makes and shows a panel; one that doesn't take the keyboard leaves it with the window that has it.
    using PanelMaker =
        std::function<std::unique_ptr<NotePanelHandle>(const MatterContext &, const std::optional<RecentNote> &,
                                                       const NotePanelPrefill &, SaveCompletion, bool takeKeyboard)>;
    using ToastShower =
        std::function<void(const QString &message, const std::optional<QString> &detail, bool isSuccess,
                           const QList<NotificationAction> &actions, const std::optional<QRect> &anchor)>;

    // A folder resolved to its matter: no matter for a folder that isn't there, nor for one that
    // could not be looked into (`answered` false) while folders that stopped answering held every
    // thread it could have had.
    struct FolderResolution
    {
        std::optional<MatterContext> context;
        bool answered = true;
    };
    using FolderResolver = std::function<void(const QUrl &, const MatterContextResolver::Configuration &,
                                              std::function<void(FolderResolution)>)>;

    // What the delegate reaches outside itself. The application passes the shared services; tests
    // pass fakes.
    struct Environment
    {
        AppSettings *settings = nullptr;
        RecentNotesManager *recentNotes = nullptr;
        DraftStore *drafts = nullptr;
        SpotlightIndexer *indexer = nullptr;
        Workspace *workspace = nullptr;
        const Clock *clock = nullptr;
        // Bounds the wait for the file manager; the system's timers when absent.
        TimerFactory *timers = nullptr;
        PanelMaker makeNotePanel;
        ToastShower showToast;
        // Resolves a folder to its matter on a worker thread; the completion runs on the main thread.
        FolderResolver resolveFolder;
        // What the file manager shows; the completion runs on the main thread.
        std::function<void(bool allowPrompt, QObject *context, std::function<void(std::optional<FinderTarget>)>)>
            currentFinderTarget;
        FolderPickerModel::Environment pickerEnvironment;
        FolderPickerView::FolderChooser folderChooser;
        // Brings the application's windows forward.
        std::function<void()> activate;
        // Asks the application to quit.
        std::function<void()> quit;
    };

    explicit AppDelegate(Environment environment, QObject *parent = nullptr);
    ~AppDelegate() override;

    // The one delegate, for the intents and the welcome guide; empty before it is made and after it
    // is gone.
    static AppDelegate *shared();
    // The application's resolver: on a thread of its own, in the room of the folder's disk, so that
    // a share that stopped answering holds no other disk's folders.
    static void resolveOnOwnThread(const QUrl &folder, const MatterContextResolver::Configuration &configuration,
                                   std::function<void(FolderResolution)> completion);

    // --- The funnel -------------------------------------------------------------------------------
    // "New File Note" and the global shortcut.
    void newNoteFromFinder();
    void handleFinderTarget(const std::optional<FinderTarget> &target);
    void openNotePanelForFolder(const QUrl &folder) override;
    std::function<bool()> takeTurn() override;
    bool overtakenSince(const QDateTime &asked) const override;
    // The intents' road: a folder, or the picker offering `suggestedFolder`.
    void openNotePanel(const std::optional<QUrl> &folder, const std::optional<QUrl> &suggestedFolder,
                       const NotePanelPrefill &prefill) override;
    bool isNotePanelVisible() const override;
    std::optional<QUuid> editingNoteID() const override;
    bool isFolderPickerVisible() const override;
    void bringForward(const QString &activationToken) override;
    void showSettingsWindow() override;
    void showFolderPicker(const std::optional<QUrl> &suggestedFolder, const NotePanelPrefill &prefill);
    // The next of m_latestResolution, dated.
    quint64 nextResolution();
    void resolveThenPresent(const QUrl &folder, const std::optional<QUrl> &saveFolderOverride,
                            const std::optional<RecentNote> &note, const NotePanelPrefill &prefill);
    void matterContextResolved(const std::optional<MatterContext> &context,
                               const std::optional<QUrl> &saveFolderOverride, const std::optional<RecentNote> &note,
                               const NotePanelPrefill &prefill);
    void presentNotePanel(const MatterContext &context, const std::optional<RecentNote> &note,
                          const NotePanelPrefill &prefill);
    // A folder or a matter a request named could not be found.
    void reportFolderNotFound(const std::optional<QString> &detail = std::nullopt);
    // A folder or a note could not be looked into: folders that stopped answering hold every thread
    // it could have had.
    void reportFolderNotAnswering(const std::optional<QString> &kept = std::nullopt);
    // A folder could not be looked into; keys the picker holds for it are kept as its draft.
    void folderNotAnswered();
    // Keeps the keys the picker holds for the folder picked as that folder's draft once the typing
    // pauses, and tells `told` where they went; false when it holds none for this pick.
    bool keepPickedFolderKeys(const QString &why, std::function<void(const std::optional<QString> &)> told);
    // A launch, a link or the file manager named a folder whose name holds a line break or another
    // control character.
    void reportFolderNameRefused() override;
    void reportUnknownMatter(const QString &matterNumber) override;
    void handleSaveResult(const SaveResult &result, const SaveFeedback &feedback);

    // How long the file manager may take to name its folder to the picker "New File Note" opens:
    // the folder it names may lie on a share that stopped answering, and an answer later than this
    // finds the user gone on in the picker.
    static constexpr qint64 fileManagerWaitMs = 500;

    // The tray menu's prefetch of the file manager's folder, used by the next "New File Note"
    // within 10 seconds.
    void setMenuFinderTarget(const std::optional<FinderTarget> &target);
    // The folder a target names: a selection's folder, or a trusted window's folder.
    static std::optional<QUrl> folderNamedBy(const FinderTarget &target);

    // --- Requests that reach the funnel -----------------------------------------------------------
    void revealInFileManager(const QUrl &file) override;
    void showFailureToast(const QString &message, const QString &detail) override;

    // --- The tray menu's note items ---------------------------------------------------------------
    void newFileNote();
    void openRecentNoteFile(const RecentNote &note);
    void openRecentNote(const RecentNote &note);
    void revealRecentNote(const RecentNote &note);
    void newNoteInRecentMatter(const RecentNote &note);
    void clearRecentNotes();
    void openDraft(const NoteDraft &draft);
    void sendFeedback();
    // Writes the open panel's draft, then asks the application to quit.
    void quit();

    // Hands `found` the note with a file that exists, following a moved file by its bookmark; says
    // in a toast when it can't be found. The file may lie on a share that stops answering, so it is
    // looked for on a thread of its own and `found` runs later, on the main thread, unless another
    // recent note or draft has been chosen since. For editing, a note whose folder no longer lies in
    // its matter (moved away, a link or someone else's folder put under its name) is refused in a
    // toast: its amendment would be saved wherever that name leads.
    void resolveRecentNoteFile(const RecentNote &note, std::function<void(const RecentNote &)> found,
                               bool forEditing = false);
    RecentNote relocateRecentNote(const RecentNote &note, const QUrl &newFileURL);
    // The description a note's file name carries after its date, number and type. A name whose
    // description part is the cleaned form of `storedDescription` gives the stored description
    // back, so a rename that only moved the file doesn't damage it.
    static std::optional<QString> descriptionFromFileName(const QString &baseName, const QString &noteTypeName,
                                                          const std::optional<QString> &storedDescription = {});
    static QUrl feedbackMailURL(const QString &version, const QString &build, const QString &system);

    // --- Quitting ---------------------------------------------------------------------------------
    // Writes the open panel's unsaved text, and what a picker holds for a panel still to come, to
    // the draft store.
    void flushOpenDraft();

    NotePanelHandle *notePanel() const { return m_notePanel.get(); }
    FolderPickerWindowController *folderPicker() const { return m_folderPicker; }

    static constexpr const char *supportAddress = "support@quillane.app";

signals:
    // The intents asked for the settings window; the application shell passes it on.
    void settingsWindowRequested();

private:
    void showToast(const QString &message, const std::optional<QString> &detail = {}, bool isSuccess = false,
                   const QList<NotificationAction> &actions = {}, const std::optional<QRect> &anchor = {});
    bool refuseWhilePanelOpen();
    // Where keys that no panel took are kept: a resolved matter's save folder, or a picked folder
    // that could not be looked into, whose save folder its next panel finds.
    struct KeptFor
    {
        QString savePath;
        QString matterPath;
        bool saveFolderKnown = true;

        static KeptFor resolved(const MatterContext &context)
        {
            return {context.savePath(), context.matterRootPath(), true};
        }
        static KeptFor unresolved(const QString &folder) { return {folder, folder, false}; }
    };
    // The open panel comes to the front with the keyboard, shown again wherever the window manager
    // put it.
    void bringPanelForward();
    // The file manager's folder joins the picker the shortcut showed, while it is still the open one.
    void fileManagerAnswered(const QPointer<FolderPickerWindowController> &picker,
                             const std::optional<FinderTarget> &target);
    // What was typed after the picker's Return goes to the panel the pick brought up, which takes the
    // keyboard unless the user has gone on to another window; with none, it is kept as the draft of
    // the context's folder, and a toast says so.
    void handPickerKeysTo(QWidget *panelWindow, const MatterContext &context);
    // No panel comes for the folder picked: the picker says `why`, and what was typed after its
    // Return, and on until the typing pauses, is kept in the draft a new panel for `place`
    // finds; `told` then has the sentence that says so (nothing when nothing was typed).
    void keepPickerKeysAsDraft(const QString &why, const KeptFor &place,
                               std::function<void(const std::optional<QString> &)> told);
    // A picker that still holds keys for a panel, as it goes or the application ends, keeps them in
    // the draft of the folder it picked (of `context`, when it has resolved), and a toast says so.
    void keepWaitingPickerKeys(const std::optional<MatterContext> &context = std::nullopt);
    // The draft a panel for `place`, opened when the first of the keys was typed (`typedAt`), would
    // have written, added to the draft that folder has.
    std::optional<QString> keepTypedAsDraft(const QString &typed, const std::optional<QDateTime> &typedAt,
                                            const KeptFor &place);
    // Adds the text of a kept draft to the draft of its key, after any text that one holds; a draft
    // already there keeps its date.
    bool addKeptText(const NoteDraft &kept);
    // Keys kept for the matter while its folder could not be looked into join the draft of the save
    // folder its panel has now found.
    void adoptKeptDraft(const MatterContext &context);
    static QString folderNotFoundText();
    // The funnel is presenting the pick of the picker, and the picker holds keys for its panel.
    bool pickerKeysAreForThis() const;
    MatterContextResolver::Configuration resolverConfiguration() const;

    Environment m_environment;
    std::unique_ptr<NotePanelHandle> m_notePanel;
    QPointer<FolderPickerWindowController> m_folderPicker;
    // The picker whose pick the funnel is presenting, while it does.
    QPointer<FolderPickerWindowController> m_pickPresented;
    std::optional<std::pair<FinderTarget, qint64>> m_menuFinderTarget; // with its monotonic arrival
    // Counts the recent notes and drafts chosen whose file or folder is looked for off the main
    // thread: only the latest choice is followed when a share that stopped answering answers.
    quint64 m_latestMenuChoice = 0;
    // Counts the questions put to the file manager: an answer is followed only while its question
    // is the latest and the wait for it has not given up.
    quint64 m_latestFileManagerQuestion = 0;
    // Counts the folders sent to be resolved for a panel, and the requests that look at theirs first
    // (takeTurn): only the latest is presented, so that a folder a silent share held opens nothing,
    // and refuses nothing, once the user has moved on.
    quint64 m_latestResolution = 0;
    // When the latest of those was taken, on the wall clock that other programs date their
    // requests with.
    QDateTime m_latestResolutionAt;
    std::unique_ptr<OneShotTimer> m_fileManagerWait;
};

} // namespace quillane
