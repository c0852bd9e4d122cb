#include "app/panel/NoteCreationWindowController.h"

#include "app/panel/FileNoteSaver.h"
#include "app/panel/FolderAccessGrant.h"
#include "app/panel/NotePanelGeometry.h"
#include "app/panel/NotePanelLogic.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/NotePanelSizeStore.h"
#include "app/panel/NotePanelWindow.h"
#include "app/panel/NoteSaving.h"
#include "app/panel/PanelDialogs.h"
#include "app/panel/QtPanelDialogs.h"
#include "app/panel/RunningSaves.h"
#include "app/panel/SaveFailureAlert.h"
#include "app/settings/AppSettings.h"
#include "app/storage/DraftStore.h"
#include "app/storage/ExistingNoteReplacement.h"
#include "app/storage/FileNoteManager.h"
#include "app/storage/RecentMatterFolders.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SaveSettingsSnapshot.h"
#include "app/toast/NotificationWindowController.h"
#include "platform/core/Clock.h"
#include "platform/core/RunInBackground.h"
#include "platform/core/TimerFactory.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLoggingCategory>
#include <QUuid>
#include <QVariantAnimation>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcPanelWindow, "com.quillane.NoteCreationWindowController")

bool isDirectory(const QString &path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

} // namespace

NoteCreationWindowController::NoteCreationWindowController(Services services, QObject *parent)
    : QObject(parent), m_services(std::move(services)), m_window(std::make_unique<NotePanelWindow>())
{
    Q_ASSERT(m_services.panelFactory);
    if (!m_services.settings)
        m_services.settings = &AppSettings::shared();
    if (!m_services.draftStore)
        m_services.draftStore = &DraftStore::shared();
    if (!m_services.saver)
        m_services.saver = &FileNoteSaver::shared();
    if (!m_services.dialogs)
        m_services.dialogs = &QtPanelDialogs::shared();
    if (!m_services.toasts)
        m_services.toasts = &NotificationWindowController::shared();
    if (!m_services.resolveFolder)
        m_services.resolveFolder = &MatterContextResolver::resolveAsync;
    if (!m_services.clock)
        m_services.clock = &Clock::system();
    if (!m_services.timers)
        m_services.timers = &TimerFactory::system();
    if (!m_services.pointerPosition)
        m_services.pointerPosition = [] { return QCursor::pos(); };
    if (!m_services.canGrantFolderAccess)
        m_services.canGrantFolderAccess = &FolderAccessGrant::isPossible;
    if (!m_services.editedNoteFiles)
        m_services.editedNoteFiles = [](const RecentNote &note) {
            const OutputFormat format = ExistingNoteReplacement::formatFromStoredText(note.outputFormat);
            return RecentNotesManager::shared()
                .recordedFiles(note.fileURL)
                .value_or(NoteFilesStamp::read(note.fileURL.toLocalFile(), format));
        };

    m_window->setCloseGuard([this] { return windowShouldClose(); });
    connect(m_window.get(), &NotePanelWindow::liveResizeStarted, this,
            &NoteCreationWindowController::windowWillStartLiveResize);
    connect(m_window.get(), &NotePanelWindow::liveResizeEnded, this,
            &NoteCreationWindowController::windowDidEndLiveResize);
    connect(m_window.get(), &NotePanelWindow::willClose, this, &NoteCreationWindowController::windowWillClose);

    // An unplugged screen, or a panel that shrank away, must not leave the note out of reach.
    auto watchScreen = [this](QScreen *screen) {
        connect(screen, &QScreen::availableGeometryChanged, this, &NoteCreationWindowController::keepOnVisibleScreen,
                Qt::QueuedConnection);
    };
    for (QScreen *screen : QGuiApplication::screens())
        watchScreen(screen);
    connect(qGuiApp, &QGuiApplication::screenAdded, this, watchScreen);
    connect(qGuiApp, &QGuiApplication::screenRemoved, this, &NoteCreationWindowController::keepOnVisibleScreen,
            Qt::QueuedConnection);
}

NoteCreationWindowController::~NoteCreationWindowController()
{
    disconnect(m_titleSubscription);
    // A dialog still open over the panel must not go with it (the application ending).
    m_services.dialogs->letGo(m_window.get());
    // The content refers to the session: it goes first.
    m_window.reset();
}

NotePanelWindow *NoteCreationWindowController::window() const
{
    return m_window.get();
}

NotePanelSession *NoteCreationWindowController::session() const
{
    return m_session.get();
}

QWidget *NoteCreationWindowController::panelContent() const
{
    return m_content.data();
}

// --- Showing -----------------------------------------------------------------------------------

void NoteCreationWindowController::show(const MatterContext &context, const std::optional<RecentNote> &editingNote,
                                        const NotePanelPrefill &prefill, Completion completion, bool takeKeyboard)
{
    m_editingNote = editingNote;
    // The panel shows the note's recorded text: its files must still be what that text was saved
    // as when the panel replaces them.
    m_editingFiles = editingNote ? std::optional<NoteFilesStamp>(m_services.editedNoteFiles(*editingNote))
                                 : std::nullopt;
    m_amendment = Amendment::whileUnchanged;
    m_onComplete = std::move(completion);

    auto session = std::make_unique<NotePanelSession>(
        context, editingNote ? std::optional<QUuid>(editingNote->id) : std::nullopt, prefill, *m_services.draftStore);
    const std::optional<QSize> remembered = rememberedSize();
    session->setHasManualSize(remembered.has_value());
    m_session = std::move(session);
    m_userHasResized = false;

    NotePanelSession *requests = m_session.get();
    connect(requests, &NotePanelSession::saveRequested, this,
            [this](const NotePanelSubmission &submission) { submit(submission, true); });
    connect(requests, &NotePanelSession::cancelRequested, this, &NoteCreationWindowController::cancel);
    connect(requests, &NotePanelSession::heightChangeRequested, this, &NoteCreationWindowController::growToFit);
    connect(requests, &NotePanelSession::resetSizeRequested, this, &NoteCreationWindowController::resetPanelSize);
    connect(requests, &NotePanelSession::chooseFolderRequested, this, [this] { chooseSaveFolder(); });
    QWidget *content = m_services.panelFactory(m_editingNote, *m_session);
    m_window->setContent(content);
    m_content = content;

    updateTitle(context);
    disconnect(m_titleSubscription);
    m_titleSubscription = connect(
        m_session.get(), &NotePanelSession::contextChanged, this,
        [this](const MatterContext &newContext) { updateTitle(newContext); }, Qt::QueuedConnection);

    if (remembered) {
        if (QScreen *screen = pointerScreen())
            m_window->resize(NotePanelGeometry::cutToScreen(*remembered, screen->availableGeometry()));
        else
            m_window->resize(*remembered);
    }

    positionNearMouse();
    if (takeKeyboard) {
        m_window->show();
        bringToFront();
    } else {
        // Tells the window manager too that the window is not to be given the keyboard as it maps.
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, true);
        m_window->show();
        m_window->raise();
        m_window->setAttribute(Qt::WA_ShowWithoutActivating, false);
    }
    // The draft of a save still held by its folder is not restored: saved here too, its words would
    // land twice once the folder answers. Told once the panel has grown to its content, so that the
    // toast stands clear of where the panel ends up.
    // The save may end meanwhile, as its share answers: its draft is then settled, or offered again,
    // and the notice would no longer be true.
    const auto stillHeld = [this] {
        return m_session
               && m_services.draftStore->isHeldBySave(m_session->context().savePath(), m_session->editingNoteID());
    };
    if (stillHeld())
        m_heldDraftNotice = m_services.timers->singleShot(heldDraftNoticeDelayMs, [this, stillHeld] {
            if (!m_window->isVisible() || !stillHeld())
                return;
            qCInfo(lcPanelWindow) << "A panel opened while its folder's save is held: its draft is not shown";
            m_services.toasts->show(heldDraftNotice(), std::nullopt, false, {}, windowFrame());
        });
}

QString NoteCreationWindowController::heldDraftNotice()
{
    return tr("The folder isn't answering. A note for this matter is still being saved to it, so its draft "
              "isn't shown here.");
}

void NoteCreationWindowController::bringToFront()
{
    // Minimised behind the user's back, the panel is mapped again.
    if (m_window->isMinimized())
        m_window->setWindowState(m_window->windowState() & ~Qt::WindowMinimized);
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void NoteCreationWindowController::updateTitle(const MatterContext &context)
{
    const QString title = NotePanelLogic::panelTitle(m_editingNote.has_value(), context);
    m_window->setWindowTitle(title);
    m_window->setAccessibleName(title);
}

QPoint NoteCreationWindowController::pointer() const
{
    return m_services.pointerPosition();
}

QScreen *NoteCreationWindowController::pointerScreen() const
{
    const QList<QScreen *> screens = QGuiApplication::screens();
    QList<QRect> frames;
    for (QScreen *screen : screens)
        frames.append(screen->geometry());
    if (const auto index = NotePanelGeometry::screenContaining(pointer(), frames))
        return screens[*index];
    return QGuiApplication::primaryScreen();
}

void NoteCreationWindowController::positionNearMouse()
{
    QScreen *screen = pointerScreen();
    if (!screen)
        return;
    m_window->move(NotePanelGeometry::positionNearPointer(m_window->size(), pointer(), screen->availableGeometry()));
}

std::optional<QRect> NoteCreationWindowController::windowFrame() const
{
    if (!m_window)
        return std::nullopt;
    return m_window->frameGeometry();
}

void NoteCreationWindowController::setFrame(const QRect &frame)
{
    m_window->setGeometry(frame);
}

// --- Closing -------------------------------------------------------------------------------------

bool NoteCreationWindowController::prepareToQuit(QDeadlineTimer deadline)
{
    if (m_session && m_session->flushDraft())
        m_session->flushDraft()();
    const bool finished = RunningSaves::shared().waitForRunningSaves(deadline);
    // The save's result waits in the main thread's queue (on the save's relay, not on any object
    // of ours): apply it now, and let the draft store settle the draft before the process ends.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    m_services.draftStore->waitForQueuedWork();
    return finished;
}

bool NoteCreationWindowController::windowShouldClose() const
{
    if (!m_session)
        return true;
    return !m_session->isPreparingSave() && (!m_session->isSaving() || m_session->isSaveHeld());
}

bool NoteCreationWindowController::requestClose()
{
    return m_window->close();
}

void NoteCreationWindowController::cancel()
{
    if (!windowShouldClose())
        return;
    m_window->close();
}

void NoteCreationWindowController::windowWillClose()
{
    // A save dialog whose start folder is still looked for has no panel to open over.
    ++m_saveFolderChoice;
    m_startFolderWait.reset();
    m_saveHeldNotice.reset();
    m_heldDraftNotice.reset();
    // A held save goes on: the user still hears how it ended.
    if (m_session && m_session->isSaving() && m_putAwaySaveOpener) {
        *m_putAwaySaveOpener = m_onComplete;
        m_services.draftStore->putAwaySave(m_runningSaveID);
    }
    m_editingNote.reset();
    m_onComplete = nullptr;
    // After the window went, so the owner may release the controller from its slot.
    QMetaObject::invokeMethod(this, &NoteCreationWindowController::closed, Qt::QueuedConnection);
}

// --- Size ----------------------------------------------------------------------------------------

std::optional<QSize> NoteCreationWindowController::rememberedSize()
{
    NotePanelSizeStore store(m_services.settings->defaults());
    return store.load();
}

void NoteCreationWindowController::growToFit(int height)
{
    if (m_userHasResized || rememberedSize())
        return;
    const QRect frame = m_window->geometry();
    QScreen *screen = m_window->screen() ? m_window->screen() : QGuiApplication::primaryScreen();
    const std::optional<QRect> visible = screen ? std::optional<QRect>(screen->availableGeometry()) : std::nullopt;
    const QRect target = NotePanelGeometry::growToFit(frame, height, visible);
    if (target == frame)
        return;

    m_isProgrammaticResize = true;
    if (m_resizeAnimationMs <= 0) {
        setFrame(target);
        m_isProgrammaticResize = false;
        return;
    }
    // Only the height is animated: each step starts from where the window is then, so a panel the
    // user moves while it grows stays where it was put.
    auto *animation = new QVariantAnimation(this);
    animation->setDuration(m_resizeAnimationMs);
    animation->setStartValue(frame.height());
    animation->setEndValue(target.height());
    animation->setEasingCurve(QEasingCurve::OutCubic);
    connect(animation, &QVariantAnimation::valueChanged, this, [this, visible](const QVariant &value) {
        setFrame(NotePanelGeometry::growToFit(m_window->geometry(), value.toInt(), visible));
    });
    connect(animation, &QVariantAnimation::finished, this, [this] { m_isProgrammaticResize = false; });
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

void NoteCreationWindowController::windowWillStartLiveResize()
{
    if (m_isProgrammaticResize)
        return;
    m_liveResizeStartSize = m_window->size();
    m_userHasResized = true;
    if (m_session)
        m_session->setHasManualSize(true);
}

void NoteCreationWindowController::windowDidEndLiveResize()
{
    if (m_isProgrammaticResize)
        return;
    const QSize end = m_window->size();
    if (m_liveResizeStartSize && NotePanelGeometry::isNoOpResize(*m_liveResizeStartSize, end)) {
        m_userHasResized = false;
        if (m_session)
            m_session->setHasManualSize(rememberedSize().has_value());
    } else {
        NotePanelSizeStore(m_services.settings->defaults()).store(end);
    }
    m_liveResizeStartSize.reset();
}

void NoteCreationWindowController::resetPanelSize()
{
    NotePanelSizeStore(m_services.settings->defaults()).remove();
    m_userHasResized = false;
    if (m_session)
        m_session->setHasManualSize(false);
    setFrame(NotePanelGeometry::resetFrame(m_window->geometry()));
}

void NoteCreationWindowController::keepOnVisibleScreen()
{
    if (!m_window || !m_window->isVisible())
        return;
    QList<QRect> visible;
    for (QScreen *screen : QGuiApplication::screens())
        visible.append(screen->availableGeometry());
    QScreen *primary = QGuiApplication::primaryScreen();
    if (!primary || visible.isEmpty())
        return;
    const QRect frame = m_window->geometry();
    const QRect moved = NotePanelGeometry::keepOnVisibleScreen(frame, visible, primary->availableGeometry());
    if (moved != frame) {
        qCInfo(lcPanelWindow) << "Panel left on no visible screen; moved onto the primary screen";
        setFrame(moved);
    }
}

// --- Saving --------------------------------------------------------------------------------------

void NoteCreationWindowController::submit(const NotePanelSubmission &submission, bool mayOfferAccess)
{
    if (!m_session) {
        const Completion complete = m_onComplete;
        if (complete)
            complete(SaveResult(SaveError::invalidContext()), SaveFeedback{std::nullopt, windowFrame()});
        m_window->closeWithoutAsking();
        return;
    }
    const MatterContext context = m_session->context();
    QPointer<NoteCreationWindowController> self(this);
    performSave(context, submission, [self, submission, mayOfferAccess, context](const SaveResult &result) {
        if (self)
            self->handleSaveResult(result, submission, mayOfferAccess, context);
    });
}

void NoteCreationWindowController::performSave(const MatterContext &context, const NotePanelSubmission &submission,
                                               std::function<void(const SaveResult &)> completion)
{
    if (m_session->isSaving())
        return;
    m_session->setSaving(true);

    const SaveSettingsSnapshot settings = SaveSettingsSnapshot::take(*m_services.settings);
    const bool amends = m_editingNote && m_amendment != Amendment::asNewNote;
    NoteSaveRequest request = submission.saveRequest(context, amends ? m_editingNote : std::nullopt, settings,
                                                     m_services.clock->now());
    if (request.replacement && m_amendment == Amendment::whileUnchanged)
        request.replacement->expectedFiles = m_editingFiles;

    // The panel keeps its draft as it stands when Save is pressed, which is what this save writes.
    // The save itself settles it, by its key and not through this panel, which may be gone by then
    // (the application ending): the draft goes once the note is written, unless other text was
    // kept since; and should the application end while the files move into place, the next start
    // settles it by what stands in the folder.
    DraftStore *drafts = m_services.draftStore;
    const std::optional<NoteDraft> draft = drafts->findDraft(context.savePath(), m_session->editingNoteID());
    const QUuid saveID = QUuid::createUuid();
    m_runningSaveID = saveID;
    if (draft) {
        drafts->beginSave(saveID, *draft);
        request.beforePlacing = [drafts, saveID, draft = *draft](const QStringList &finalPaths,
                                                                 const NoteFilesStamp &files) {
            drafts->recordPlacement(saveID, draft, finalPaths, files);
        };
    }

    NoteSaving *saver = m_services.saver;
    QPointer<NoteCreationWindowController> self(this);
    // A share that stopped answering holds the save for as long as it is silent: after a while the
    // panel says so and may be put away, the draft kept until the save settles it.
    m_saveHeldNotice = m_services.timers->singleShot(saveHeldNoticeMs, [this] {
        if (m_session && m_session->isSaving())
            m_session->setSaveHeld(true);
    });
    auto putAwayOpener = std::make_shared<Completion>();
    m_putAwaySaveOpener = putAwayOpener;
    const std::optional<QUrl> replacedNote = amends && m_editingNote ? std::optional<QUrl>(m_editingNote->fileURL)
                                                                     : std::nullopt;
    AppSettings *appSettings = m_services.settings;
    // The completion runs even when this window has gone meanwhile: the application's own object
    // receives the answer.
    RunningSaves::shared().run(
        [saver, request, drafts, saveID, draft] {
            const SaveResult result = saver->save(request);
            if (draft)
                drafts->finishSave(saveID, *draft, result.ok());
            return result;
        },
        qApp,
        [self, completion = std::move(completion), putAwayOpener, context, replacedNote, saver,
         appSettings](const SaveResult &result) {
            if (const Completion opener = *putAwayOpener) {
                // Put away while held: nothing of the panel is left to show the result on.
                if (result.ok()) {
                    if (replacedNote && *replacedNote != result.value())
                        saver->forgetReplacedNote(*replacedNote);
                    RecentMatterFolders::remember(context.matterRootURL, appSettings->defaults());
                }
                opener(result, SaveFeedback{context, std::nullopt});
                return;
            }
            if (self) {
                self->m_saveHeldNotice.reset();
                if (self->m_session) {
                    self->m_session->setSaveHeld(false);
                    self->m_session->setSaving(false);
                }
            }
            completion(result);
        });
}

void NoteCreationWindowController::handleSaveResult(const SaveResult &result, const NotePanelSubmission &submission,
                                                    bool mayOfferAccess, const MatterContext &context)
{
    if (result.ok()) {
        handleSaveSuccess(result.value());
        return;
    }
    // With the note not written, the draft is the only copy a crash would leave: what was typed
    // while the save ran is written into it now, and it stays until a save succeeds.
    if (m_session && m_session->flushDraft())
        m_session->flushDraft()();
    const SaveError &error = result.error();
    switch (error.kind()) {
    case SaveError::Kind::folderMissing:
    case SaveError::Kind::readOnlyFolder:
    case SaveError::Kind::permissionDenied:
    case SaveError::Kind::noteChanged:
        presentSaveFailure(error, submission, mayOfferAccess);
        return;
    case SaveError::Kind::pdfGenerationFailed:
    case SaveError::Kind::fileWriteFailed:
    case SaveError::Kind::invalidContext:
    case SaveError::Kind::folderUnreadable:
    case SaveError::Kind::folderBusy:
        break;
    }
    if (const Completion complete = m_onComplete)
        complete(result, SaveFeedback{context, windowFrame()});
}

void NoteCreationWindowController::handleSaveSuccess(const QUrl &savedURL)
{
    if (m_editingNote && m_amendment != Amendment::asNewNote && m_editingNote->fileURL != savedURL)
        m_services.saver->forgetReplacedNote(m_editingNote->fileURL);

    std::optional<MatterContext> context;
    if (m_session) {
        m_session->markSaveFinished();
        context = m_session->context();
    }
    // The draft was settled by the save itself.
    if (context)
        RecentMatterFolders::remember(context->matterRootURL, m_services.settings->defaults());
    if (const Completion complete = m_onComplete)
        complete(SaveResult(savedURL), SaveFeedback{context, windowFrame()});
    m_window->closeWithoutAsking();
}

void NoteCreationWindowController::presentSaveFailure(const SaveError &error, const NotePanelSubmission &submission,
                                                      bool mayOfferAccess)
{
    const auto alert = SaveFailureAlert::forError(error, mayOfferAccess, m_services.canGrantFolderAccess());
    if (!alert)
        return;
    QPointer<NoteCreationWindowController> self(this);
    m_services.dialogs->showAlert(m_window.get(), *alert, [self, submission](SaveFailureAlert::Button button) {
        if (!self)
            return;
        switch (button) {
        case SaveFailureAlert::Button::allowAccess:
            self->requestFolderAccess([self, submission](bool granted) {
                if (self && granted)
                    self->submit(submission, false);
            });
            break;
        case SaveFailureAlert::Button::saveElsewhere:
            self->chooseSaveFolder([self, submission] {
                if (self)
                    self->submit(submission, true);
            });
            break;
        case SaveFailureAlert::Button::saveAsNewNote:
            self->m_amendment = Amendment::asNewNote;
            self->submit(submission, true);
            break;
        case SaveFailureAlert::Button::replaceNote:
            self->m_amendment = Amendment::replaceAnyway;
            self->submit(submission, true);
            break;
        case SaveFailureAlert::Button::cancel:
            break;
        }
    });
}

void NoteCreationWindowController::chooseSaveFolder(std::function<void()> followUp)
{
    if (!m_session)
        return;
    const MatterContext &context = m_session->context();
    const QString matterRoot = context.matterRootPath();
    const QString mattersFolder = m_services.settings->grantedMattersFolderPath();
    // The dialog starts in the first of these that is a folder. Each may be on a share that stops
    // answering: looked at here, the panel would freeze for good; on the shared pool, the quit would
    // wait for them; handed to the dialog unanswered, the dialog would freeze the panel as it looks.
    // One that hasn't answered within the wait counts as not there.
    const QStringList candidates{context.savePath(), matterRoot,
                                 matterRoot.isEmpty() ? QString() : QFileInfo(matterRoot).absolutePath(), mattersFolder,
                                 QDir::homePath()};
    auto seen = std::make_shared<QList<StartFolderLook>>(candidates.size(), StartFolderLook::waiting);
    const quint64 choice = ++m_saveFolderChoice;
    const auto startWhenKnown = [this, choice, candidates, seen, followUp](bool waitIsOver) {
        if (choice != m_saveFolderChoice)
            return;
        const std::optional<QString> start = startFolder(candidates, *seen, waitIsOver);
        if (!start)
            return;
        // Answered once: the looks still out are of no use to anyone now.
        ++m_saveFolderChoice;
        m_startFolderWait.reset();
        if (!m_session || !m_window->isVisible())
            return;
        showSaveFolderDialog(*start, followUp);
    };
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        const QString folder = candidates.at(i);
        if (folder.isEmpty()) {
            (*seen)[i] = StartFolderLook::notFolder;
            continue;
        }
        runOnOwnThread(
            {QStringLiteral("save dialog start"), folder},
            [folder] { return isDirectory(folder) ? StartFolderLook::folder : StartFolderLook::notFolder; }, this,
            [seen, i, startWhenKnown](StartFolderLook look) {
                (*seen)[i] = look;
                startWhenKnown(false);
            },
            StartFolderLook::unanswered);
    }
    m_startFolderWait = m_services.timers->singleShot(startFolderWaitMs, [startWhenKnown] { startWhenKnown(true); });
    startWhenKnown(false);
}

std::optional<QString> NoteCreationWindowController::startFolder(const QStringList &candidates,
                                                                 const QList<StartFolderLook> &seen, bool waitIsOver)
{
    for (qsizetype i = 0; i < candidates.size(); ++i) {
        switch (seen.at(i)) {
        case StartFolderLook::waiting:
            if (!waitIsOver)
                return std::nullopt; // an earlier choice may still answer
            continue;
        case StartFolderLook::unanswered:
        case StartFolderLook::notFolder:
            continue;
        case StartFolderLook::folder:
            return candidates.at(i);
        }
    }
    // Given no folder that answered, the dialog would choose one itself on the main thread: the
    // last one it showed, perhaps on the silent share. The root is always at hand.
    return QDir::rootPath();
}

void NoteCreationWindowController::showSaveFolderDialog(const QString &start, std::function<void()> followUp)
{
    const MatterContextResolver::Configuration configuration(*m_services.settings);
    PanelDialogs::FolderRequest request{tr("Choose Where to Save"), tr("Choose the folder to save this note in."),
                                        tr("Save Here"), start, true};
    QPointer<NoteCreationWindowController> self(this);
    m_services.dialogs->chooseFolder(
        m_window.get(), request, [self, configuration, followUp](const std::optional<QUrl> &chosen) {
            if (!self || !chosen)
                return;
            self->m_services.resolveFolder(
                *chosen, configuration, [self, chosen, followUp](std::optional<MatterContext> resolved) {
                    if (!self || !self->m_session)
                        return;
                    if (!resolved) {
                        self->m_services.toasts->show(
                            tr("Quillane couldn't find that folder, so it can't tell which matter the note is for. "
                               "It may have been moved, renamed or disconnected \u2014 choose the folder again."),
                            std::nullopt, false, {}, self->windowFrame());
                        return;
                    }
                    MatterContext next = *resolved;
                    // The matter folder itself files the note where the matter keeps notes; any
                    // other folder is exactly where the user pointed.
                    if (standardizedPath(*chosen) != standardizedPath(resolved->matterRootURL))
                        next.saveURL = *chosen;
                    self->m_session->changeContext(next);
                    if (followUp)
                        followUp();
                });
        });
}

void NoteCreationWindowController::requestFolderAccess(std::function<void(bool)> followUp)
{
    if (!m_session) {
        followUp(false);
        return;
    }
    PanelDialogs::FolderRequest request{tr("Allow Quillane to Save Here"),
                                        tr("Click Allow to let Quillane save notes in this folder."), tr("Allow"),
                                        m_session->context().savePath(), false};
    m_services.dialogs->chooseFolder(m_window.get(), request,
                                     [followUp](const std::optional<QUrl> &chosen) { followUp(chosen.has_value()); });
}

} // namespace quillane
