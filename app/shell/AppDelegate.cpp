#include "app/shell/AppDelegate.h"

#include "Vellumcraft/FileNote.h"
#include "Vellumcraft/NoteFieldRules.h"
#include "Vellumcraft/TextUtils.h"
#include "app/panel/NoteCreationPanel.h"
#include "app/panel/NotePanelLogic.h"
#include "app/panel/SaveToast.h"
#include "app/requests/FolderNotAnswering.h"
#include "app/requests/FolderURL.h"
#include "app/settings/AppSettings.h"
#include "app/settings/FolderTerm.h"
#include "app/storage/DraftStore.h"
#include "app/storage/NoteDraft.h"
#include "app/storage/RecentNotesManager.h"
#include "app/storage/SpotlightIndexer.h"
#include "platform/core/Bookmark.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/RunInBackground.h"
#include "platform/core/TimerFactory.h"
#include "platform/core/VisibleText.h"
#include "platform/desktop/ActiveWindowSource.h"
#include "platform/desktop/Workspace.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QRegularExpression>
#include <QSysInfo>
#include <QWindow>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcFunnel, "com.quillane.Funnel", QtInfoMsg)

QPointer<AppDelegate> g_shared;

constexpr qint64 menuTargetMaxAgeMs = 10'000;

QString finishFirstText()
{
    return NoteCreationPanel::otherNoteRefusal();
}

std::optional<QString> present(const QString &text)
{
    return text.trimmed().isEmpty() ? std::nullopt : std::optional<QString>(text);
}

} // namespace

AppDelegate::AppDelegate(Environment environment, QObject *parent)
    : QObject(parent), m_environment(std::move(environment))
{
    g_shared = this;
}

AppDelegate::~AppDelegate() = default;

AppDelegate *AppDelegate::shared()
{
    return g_shared.data();
}

void AppDelegate::resolveOnOwnThread(const QUrl &folder, const MatterContextResolver::Configuration &configuration,
                                     std::function<void(FolderResolution)> completion)
{
    auto resolver = std::make_shared<const MatterContextResolver>(configuration);
    // Each caller waits for its own answer, so none stands for another: a key without a purpose.
    runOnOwnThread(
        {QString(), folder.toLocalFile()}, [resolver, folder] { return FolderResolution{resolver->resolve(folder)}; },
        QCoreApplication::instance(),
        [completion = std::move(completion)](FolderResolution resolution) { completion(std::move(resolution)); },
        FolderResolution{std::nullopt, false});
}

void AppDelegate::showToast(const QString &message, const std::optional<QString> &detail, bool isSuccess,
                            const QList<NotificationAction> &actions, const std::optional<QRect> &anchor)
{
    if (m_environment.showToast)
        m_environment.showToast(message, detail, isSuccess, actions, anchor);
}

MatterContextResolver::Configuration AppDelegate::resolverConfiguration() const
{
    return MatterContextResolver::Configuration(*m_environment.settings);
}

// --- The funnel -----------------------------------------------------------------------------------

bool AppDelegate::isNotePanelVisible() const
{
    return m_notePanel && m_notePanel->isVisible();
}

std::optional<QUuid> AppDelegate::editingNoteID() const
{
    return isNotePanelVisible() ? m_notePanel->editingNoteID() : std::nullopt;
}

bool AppDelegate::isFolderPickerVisible() const
{
    return m_folderPicker && m_folderPicker->isVisible();
}

void AppDelegate::bringForward(const QString &activationToken)
{
    // A desktop that hands out activation tokens lets the window that presents one take the focus.
    if (!activationToken.isEmpty())
        qputenv("XDG_ACTIVATION_TOKEN", activationToken.toUtf8());
    m_environment.activate();
}

void AppDelegate::showSettingsWindow()
{
    emit settingsWindowRequested();
}

std::optional<QUrl> AppDelegate::folderNamedBy(const FinderTarget &target)
{
    if (target.kind == FinderTarget::Kind::selection)
        return FolderURL::resolvedFolder(target.selection);
    if (target.window.isTrusted())
        return target.window.folder;
    return std::nullopt;
}

void AppDelegate::setMenuFinderTarget(const std::optional<FinderTarget> &target)
{
    if (target)
        m_menuFinderTarget = std::make_pair(*target, m_environment.clock->monotonicMs());
    else
        m_menuFinderTarget.reset();
}

void AppDelegate::newNoteFromFinder()
{
    if (isNotePanelVisible()) {
        m_environment.activate();
        bringPanelForward();
        return;
    }
    // The prefetch is used once at most, whatever follows.
    const auto taken = std::exchange(m_menuFinderTarget, std::nullopt);
    if (taken && m_environment.clock->monotonicMs() - taken->second < menuTargetMaxAgeMs
        && folderNamedBy(taken->first)) {
        handleFinderTarget(taken->first);
        return;
    }
    // From the shortcut on, the keys are the application's: the picker shows at once, and the
    // file manager's folder joins it when it comes. That folder is checked on disk before it is
    // named, and a share that stopped answering never ends the check: an answer later than the
    // wait is dropped, as the user has moved on in the picker. The file manager is asked before the
    // picker shows, while it is still the window the shortcut was pressed in.
    const quint64 question = ++m_latestFileManagerQuestion;
    TimerFactory &timers = m_environment.timers ? *m_environment.timers : TimerFactory::system();
    m_fileManagerWait = timers.singleShot(fileManagerWaitMs, [this, question] {
        if (question != m_latestFileManagerQuestion)
            return;
        ++m_latestFileManagerQuestion;
        qCInfo(lcFunnel, "The file manager named no folder in time: the picker goes on without it");
    });
    QPointer<AppDelegate> self(this);
    // An answer that comes before the picker has shown is given to it once it has.
    struct Ask
    {
        bool pickerShown = false;
        QPointer<FolderPickerWindowController> picker;
        std::optional<std::optional<FinderTarget>> early;
    };
    const auto ask = std::make_shared<Ask>();
    m_environment.currentFinderTarget(true, this, [self, question, ask](std::optional<FinderTarget> target) {
        if (!self || question != self->m_latestFileManagerQuestion)
            return;
        ++self->m_latestFileManagerQuestion;
        self->m_fileManagerWait.reset();
        if (!ask->pickerShown)
            ask->early = target;
        else
            self->fileManagerAnswered(ask->picker, target);
    });
    showFolderPicker(std::nullopt, {});
    ask->pickerShown = true;
    ask->picker = m_folderPicker;
    if (ask->early)
        fileManagerAnswered(ask->picker, *ask->early);
}

void AppDelegate::fileManagerAnswered(const QPointer<FolderPickerWindowController> &picker,
                                      const std::optional<FinderTarget> &target)
{
    if (!target || !picker || picker != m_folderPicker)
        return;
    if (target->kind == FinderTarget::Kind::selection)
        picker->fileManagerNamed(target->selection, true);
    else
        picker->fileManagerNamed(target->window.folder, target->window.isTrusted());
}

void AppDelegate::bringPanelForward()
{
    m_notePanel->bringToFront();
    if (ActiveWindowSource *windows = m_environment.pickerEnvironment.windows)
        if (QWidget *panel = m_notePanel->window(); panel && panel->windowHandle())
            windows->bringIntoSight(*panel->windowHandle());
}

void AppDelegate::handleFinderTarget(const std::optional<FinderTarget> &target)
{
    if (!target) {
        showFolderPicker(std::nullopt, {});
        return;
    }
    if (target->kind == FinderTarget::Kind::selection) {
        resolveThenPresent(target->selection, std::nullopt, std::nullopt, {});
        return;
    }
    if (target->window.isTrusted()) {
        resolveThenPresent(target->window.folder, std::nullopt, std::nullopt, {});
        return;
    }
    showFolderPicker(target->window.folder, {});
}

void AppDelegate::openNotePanelForFolder(const QUrl &folder)
{
    m_environment.activate();
    resolveThenPresent(folder, std::nullopt, std::nullopt, {});
}

std::function<bool()> AppDelegate::takeTurn()
{
    const quint64 turn = nextResolution();
    return [self = QPointer<AppDelegate>(this), turn] { return self && self->m_latestResolution == turn; };
}

bool AppDelegate::overtakenSince(const QDateTime &asked) const
{
    return m_latestResolutionAt.isValid() && asked.isValid() && asked < m_latestResolutionAt;
}

quint64 AppDelegate::nextResolution()
{
    if (m_environment.clock)
        m_latestResolutionAt = m_environment.clock->now();
    return ++m_latestResolution;
}

void AppDelegate::openNotePanel(const std::optional<QUrl> &folder, const std::optional<QUrl> &suggestedFolder,
                                const NotePanelPrefill &prefill)
{
    m_environment.activate();
    if (!folder)
        showFolderPicker(suggestedFolder, prefill);
    else
        resolveThenPresent(*folder, std::nullopt, std::nullopt, prefill);
}

void AppDelegate::showFolderPicker(const std::optional<QUrl> &suggestedFolder, const NotePanelPrefill &prefill)
{
    if (m_folderPicker && m_folderPicker->isVisible()) {
        // The open picker keeps the prefill it was opened with.
        m_environment.activate();
        m_folderPicker->window()->raise();
        m_folderPicker->window()->activateWindow();
        return;
    }
    // A picker still waiting for its folder leaves what was typed for it in the folder's draft.
    keepWaitingPickerKeys();
    delete m_folderPicker.data();
    m_folderPicker = new FolderPickerWindowController(m_environment.pickerEnvironment, m_environment.folderChooser,
                                                      this, m_environment.clock);
    QPointer<AppDelegate> self(this);
    QPointer<FolderPickerWindowController> picker = m_folderPicker;
    m_folderPicker->show(suggestedFolder, [self, picker, prefill](std::optional<QUrl> folder) {
        if (!self || !folder)
            return;
        const quint64 resolution = self->nextResolution();
        self->m_environment.resolveFolder(*folder, self->resolverConfiguration(),
                                          [self, picker, resolution, prefill](const FolderResolution &resolved) {
                                              if (!self)
                                                  return;
                                              // Only the panel of its own pick takes the keys the picker holds; a later
                                              // folder asked for meanwhile leaves them in the draft of the folder
                                              // picked.
                                              if (resolution != self->m_latestResolution) {
                                                  qCDebug(lcFunnel, "A later folder was asked for meanwhile: dropped");
                                                  if (picker && picker == self->m_folderPicker)
                                                      self->keepWaitingPickerKeys(resolved.context);
                                                  return;
                                              }
                                              const auto presenting = std::exchange(self->m_pickPresented, picker);
                                              if (resolved.answered)
                                                  self->matterContextResolved(resolved.context, std::nullopt,
                                                                              std::nullopt, prefill);
                                              else
                                                  self->folderNotAnswered();
                                              self->m_pickPresented = presenting;
                                          });
    });
    m_environment.activate();
}

void AppDelegate::resolveThenPresent(const QUrl &folder, const std::optional<QUrl> &saveFolderOverride,
                                     const std::optional<RecentNote> &note, const NotePanelPrefill &prefill)
{
    QPointer<AppDelegate> self(this);
    const quint64 resolution = nextResolution();
    m_environment.resolveFolder(
        folder, resolverConfiguration(),
        [self, resolution, saveFolderOverride, note, prefill](const FolderResolution &resolved) {
            if (!self)
                return;
            if (resolution != self->m_latestResolution) {
                qCDebug(lcFunnel, "A later folder was asked for meanwhile: dropped");
                return;
            }
            if (!resolved.answered) {
                self->folderNotAnswered();
                return;
            }
            self->matterContextResolved(resolved.context, saveFolderOverride, note, prefill);
        });
}

void AppDelegate::matterContextResolved(const std::optional<MatterContext> &context,
                                        const std::optional<QUrl> &saveFolderOverride,
                                        const std::optional<RecentNote> &note, const NotePanelPrefill &prefill)
{
    if (!context) {
        if (!keepPickedFolderKeys(folderNotFoundText(),
                                  [this](const std::optional<QString> &kept) { reportFolderNotFound(kept); }))
            reportFolderNotFound();
        return;
    }
    MatterContext resolved = *context;
    if (saveFolderOverride)
        resolved.saveURL = *saveFolderOverride;
    presentNotePanel(resolved, note, prefill);
}

void AppDelegate::reportFolderNotFound(const std::optional<QString> &detail)
{
    qCInfo(lcFunnel, "No note: the folder asked for is not there");
    showToast(folderNotFoundText(), detail);
}

QString AppDelegate::folderNotFoundText()
{
    return tr("Quillane couldn't find that folder, so it can't tell which matter the note is for. It "
              "may have been moved, renamed or disconnected — choose the folder again.",
              "Toast when a folder is gone");
}

void AppDelegate::folderNotAnswered()
{
    if (!keepPickedFolderKeys(FolderNotAnswering::message(),
                              [this](const std::optional<QString> &kept) { reportFolderNotAnswering(kept); }))
        reportFolderNotAnswering();
}

bool AppDelegate::keepPickedFolderKeys(const QString &why, std::function<void(const std::optional<QString> &)> told)
{
    if (!pickerKeysAreForThis() || !m_folderPicker->pickedFolder())
        return false;
    // No panel will come for the folder picked: unresolved, its save folder is not known, and the
    // draft waits on the folder itself for the matter's next panel.
    keepPickerKeysAsDraft(why, KeptFor::unresolved(m_folderPicker->pickedFolder()->toLocalFile()), std::move(told));
    return true;
}

void AppDelegate::reportFolderNotAnswering(const std::optional<QString> &kept)
{
    qCInfo(lcFunnel, "No look: folders that stopped answering hold the threads it could have had");
    showToast(FolderNotAnswering::message(),
              kept ? FolderNotAnswering::detail() + QLatin1Char('\n') + *kept : FolderNotAnswering::detail());
}

void AppDelegate::reportFolderNameRefused()
{
    qCInfo(lcFunnel, "No note: the folder's name holds a control character");
    showToast(
        tr("Quillane can't start a note for a folder whose name holds a line break or control character.",
           "Toast when a launch, a link or the file manager names a folder with a line break or tab in its name"));
}

void AppDelegate::reportUnknownMatter(const QString &matterNumber)
{
    const ParsingPattern::PatternType pattern = m_environment.settings->industryProfile().parsingPattern.patternType;
    // A link comes from anywhere: a number too long to read is cut, not shown whole.
    constexpr qsizetype longestShown = 40;
    QString number = matterNumber;
    if (number.size() > longestShown)
        number = number.left(number.at(longestShown - 1).isHighSurrogate() ? longestShown - 1 : longestShown)
                 + QChar(0x2026);
    showToast(tr("Quillane couldn't find %1 %2 in the %3 folder, so the link can't start a note.",
                 "Toast for a link naming an unknown matter number; %1 is the folder term (\"matter\"), %2 the "
                 "number, %3 the plural term (\"matters\")")
                  .arg(FolderTerm::singular(pattern).toLower(), number, FolderTerm::plural(pattern).toLower()));
}

void AppDelegate::presentNotePanel(const MatterContext &context, const std::optional<RecentNote> &note,
                                   const NotePanelPrefill &prefill)
{
    const bool pickerKeys = pickerKeysAreForThis();
    // The keys typed after a pick are the picker's to hand over: the panel takes the keyboard only
    // if the user hasn't gone on to another window meanwhile.
    const bool takeKeyboard = !pickerKeys;
    if (isNotePanelVisible()) {
        // A pick comes from the picker, which has the keyboard: the application is active already,
        // and activating each of its windows would pass the keyboard through them on its way to the
        // panel, losing what is typed meanwhile.
        if (!pickerKeys)
            m_environment.activate();
        const std::optional<QUuid> requestedNote = note ? std::optional<QUuid>(note->id) : std::nullopt;
        const bool sameNote = NotePanelLogic::isSameNote(m_notePanel->saveFolder(), m_notePanel->editingNoteID(),
                                                         context.saveURL, requestedNote);
        if (sameNote || !pickerKeys) {
            if (takeKeyboard)
                bringPanelForward();
            handPickerKeysTo(m_notePanel->window(), context);
            if (!sameNote)
                showToast(finishFirstText(), std::nullopt, false, {}, m_notePanel->frame());
            return;
        }
        // The open panel holds another note: what was typed for this one is not put into it, and
        // the open panel comes forward once the picker has kept it.
        QPointer<AppDelegate> self(this);
        QPointer<FolderPickerWindowController> picker = m_folderPicker;
        keepPickerKeysAsDraft(finishFirstText(), KeptFor::resolved(context),
                              [self, picker](const std::optional<QString> &kept) {
                                  if (!self || !self->isNotePanelVisible())
                                      return;
                                  if (QWidget *panel = self->m_notePanel->window(); panel && picker)
                                      picker->bringForwardUnlessUserMovedOn(*panel);
                                  self->showToast(finishFirstText(), kept, false, {}, self->m_notePanel->frame());
                              });
        return;
    }
    if (!note)
        adoptKeptDraft(context);
    QPointer<AppDelegate> self(this);
    m_notePanel = m_environment.makeNotePanel(
        context, note, prefill,
        [self](const SaveResult &result, const SaveFeedback &feedback) {
            if (self)
                self->handleSaveResult(result, feedback);
        },
        takeKeyboard);
    handPickerKeysTo(m_notePanel ? m_notePanel->window() : nullptr, context);
}

void AppDelegate::handPickerKeysTo(QWidget *panelWindow, const MatterContext &context)
{
    if (!pickerKeysAreForThis())
        return;
    if (panelWindow) {
        m_folderPicker->handKeysTo(*panelWindow);
        return;
    }
    const std::optional<QDateTime> typedAt = m_folderPicker->firstHeldKeyAt();
    if (const auto kept = keepTypedAsDraft(m_folderPicker->takeHeldText(), typedAt, KeptFor::resolved(context)))
        showToast(*kept);
}

bool AppDelegate::pickerKeysAreForThis() const
{
    return m_pickPresented && m_pickPresented == m_folderPicker && m_folderPicker->holdsKeysForPanel();
}

void AppDelegate::keepPickerKeysAsDraft(const QString &why, const KeptFor &place,
                                        std::function<void(const std::optional<QString> &)> told)
{
    QPointer<AppDelegate> self(this);
    QPointer<FolderPickerWindowController> picker = m_folderPicker;
    m_folderPicker->keepKeysUntilPause(why, [self, picker, place, told](const QString &typed) {
        if (self)
            told(self->keepTypedAsDraft(typed, picker ? picker->firstHeldKeyAt() : std::nullopt, place));
    });
}

void AppDelegate::keepWaitingPickerKeys(const std::optional<MatterContext> &context)
{
    if (!m_folderPicker)
        return;
    // One told why no panel came keeps what it holds as it would at a pause.
    m_folderPicker->endKeeping();
    if (!m_folderPicker->holdsKeysForPanel() || !m_folderPicker->pickedFolder())
        return;
    const KeptFor place = context ? KeptFor::resolved(*context)
                                  : KeptFor::unresolved(m_folderPicker->pickedFolder()->toLocalFile());
    const std::optional<QDateTime> typedAt = m_folderPicker->firstHeldKeyAt();
    if (const auto kept = keepTypedAsDraft(m_folderPicker->takeHeldText(), typedAt, place))
        showToast(*kept);
}

std::optional<QString> AppDelegate::keepTypedAsDraft(const QString &typed, const std::optional<QDateTime> &typedAt,
                                                     const KeptFor &place)
{
    if (text::isBlank(typed))
        return std::nullopt;
    const NoteDraft kept{
        .contextSavePath = place.savePath,
        .bodyText = typed,
        .customDate = NoteFieldRules::minutePrecision(typedAt.value_or(m_environment.clock->now())),
        .contextMatterPath = place.matterPath,
        .saveFolderUnknown = !place.saveFolderKnown,
    };
    const QString folder = VisibleText::of(QFileInfo(place.matterPath).fileName());
    if (addKeptText(kept)) {
        qCInfo(lcFunnel, "What was typed for the folder picked is kept as its draft");
        return tr("What you typed is kept as a draft for %1: open it from Unsaved Drafts in Quillane's menu.",
                  "Toast detail when keys typed after picking a folder could not reach its note; %1 is the folder")
            .arg(folder);
    }
    qCWarning(lcFunnel, "What was typed for the folder picked could not be kept as its draft");
    return tr("Quillane couldn't keep what you typed as a draft for %1. You typed: %2",
              "Toast detail when keys typed after picking a folder could be kept nowhere")
        .arg(folder, typed);
}

bool AppDelegate::addKeptText(const NoteDraft &kept)
{
    DraftStore &drafts = *m_environment.drafts;
    std::optional<NoteDraft> draft = drafts.findDraft(kept.contextSavePath, std::nullopt);
    if (!draft) {
        draft = kept;
    } else {
        // A draft the folder has already keeps its text and its date, with what was typed now after it.
        if (!draft->bodyText.isEmpty() && !draft->bodyText.endsWith(QLatin1Char('\n')))
            draft->bodyText += QLatin1Char('\n');
        draft->bodyText += kept.bodyText;
        if (!draft->customDate.isValid())
            draft->customDate = kept.customDate;
        if (!draft->contextMatterPath)
            draft->contextMatterPath = kept.contextMatterPath;
    }
    draft->updatedAt = m_environment.clock->now();
    return drafts.saveDraftNow(*draft);
}

void AppDelegate::adoptKeptDraft(const MatterContext &context)
{
    const QString matterPath = context.matterRootPath();
    // A panel saving in the matter folder itself finds the kept draft under its own key.
    if (text::canonicallyEqual(context.savePath(), matterPath))
        return;
    std::optional<NoteDraft> kept = m_environment.drafts->findDraft(matterPath, std::nullopt);
    if (!kept || !kept->saveFolderUnknown)
        return;
    kept->contextSavePath = context.savePath();
    kept->saveFolderUnknown = false;
    if (addKeptText(*kept))
        m_environment.drafts->clearDraftNow(matterPath, std::nullopt);
}

void AppDelegate::handleSaveResult(const SaveResult &result, const SaveFeedback &feedback)
{
    // Linux has no system to donate the action to; the toast is all that follows a save.
    if (result.ok()) {
        const QUrl saved = result.value();
        Workspace *workspace = m_environment.workspace;
        showToast(SaveToast::successMessage(saved, feedback.context), std::nullopt, true,
                  {{tr("Open", "Toast button"), [workspace, saved] { workspace->open(saved); }},
                   {tr("Show", "Toast button"), [workspace, saved] { workspace->reveal(saved); }}},
                  feedback.panelFrame);
        return;
    }
    const SaveError &error = result.error();
    const QString suggestion = error.recoverySuggestion();
    showToast(SaveToast::failureMessage(error), present(suggestion), false, {}, feedback.panelFrame);
}

// --- Requests -------------------------------------------------------------------------------------

void AppDelegate::revealInFileManager(const QUrl &file)
{
    m_environment.workspace->reveal(file);
}

void AppDelegate::showFailureToast(const QString &message, const QString &detail)
{
    showToast(message, present(detail));
}

// --- The tray menu --------------------------------------------------------------------------------

void AppDelegate::newFileNote()
{
    newNoteFromFinder();
}

namespace {

// What is known of a recent note's file, looked at off the main thread.
struct RecentNoteFileLook
{
    bool exists = false;
    std::optional<QUrl> moved;
    bool folderExists = false;
    bool leftItsMatter = false;
    // False when no thread could be had to look: nothing is known of the file.
    bool answered = true;

    static RecentNoteFileLook unanswered()
    {
        RecentNoteFileLook look;
        look.answered = false;
        return look;
    }
};

} // namespace

void AppDelegate::resolveRecentNoteFile(const RecentNote &note, std::function<void(const RecentNote &)> found,
                                        bool forEditing)
{
    // Looked for on the main thread, a file on a share that stopped answering would freeze the
    // application for good; on the shared pool, the quit would wait for it.
    const quint64 choice = ++m_latestMenuChoice;
    const MatterContextResolver::Configuration configuration = resolverConfiguration();
    const QString mattersFolder = forEditing ? m_environment.settings->grantedMattersFolderPath() : QString();
    runOnOwnThread(
        {QStringLiteral("recent note"), note.fileURL.toLocalFile()},
        [note, configuration, mattersFolder, forEditing] {
            RecentNoteFileLook look;
            const QString path = note.fileURL.toLocalFile();
            look.exists = QFileInfo::exists(path);
            if (!look.exists)
                look.moved = RecentNotesManager::resolveBookmark(note);
            if (!look.exists && !look.moved && note.bookmarkData)
                look.folderExists = QFileInfo(QFileInfo(path).absolutePath()).isDir();
            look.leftItsMatter = forEditing && look.exists
                                 && RecentNotesManager::hasLeftItsMatter(note.withMatterFolder(configuration),
                                                                         mattersFolder);
            return look;
        },
        this,
        [this, choice, note, found = std::move(found)](const RecentNoteFileLook &look) {
            if (choice != m_latestMenuChoice) {
                qCDebug(lcFunnel, "Another recent note or draft was chosen meanwhile: dropped");
                return;
            }
            if (!look.answered) {
                reportFolderNotAnswering();
                return;
            }
            if (look.leftItsMatter) {
                showToast(tr("This note's folder was moved or replaced since it was saved, so it is no longer in its "
                             "matter and can't be edited from here.",
                             "Toast when a note's folder left its matter"));
                return;
            }
            if (look.exists) {
                found(note);
                return;
            }
            if (look.moved) {
                found(relocateRecentNote(note, *look.moved));
                return;
            }
            if (note.bookmarkData && look.folderExists) {
                showToast(tr("This note's file has been moved or deleted", "Toast when a note is gone"));
                m_environment.recentNotes->removeNote(note.id);
                m_environment.indexer->remove(note.fileURL);
                return;
            }
            showToast(
                tr("Can't find this note's file — it may have been renamed or moved.", "Toast when a note is gone"));
        },
        RecentNoteFileLook::unanswered());
}

RecentNote AppDelegate::relocateRecentNote(const RecentNote &note, const QUrl &newFileURL)
{
    RecentNote moved = note;
    moved.fileURL = newFileURL;
    moved.noteDescription = descriptionFromFileName(QFileInfo(newFileURL.toLocalFile()).completeBaseName(),
                                                    note.noteTypeName, note.noteDescription);
    moved.bookmarkData = Bookmark::make(newFileURL.toLocalFile());
    m_environment.recentNotes->updateNote(note.id, moved.fileURL, moved.bookmarkData, moved.noteDescription);

    m_environment.indexer->remove(note.fileURL);
    const AppSettings &settings = *m_environment.settings;
    if (settings.spotlightIndexingEnabled()) {
        const QString matter = moved.withMatterFolder(resolverConfiguration()).matterLabel();
        m_environment.indexer->index(moved.fileURL, moved.noteTypeName, moved.matterNumber, moved.clientName, matter,
                                     moved.noteDescription, moved.bodyText, present(settings.authorName()),
                                     present(settings.firmName()), moved.createdAt);
    }
    return moved;
}

std::optional<QString> AppDelegate::descriptionFromFileName(const QString &baseName, const QString &noteTypeName,
                                                            const std::optional<QString> &storedDescription)
{
    static const QRegularExpression prefix(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{1,4} "));
    QString rest = baseName;
    rest.remove(prefix);
    if (rest == noteTypeName)
        return std::nullopt;
    const QString typePrefix = noteTypeName + QStringLiteral(" - ");
    if (rest.startsWith(typePrefix))
        rest = rest.mid(typePrefix.size());
    if (rest.isEmpty())
        return std::nullopt;
    // Cleaning and shortening for the file name drop characters and cut long descriptions: when the
    // name still says what was stored, the stored text is the better one.
    if (storedDescription) {
        const QString cleaned = FileNote::sanitizeFileNameComponent(*storedDescription);
        // A description is cut to 200 bytes, and a whole name kept under 256, at whole characters:
        // only a name at those limits may hold a cut form of the stored text.
        const bool mayBeCut = text::utf8Length(rest) >= 196 || text::utf8Length(baseName) >= 247;
        if (!cleaned.isEmpty() && (cleaned == rest || (mayBeCut && cleaned.startsWith(rest))))
            return storedDescription;
    }
    return rest;
}

void AppDelegate::openRecentNoteFile(const RecentNote &note)
{
    resolveRecentNoteFile(note, [this](const RecentNote &found) { m_environment.workspace->open(found.fileURL); });
}

void AppDelegate::revealRecentNote(const RecentNote &note)
{
    resolveRecentNoteFile(note, [this](const RecentNote &found) { m_environment.workspace->reveal(found.fileURL); });
}

void AppDelegate::openRecentNote(const RecentNote &note)
{
    resolveRecentNoteFile(
        note,
        [this](const RecentNote &found) {
            const QUrl folder = QUrl::fromLocalFile(QFileInfo(found.fileURL.toLocalFile()).absolutePath());
            // An amended note is saved back where it lies, for the matter it was saved for.
            const QString matterPath = found.withMatterFolder(resolverConfiguration()).matterFolder();
            resolveThenPresent(QUrl::fromLocalFile(matterPath), folder, found, {});
        },
        true);
}

bool AppDelegate::refuseWhilePanelOpen()
{
    if (!isNotePanelVisible())
        return false;
    m_environment.activate();
    bringPanelForward();
    showToast(finishFirstText(), std::nullopt, false, {}, m_notePanel->frame());
    return true;
}

void AppDelegate::newNoteInRecentMatter(const RecentNote &note)
{
    if (refuseWhilePanelOpen())
        return;
    // The matter is the folder the note was saved for, never the subfolder it lies in:
    // "Correspondence" is nobody's matter. The resolver chooses the save folder afresh.
    const QString matterPath = note.withMatterFolder(resolverConfiguration()).matterFolder();
    resolveThenPresent(QUrl::fromLocalFile(matterPath), std::nullopt, std::nullopt, {});
}

void AppDelegate::clearRecentNotes()
{
    m_environment.recentNotes->clear();
}

void AppDelegate::openDraft(const NoteDraft &draft)
{
    if (refuseWhilePanelOpen())
        return;
    const QUrl folder = QUrl::fromLocalFile(draft.contextSavePath);
    std::optional<RecentNote> note;
    if (draft.editingNoteID) {
        for (const RecentNote &recent : m_environment.recentNotes->load()) {
            if (recent.id == *draft.editingNoteID) {
                note = recent;
                break;
            }
        }
        if (!note) {
            // The note has left the recent list: the draft reopens as a new note for its folder.
            m_environment.drafts->moveDraft(draft.contextSavePath, draft.editingNoteID, draft.contextSavePath,
                                            std::nullopt);
        }
    }
    // The matter comes from the matter folder the panel was opened for, never from the subfolder the
    // note is saved in: "Correspondence" is nobody's matter.
    const QString matterPath = draft.matterFolderPath(resolverConfiguration().subfolderList());
    // The draft's folder may be on a share that stops answering: asked on the main thread, the
    // application would freeze for good; asked on the shared pool, the quit would wait for it.
    const quint64 choice = ++m_latestMenuChoice;
    runOnOwnThread(
        {QStringLiteral("draft folder"), matterPath},
        [matterPath] { return std::optional<bool>(QFileInfo(matterPath).isDir()); }, this,
        [this, choice, matterPath, folder, note,
         saveFolderUnknown = draft.saveFolderUnknown](std::optional<bool> looked) {
            if (choice != m_latestMenuChoice) {
                qCDebug(lcFunnel, "Another recent note or draft was chosen meanwhile: dropped");
                return;
            }
            // The draft stays in the store: chosen again once the share answers, it opens then.
            if (!looked) {
                reportFolderNotAnswering();
                return;
            }
            const bool isDir = *looked;
            // Another panel may have opened while the folder was looked at.
            if (refuseWhilePanelOpen())
                return;
            if (isDir) {
                m_environment.activate();
                // Kept while its folder could not be looked into, it goes where the matter's panel saves.
                resolveThenPresent(QUrl::fromLocalFile(matterPath),
                                   saveFolderUnknown ? std::nullopt : std::optional<QUrl>(folder), note, {});
                return;
            }
            // The folder is gone: the panel still opens so that no typed text is lost, and the
            // save then meets the missing folder.
            presentNotePanel(MatterContext(QUrl::fromLocalFile(matterPath), folder), note, {});
        },
        std::optional<bool>());
}

QUrl AppDelegate::feedbackMailURL(const QString &version, const QString &build, const QString &system)
{
    const QString body = QStringLiteral("\n\n---\nQuillane ") + version + QStringLiteral(" (") + build
                         + QStringLiteral(")\nLinux ") + system;
    // Only the unreserved characters stay as they are: "&", "=" and "+" in a version or system
    // text would otherwise end the subject or body early, or read as a space.
    const auto encode = [](const QString &text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); };
    const QString link = QStringLiteral("mailto:") + QString::fromLatin1(supportAddress) + QStringLiteral("?subject=")
                         + encode(QStringLiteral("Quillane Feedback")) + QStringLiteral("&body=") + encode(body);
    return QUrl(link, QUrl::StrictMode);
}

void AppDelegate::sendFeedback()
{
    const QString version = QCoreApplication::applicationVersion();
    const QUrl link = feedbackMailURL(version.isEmpty() ? QStringLiteral("Unknown") : version,
                                      version.isEmpty() ? QStringLiteral("Unknown") : version,
                                      QSysInfo::prettyProductName());
    if (link.isValid())
        m_environment.workspace->open(link);
}

void AppDelegate::quit()
{
    flushOpenDraft();
    if (m_environment.quit)
        m_environment.quit();
}

void AppDelegate::flushOpenDraft()
{
    keepWaitingPickerKeys();
    if (m_notePanel && m_notePanel->isVisible())
        m_notePanel->flushDraft();
}

} // namespace quillane
