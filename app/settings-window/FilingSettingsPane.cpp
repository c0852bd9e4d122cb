/*
 * Builds the filing settings form in five sections and keeps it in step with the settings. A
 * widget's handler writes a setting, the settings' changed signal leads to refresh(), and
 * refresh() redraws the widgets from the settings and the answers the pane holds. The subfolder
 * names field is the exception: its text is written by fillSubfolderText(), so a redraw doesn't
 * disturb typing. The matters folder and file-manager answers arrive later through callbacks,
 * which drop an answer that no longer fits the latest question or folder. The constructor asks
 * none of these questions; paneAppeared() does, and it starts the poll that paneDisappeared()
 * ends.
 */
#include "app/settings-window/FilingSettingsPane.h"

#include "app/settings-window/FileManagerStatusSource.h"
#include "app/settings-window/FolderTestView.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"
#include "app/settings/FolderTerm.h"
#include "app/settings/MatterContextResolver.h"
#include "app/storage/BookmarkStore.h"
#include "app/storage/FolderTest.h"
#include "app/widgets/StatusLabel.h"
#include "platform/core/RunInBackground.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillane {

Q_LOGGING_CATEGORY(lcFiling, "com.quillane.FilingSettingsPane")

namespace {

// The return after the switch gives an empty label for a value that no case names.
QString fileTypeLabel(NewFileType type)
{
    switch (type) {
    case NewFileType::textFile:
        return FilingSettingsPane::tr("Text File (.txt)");
    case NewFileType::markdownFile:
        return FilingSettingsPane::tr("Markdown File (.md)");
    case NewFileType::richTextFile:
        return FilingSettingsPane::tr("Rich Text File (.rtf)");
    }
    return {};
}

// Stacks the widgets in the order given. They are made without a parent and get one when the
// layout takes them in; the caller must in turn put the returned column into a layout.
QWidget *column(std::initializer_list<QWidget *> widgets)
{
    auto *w = new QWidget;
    auto *layout = new QVBoxLayout(w);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    for (QWidget *child : widgets)
        layout->addWidget(child);
    return w;
}

} // namespace

// services.settings and services.timers are dereferenced without a check, so both must be set and
// outlive the pane. The clock and accessibility may be null: the system ones stand in for them.
FilingSettingsPane::FilingSettingsPane(const SettingsServices &services, QWidget *parent)
    : SettingsPane(parent), m_services(services), m_settings(*services.settings)
{
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *form = new SettingsForm(this);
    layout->addWidget(form);

    // 1. Industry Profile
    auto profile = form->addSection(tr("Industry Profile"));
    // Both arrays are indexed by the section number in the comments here, starting at 1. refresh()
    // uses the same numbers to rewrite the headers and footers whose text depends on the profile
    // or the save mode.
    m_headers[1] = profile.header;
    m_footers[1] = profile.footer;
    m_profile = new QComboBox;
    for (const IndustryProfile &p : IndustryProfile::builtIns())
        m_profile->addItem(p.name);
    m_profile->setAccessibleDescription(tr("Sets the labels in your notes and how folder names are read"));
    // activated fires on a user's choice only, not when refresh() sets the index. It also fires
    // when the item already shown is picked again, which selectProfile() handles.
    connect(m_profile, &QComboBox::activated, this,
            [this](int index) { selectProfile(IndustryProfile::builtIns().at(index)); });
    profile.rows->addWidget(SettingsForm::labelledRow(tr("Industry profile"), m_profile));
    m_example = new QLabel;
    m_example->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_example->setForegroundRole(QPalette::PlaceholderText);
    m_example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    m_exampleRow = SettingsForm::labelledRow(tr("Folder names look like"), m_example);
    profile.rows->addWidget(m_exampleRow);

    // 2. <Term> Folders
    auto folders = form->addSection({});
    // The title stays empty here because it names the profile's kind of folder; refresh() fills it
    // in, as it does the other texts left blank in this constructor.
    m_headers[2] = folders.header;
    m_recognitionRows = new QWidget;
    auto *recognition = new QVBoxLayout(m_recognitionRows);
    recognition->setContentsMargins(0, 0, 0, 0);
    recognition->setSpacing(8);
    m_detection = new QComboBox;
    // The items must stay in the order of FolderDetectionMethod::allCases(), since the handler
    // uses the row as an index into it. refresh() goes the other way and uses the enum value as
    // the row, so the two orders have to agree.
    m_detection->addItem(tr("Name starts with a number"));
    m_detection->addItem(tr("Name matches my profile's pattern"));
    m_detection->addItem(tr("Use the folder I start from"));
    connect(m_detection, &QComboBox::activated, this,
            [this](int index) { m_settings.setFolderDetectionMethod(FolderDetectionMethod::allCases().at(index)); });
    QWidget *detectionRow = SettingsForm::labelledRow({}, m_detection);
    // The row is built with an empty label, which is then looked up so that refresh() can put the
    // profile's term into it. refresh() uses the pointer unchecked, so the row must contain a
    // QLabel even when its text is empty.
    m_detectionLabel = detectionRow->findChild<QLabel *>();
    recognition->addWidget(detectionRow);
    m_explanation = SettingsForm::caption({});
    recognition->addWidget(m_explanation);
    m_parsing = new QCheckBox(tr("Read details from folder names"));
    auto *parsingRow = new QWidget;
    auto *parsingColumn = new QVBoxLayout(parsingRow);
    parsingColumn->setContentsMargins(0, 0, 0, 0);
    parsingColumn->setSpacing(2);
    parsingColumn->addWidget(m_parsing);
    m_parsingDescription = SettingsForm::caption({});
    m_parsingDescription->setContentsMargins(24, 0, 0, 0);
    parsingColumn->addWidget(m_parsingDescription);
    recognition->addWidget(parsingRow);
    connect(m_parsing, &QCheckBox::toggled, this, [this](bool on) { m_settings.setEnableMatterParsing(on); });
    folders.rows->addWidget(m_recognitionRows);
    m_folderTest = new FolderTestView(
        tr("Test a Folder…"), tr("Choose or drop one of your folders to see what Quillane reads from it."), m_settings,
        m_services.chooser, nullptr, *m_services.timers, m_services.clock ? *m_services.clock : Clock::system(),
        m_services.accessibility ? *m_services.accessibility : AccessibilitySettings::system());
    folders.rows->addWidget(m_folderTest);

    // 3. Save Location
    auto save = form->addSection(tr("Save Location"));
    m_footers[3] = save.footer;
    m_mode = new QComboBox;
    m_mode->addItem(tr("Save into a subfolder (e.g. Correspondence)"));
    // This row's text names the kind of folder, so refresh() writes it by its index, 1. The
    // handler maps rows through SubfolderMode::allCases(), and refresh() shows searchSubfolders as
    // row 0, so the order of the two items is fixed.
    m_mode->addItem({});
    connect(m_mode, &QComboBox::activated, this,
            [this](int index) { m_settings.setSubfolderMode(SubfolderMode::allCases().at(index)); });
    save.rows->addWidget(SettingsForm::labelledRow(tr("Where notes go"), m_mode));
    m_subfolders = new QLineEdit;
    m_subfolders->setPlaceholderText(tr("Correspondence, Notes"));
    m_subfolders->setAccessibleDescription(
        tr("Subfolder names separated by commas. The first one that exists is used."));
    m_subfolders->setMinimumWidth(220);
    // textEdited reports only what the user types, so setText() elsewhere doesn't come back
    // through here. While typing, the names are stored but the field is left as it is; it is
    // tidied when editing finishes.
    connect(m_subfolders, &QLineEdit::textEdited, this, [this] { commitSubfolderNames(false); });
    connect(m_subfolders, &QLineEdit::editingFinished, this, [this] { commitSubfolderNames(true); });
    m_subfolderRow = SettingsForm::labelledRow(tr("Subfolders to look for"), m_subfolders);
    save.rows->addWidget(m_subfolderRow);
    m_fallback = new QLineEdit;
    m_fallback->setAccessibleDescription(tr("Used because no subfolder names are listed"));
    m_fallback->setMinimumWidth(220);
    // Each keystroke stores the filtered name: typing “Let/ters” stores “Letters” and the field is
    // put right. The text is rewritten only when it differs, because setText() moves the cursor to
    // the end. Trimming and the default name wait for commitFallbackFolderName(), so a space can
    // be typed between two words and the field can be empty for a while.
    connect(m_fallback, &QLineEdit::textEdited, this, [this](const QString &typed) {
        m_settings.setCorrespondenceFolderName(filterFallbackName(typed));
        if (m_fallback->text() != m_settings.correspondenceFolderName())
            m_fallback->setText(m_settings.correspondenceFolderName());
    });
    connect(m_fallback, &QLineEdit::editingFinished, this, &FilingSettingsPane::commitFallbackFolderName);
    m_fallbackRow = SettingsForm::labelledRow(tr("Subfolder when the list is empty"), m_fallback);
    save.rows->addWidget(m_fallbackRow);

    // 4. <Plural> Folder
    auto matters = form->addSection({});
    m_headers[4] = matters.header;
    m_footers[4] = matters.footer;
    auto *mattersRow = new QWidget;
    auto *mattersLayout = new QHBoxLayout(mattersRow);
    mattersLayout->setContentsMargins(0, 0, 0, 0);
    mattersLayout->setSpacing(12);
    m_mattersStatus = new StatusLabel;
    m_mattersPath = SettingsForm::caption({});
    m_mattersPath->setWordWrap(false);
    // With the Ignored policy the label's own width doesn't count in the layout, so a long path
    // can't push the pane wider.
    m_mattersPath->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_mattersColumn = column({m_mattersStatus, m_mattersPath});
    mattersLayout->addWidget(m_mattersColumn, 1);
    m_mattersNotSet = new QLabel(tr("Not set"));
    m_mattersNotSet->setForegroundRole(QPalette::PlaceholderText);
    mattersLayout->addWidget(m_mattersNotSet, 1);
    m_mattersButton = new QPushButton;
    connect(m_mattersButton, &QPushButton::clicked, this, &FilingSettingsPane::chooseMattersFolder);
    mattersLayout->addWidget(m_mattersButton);
    matters.rows->addWidget(mattersRow);

    // 5. File Manager
    auto fileManager = form->addSection(tr("File Manager"));
    auto *actionsRow = new QWidget;
    auto *actionsLayout = new QHBoxLayout(actionsRow);
    actionsLayout->setContentsMargins(0, 0, 0, 0);
    m_actionsStatus = new StatusLabel;
    m_actionsDescription = SettingsForm::caption({});
    QWidget *actionsColumn = column({new QLabel(tr("File manager actions")), m_actionsStatus, m_actionsDescription});
    actionsLayout->addWidget(actionsColumn, 1);
    m_turnOn = new QPushButton(tr("Turn On…"));
    m_turnOn->setAccessibleDescription(tr("Adds Quillane's actions to the file managers"));
    connect(m_turnOn, &QPushButton::clicked, this, &FilingSettingsPane::turnOnFileManagerActions);
    actionsLayout->addWidget(m_turnOn, 0, Qt::AlignTop);
    fileManager.rows->addWidget(actionsRow);

    m_folderAccessStatus = new StatusLabel;
    QWidget *accessColumn = column(
        {new QLabel(tr("File manager folder")), m_folderAccessStatus,
         SettingsForm::caption(tr("Lets the keyboard shortcut and tray menu file into the file-manager folder you're "
                                  "working in. Without it, Quillane asks you to choose a folder."))});
    fileManager.rows->addWidget(accessColumn);

    m_newFile = new QCheckBox(tr("Show “New File” in the file manager's right-click menu"));
    fileManager.rows->addWidget(SettingsForm::toggleRow(
        m_newFile, tr("Creates an empty text, Markdown or RTF file and selects it so you can rename it.")));
    connect(m_newFile, &QCheckBox::toggled, this, [this](bool on) { m_settings.setEnableNewFileMenu(on); });
    // refresh() pairs the boxes with NewFileType::allCases() by index, so they must be appended in
    // that order and none left out.
    for (const NewFileType &type : NewFileType::allCases()) {
        auto *box = new QCheckBox(fileTypeLabel(type));
        box->setContentsMargins(12, 0, 0, 0);
        box->setStyleSheet(QStringLiteral("QCheckBox { margin-left: 12px; }"));
        // type is captured by value, since the loop's reference is gone by the time a box is
        // clicked. toggleFileType() flips the stored state rather than setting it, so it is called
        // only when the box and the settings disagree; otherwise a box switched on for a type
        // already enabled would disable it.
        connect(box, &QCheckBox::toggled, this, [this, type](bool on) {
            if (on != m_settings.enabledFileTypes().contains(type))
                m_settings.toggleFileType(type);
        });
        fileManager.rows->addWidget(box);
        m_fileTypes.append(box);
    }

    // Any changed setting redraws the whole pane, whoever changed it.
    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        // The actions carry the New File commands: keep the installed ones in step.
        if ((key == AppSettings::Key::enableNewFileMenu || key == AppSettings::Key::enabledFileTypes)
            && m_actionsInstalled) {
            // A failure here is only logged, without an alert, and the redraw below still happens.
            // The alert belongs to turnOnFileManagerActions(), where the user asked for the
            // install.
            if (const auto installed = m_services.fileManager->installActions(); !installed)
                qCWarning(lcFiling) << "Couldn't update the file-manager actions:" << installed.error();
        }
        refresh();
    });
    // Fills the texts left blank above, so the form is complete before the pane first appears.
    refresh();
}

FilingSettingsPane::~FilingSettingsPane() = default;

// Lower case, for use in the middle of a sentence.
QString FilingSettingsPane::term() const
{
    return FolderTerm::singular(m_settings.industryProfile().parsingPattern.patternType).toLower();
}

// Keeps the case FolderTerm gives, for headings and titles; callers lower it themselves inside a
// sentence.
QString FilingSettingsPane::pluralTerm() const
{
    return FolderTerm::plural(m_settings.industryProfile().parsingPattern.patternType);
}

// Cuts the text at commas, trims each piece and silently drops empty and unusable ones: “ Notes,,
// Letters” gives “Notes” and “Letters”. The order is kept because the first subfolder that exists
// is the one used. Repeated names stay in the list.
QStringList FilingSettingsPane::parseSubfolderNames(const QString &text)
{
    QStringList names;
    for (const QString &piece : text.split(u',')) {
        const QString name = SettingsForm::trimSpacesAndTabs(piece);
        if (!name.isEmpty() && MatterContextResolver::isUsableSubfolderName(name))
            names.append(name);
    }
    return names;
}

// Takes out the characters “/”, “:” and NUL and joins what is left, so “A/B:C” becomes “ABC”.
// Spaces stay, because this runs on every keystroke.
QString FilingSettingsPane::filterFallbackName(const QString &typed)
{
    QString out = typed;
    out.remove(u'/');
    out.remove(u':');
    out.remove(QChar(u'\0'));
    return out;
}

// Filters before trimming, so that spaces uncovered by a removed character go too: “/ Letters”
// becomes “ Letters” and then “Letters”. A name that ends up empty or unusable is replaced by
// “Correspondence”, so the result is never blank.
QString FilingSettingsPane::committedFallbackName(const QString &stored)
{
    const QString trimmed = SettingsForm::trimSpacesAndTabs(filterFallbackName(stored));
    if (trimmed.isEmpty() || !MatterContextResolver::isUsableSubfolderName(trimmed))
        return QStringLiteral("Correspondence");
    return trimmed;
}

QPair<QString, int> FilingSettingsPane::mattersFolderState(const std::optional<MattersFolderStatus> &status)
{
    using K = StatusLabel::Kind;
    // No value means that the check of this folder hasn't answered yet. The kind is handed over as
    // an int, which refresh() casts back to StatusLabel::Kind.
    if (!status)
        return {tr("Checking…"), int(K::neutral)};
    switch (*status) {
    case MattersFolderStatus::notSet:
        return {tr("Ready"), int(K::warning)};
    case MattersFolderStatus::available:
        return {tr("Ready"), int(K::ok)};
    case MattersFolderStatus::missing:
        return {tr("Not found"), int(K::warning)};
    case MattersFolderStatus::unreachable:
        return {tr("Can't be reached"), int(K::warning)};
    case MattersFolderStatus::readOnly:
        return {tr("Read-only"), int(K::warning)};
    }
    return {};
}

QString FilingSettingsPane::profileSwitchMessage(const IndustryProfile &profile)
{
    return tr("Switching to %1 replaces your folder detection, save location and subfolder settings with the "
              "profile's defaults.")
        .arg(profile.name);
}

// A switch takes one of three ways: the active profile changes nothing, a profile with untouched
// defaults is replaced at once, and one with changed settings is replaced only after the user
// agrees.
void FilingSettingsPane::selectProfile(const IndustryProfile &profile)
{
    // The refresh puts the picker back on the active profile in case it shows something else.
    if (profile == m_settings.industryProfile()) {
        refresh();
        return;
    }
    // The settings still equal the active profile's defaults, so the switch would overwrite
    // nothing the user has set.
    if (m_settings.profileDefaultsMatch(m_settings.industryProfile())) {
        applyProfile(profile);
        return;
    }
    // The choice is kept here while the alert is open, because open() returns at once and the
    // answer comes later through finished.
    m_pendingProfile = profile;
    refresh(); // the picker keeps showing the active profile
    m_alert = SettingsForm::alert(this, QMessageBox::Question, tr("Switch Industry Profile?"),
                                  profileSwitchMessage(profile));
    QPushButton *switchButton = m_alert->addButton(tr("Switch"), QMessageBox::AcceptRole);
    m_alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    m_alert->setDefaultButton(switchButton);
    // Only a click on Switch applies the profile; closing the alert any other way counts as
    // Cancel. The QPointer turns null if the alert is destroyed, and that is treated as Cancel as
    // well.
    connect(m_alert, &QMessageBox::finished, this, [this, alert = QPointer<QMessageBox>(m_alert), switchButton] {
        if (alert && alert->clickedButton() == switchButton)
            confirmProfileSwitch();
        else
            cancelProfileSwitch();
        m_alert = nullptr;
    });
    m_alert->open();
}

// The profile brings its own subfolder names, and refresh() doesn't write that field, so it has to
// be filled separately or it would go on showing the former names.
void FilingSettingsPane::applyProfile(const IndustryProfile &profile)
{
    m_settings.applyIndustryProfile(profile);
    fillSubfolderText();
    refresh();
}

// applyProfile() gets a reference into m_pendingProfile, so the reset must come after it;
// resetting first would destroy the profile while it is still needed.
void FilingSettingsPane::confirmProfileSwitch()
{
    if (m_pendingProfile)
        applyProfile(*m_pendingProfile);
    m_pendingProfile.reset();
    refresh();
}

// Nothing was written to the settings while the alert was open, so dropping the pending profile is
// all there is to undo.
void FilingSettingsPane::cancelProfileSwitch()
{
    m_pendingProfile.reset();
    refresh();
}

void FilingSettingsPane::fillSubfolderText()
{
    m_subfolders->setText(m_settings.subfolderNames().join(QStringLiteral(", ")));
}

// Typing “Notes, ” stores just “Notes”. Rewriting the field at that point would delete the comma
// and make a second name impossible to type, so reformat is false until editing finishes. Then the
// text is rebuilt from the stored names, and dropped pieces disappear from view.
void FilingSettingsPane::commitSubfolderNames(bool reformat)
{
    const QStringList names = parseSubfolderNames(m_subfolders->text());
    // Typing a comma or a space often leaves the list the same; the comparison spares a needless
    // write to the settings.
    if (names != m_settings.subfolderNames())
        m_settings.setSubfolderNames(names);
    if (reformat)
        fillSubfolderText();
}

// Starts from the stored name, not the field, since each edit has already been stored. The field
// then shows the result, for example “Correspondence” after it was cleared.
void FilingSettingsPane::commitFallbackFolderName()
{
    m_settings.setCorrespondenceFolderName(committedFallbackName(m_settings.correspondenceFolderName()));
    m_fallback->setText(m_settings.correspondenceFolderName());
}

// Does nothing when no folder chooser is supplied or the user cancels: the folder set before and
// its status stay.
void FilingSettingsPane::chooseMattersFolder()
{
    if (!m_services.chooser.chooseFolder)
        return;
    SettingsFileChooser::FolderRequest request;
    request.title = tr("Choose %1 Folder").arg(pluralTerm());
    request.message = tr("Choose the top-level folder that holds your %1 folders").arg(pluralTerm().toLower());
    request.prompt = tr("Choose");
    request.startFolder = m_settings.grantedMattersFolderPath();
    const auto chosen = m_services.chooser.chooseFolder(window(), request);
    if (!chosen)
        return;
    // Removes “..”, doubled and trailing slashes, so “/work/old/../files/” is stored as
    // “/work/files”. Paths are later compared as plain strings, so one folder should have one
    // spelling.
    const QString path = QDir::cleanPath(*chosen);
    if (m_services.bookmarks)
        m_services.bookmarks->saveMattersRoot(QUrl::fromLocalFile(path));
    m_settings.setGrantedMattersFolderPath(path);
    // The redraw caused by the setting still shows the former folder, because refresh() reads
    // m_grantedFolderPath. This call takes over the new path and starts its check.
    refreshMattersFolderStatus();
}

// Shows the current folder at once and checks it on another thread. Three things can follow: an
// answer in time sets the status, none within mattersFolderAnswerMs shows the folder as
// unreachable, and a later answer still replaces that as long as the same folder is set.
void FilingSettingsPane::refreshMattersFolderStatus()
{
    if (m_settings.grantedMattersFolderPath() != m_grantedFolderPath)
        m_mattersFolderStatus.reset(); // "Checking…" until this folder's answer
    m_grantedFolderPath = m_settings.grantedMattersFolderPath();
    refresh();
    const QString path = m_grantedFolderPath;
    // A mount that doesn't answer keeps its check's thread until it does: a second check of the
    // same folder would only keep another. That thread is one of its own, which the quit doesn't
    // wait for as it waits for the shared pool's.
    if (m_checkingPath == path)
        return;
    m_checkingPath = path;
    // The timeout changes only what is shown. m_checkingPath stays set, so the folder counts as
    // still being checked until the check itself answers. If the folder has changed or the check
    // is done, the timeout does nothing.
    m_mattersFolderWait = m_services.timers->singleShot(mattersFolderAnswerMs, [this, path] {
        if (m_checkingPath != path || m_settings.grantedMattersFolderPath() != path)
            return;
        m_mattersFolderStatus = MattersFolderStatus::unreachable;
        refresh();
    });
    // The function is copied so that the worker uses only its own copies of it and the path, and
    // never touches the pane, which may be gone before the check returns. When none is supplied,
    // MattersFolderStatus::check is used.
    auto check = m_services.checkMattersFolder;
    // The pane asks once per folder already: its look shares no key. One that gets no thread is
    // the folder not answering.
    runOnOwnThread(
        {}, [path, check] { return check ? check(path) : MattersFolderStatus::check(path); }, this,
        [this, path](const MattersFolderStatus &status) {
            // If folder B was chosen while A was being checked, m_checkingPath is B when A
            // answers. A must then leave B's marker and timeout alone.
            if (m_checkingPath == path) {
                m_checkingPath.reset();
                m_mattersFolderWait.reset();
            }
            // A folder chosen since owns the status; this answer is about another one.
            if (m_settings.grantedMattersFolderPath() != path)
                return;
            m_mattersFolderStatus = status;
            refresh();
        },
        MattersFolderStatus(MattersFolderStatus::unreachable));
}

// Asks two separate questions whose answers may come at different times, so each has its own
// counter. The counter is raised before asking, and the answer must carry the latest number: if
// question 4 answers after 5 was asked, it is dropped and can't overwrite newer news.
void FilingSettingsPane::refreshFileManagerStatus()
{
    const quint64 actionsQuestion = ++m_actionsQuestion;
    m_services.fileManager->checkActionsInstalled(this, [this, actionsQuestion](bool installed) {
        if (actionsQuestion != m_actionsQuestion)
            return; // an older question answering late
        m_actionsInstalled = installed;
        refresh();
    });
    const quint64 folderQuestion = ++m_folderQuestion;
    m_services.fileManager->checkFolderAccess(this, [this, folderQuestion](FinderAutomationStatus status) {
        if (folderQuestion != m_folderQuestion)
            return;
        m_folderAccess = status;
        refresh();
    });
}

// Installs the actions and, on failure, shows the reason in an alert.
void FilingSettingsPane::turnOnFileManagerActions()
{
    if (const auto installed = m_services.fileManager->installActions(); !installed) {
        qCWarning(lcFiling) << "Couldn't install the file-manager actions:" << installed.error();
        auto *alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Couldn't Turn On the File Manager Actions"),
                                          installed.error());
        alert->addButton(tr("OK"), QMessageBox::AcceptRole);
        alert->open();
    }
    // Asked again after success and failure alike: the row shows what the check finds, not what
    // the install returned.
    refreshFileManagerStatus();
}

// Fills the subfolder field, which refresh() doesn't do, and asks everything once without waiting
// for the first poll. The file-manager questions are then repeated every 2000 ms, so a change made
// outside the pane shows up. An existing timer is kept, so appearing twice in a row doesn't start
// a second poll.
void FilingSettingsPane::paneAppeared()
{
    fillSubfolderText();
    refreshFileManagerStatus();
    refreshMattersFolderStatus();
    // The matters folder is checked only here and after a choice: a folder that goes away while
    // the pane is open keeps its status until the pane is shown again.
    if (!m_timer)
        m_timer = std::make_unique<PollTimer>(*m_services.timers, 2000, [this] { refreshFileManagerStatus(); });
}

// Ends the poll only. A question already asked can still answer and update the hidden pane.
void FilingSettingsPane::paneDisappeared()
{
    m_timer.reset();
}

// Writes from the settings and the held answers to the widgets, never back. Check boxes emit
// toggled when set by code too, so the blockers keep a redraw from running the handlers and
// writing settings. The line edits need none, as their handlers listen to textEdited, which
// setText() doesn't emit.
void FilingSettingsPane::refresh()
{
    const IndustryProfile profile = m_settings.industryProfile();
    const bool simple = profile.parsingPattern.patternType == ParsingPattern::PatternType::simple;
    const QString t = term();
    const QString plural = pluralTerm();
    // Refers into the local copy of the profile above, so it is valid only within this method.
    const PDFLabelMappings &labels = profile.labelMappings;

    {
        const QSignalBlocker block(m_profile);
        // A profile that isn't among the built-in ones gives index -1, which leaves the picker
        // with nothing selected.
        m_profile->setCurrentIndex(int(IndustryProfile::builtIns().indexOf(profile)));
    }
    m_example->setText(profile.parsingPattern.exampleInput);
    m_exampleRow->setVisible(!simple);
    SettingsForm::setCaptionText(
        m_footers[1],
        simple ? tr("Simple doesn't read folder names: notes are saved in the folder you choose.")
               : tr("Sets the labels in your notes (%1, %2) and the folder-name pattern “%3”.")
                     .arg(labels.referenceNumberLabel, labels.primaryNameLabel, profile.parsingPattern.description));

    m_headers[2]->setText(tr("%1 Folders").arg(FolderTerm::singular(profile.parsingPattern.patternType)));
    // The simple pattern reads nothing from folder names, so the rows about recognising them are
    // hidden. The folder test below them stays.
    m_recognitionRows->setVisible(!simple);
    m_detectionLabel->setText(tr("Recognise a %1 folder by").arg(t));
    m_detection->setAccessibleName(m_detectionLabel->text());
    m_detection->setAccessibleDescription(tr("How Quillane decides which folder is the %1").arg(t));
    {
        const QSignalBlocker block(m_detection);
        m_detection->setCurrentIndex(int(FolderDetectionMethod::Value(m_settings.folderDetectionMethod())));
    }
    m_explanation->setText(m_settings.folderDetectionMethod().explanation(profile));
    {
        const QSignalBlocker block(m_parsing);
        m_parsing->setChecked(m_settings.enableMatterParsing());
    }
    m_parsingDescription->setText(tr("Fills in the %1 and %2 from the folder's name. When off, notes are named after "
                                     "the folder.")
                                      .arg(labels.referenceNumberLabel, labels.primaryNameLabel));
    m_parsing->setAccessibleDescription(m_parsingDescription->text());

    const bool searching = m_settings.subfolderMode() == SubfolderMode::searchSubfolders;
    m_mode->setItemText(1, tr("Save directly in the %1 folder").arg(t));
    m_mode->setAccessibleName(tr("Where notes go"));
    m_mode->setAccessibleDescription(tr("Where in the %1 folder notes are saved").arg(t));
    {
        const QSignalBlocker block(m_mode);
        m_mode->setCurrentIndex(searching ? 0 : 1);
    }
    m_subfolderRow->setVisible(searching);
    // The single fallback name matters only when searching with an empty list, so this row appears
    // as soon as the last listed name is deleted.
    m_fallbackRow->setVisible(searching && m_settings.subfolderNames().isEmpty());
    // A focused field that already shows the stored name is left alone; setting the same text
    // again would throw the cursor to the end while the user types.
    if (!m_fallback->hasFocus() || m_fallback->text() != m_settings.correspondenceFolderName())
        m_fallback->setText(m_settings.correspondenceFolderName());
    SettingsForm::setCaptionText(
        m_footers[3],
        searching
            ? tr("Separate names with commas. The first subfolder that exists is used; if none does, the note goes "
                 "in the %1 folder.")
                  .arg(t)
            : tr("Notes go straight into the %1 folder.").arg(t));

    m_headers[4]->setText(tr("%1 Folder").arg(plural));
    // Uses the path the pane last took over, not the setting, so that the path shown and the
    // status beside it belong to the same folder.
    const bool hasFolder = !m_grantedFolderPath.isEmpty();
    m_mattersColumn->setVisible(hasFolder);
    m_mattersNotSet->setVisible(!hasFolder);
    const auto state = mattersFolderState(m_mattersFolderStatus);
    SettingsForm::setStatus(m_mattersStatus, state.first, StatusLabel::Kind(state.second));
    // One line, cut in the middle so both the top folder and the last one stay readable.
    m_mattersPath->setText(m_mattersPath->fontMetrics().elidedText(m_grantedFolderPath, Qt::ElideMiddle, 300));
    // The label is cut to 300 pixels, so the tooltip and the accessible name carry the full path.
    m_mattersPath->setToolTip(m_grantedFolderPath);
    m_mattersColumn->setAccessibleName(state.first + QStringLiteral(", ") + m_grantedFolderPath);
    m_mattersButton->setText(hasFolder ? tr("Change…") : tr("Choose Folder…"));
    m_mattersButton->setAccessibleName(
        (hasFolder ? tr("Change %1 folder") : tr("Choose %1 folder")).arg(plural.toLower()));
    SettingsForm::setCaptionText(m_footers[4],
                                 tr("Your top-level %1 folder: where the folder picker starts and what %2 search looks "
                                    "through. Links from other apps (quillane://) are only accepted for folders inside "
                                    "it.")
                                     .arg(plural.toLower(), t));

    SettingsForm::setStatus(m_actionsStatus, m_actionsInstalled ? tr("On") : tr("Off"),
                            m_actionsInstalled ? StatusLabel::Kind::ok : StatusLabel::Kind::neutral);
    m_actionsDescription->setText(m_actionsInstalled
                                      ? tr("New File Note is in the file manager's right-click menu.")
                                      : tr("Turn on Quillane's file-manager actions to add New File Note to the file "
                                           "manager's right-click menu."));
    m_turnOn->setVisible(!m_actionsInstalled);
    switch (m_folderAccess) {
    case FinderAutomationStatus::granted:
        SettingsForm::setStatus(m_folderAccessStatus, tr("Allowed"), StatusLabel::Kind::ok);
        break;
    case FinderAutomationStatus::notDetermined:
        SettingsForm::setStatus(m_folderAccessStatus, tr("Not asked yet"), StatusLabel::Kind::neutral);
        break;
    case FinderAutomationStatus::unavailable:
        SettingsForm::setStatus(m_folderAccessStatus,
                                tr("Can't check — the file manager doesn't say which folder it shows"),
                                StatusLabel::Kind::neutral);
        break;
    }
    {
        const QSignalBlocker block(m_newFile);
        m_newFile->setChecked(m_settings.enableNewFileMenu());
    }
    const QSet<NewFileType> enabled = m_settings.enabledFileTypes();
    for (int i = 0; i < m_fileTypes.size(); ++i) {
        const QSignalBlocker block(m_fileTypes[i]);
        // The boxes are kept up to date even while the New File menu is off and they are hidden,
        // so they are right when it is turned on.
        m_fileTypes[i]->setChecked(enabled.contains(NewFileType::allCases().at(i)));
        m_fileTypes[i]->setVisible(m_settings.enableNewFileMenu());
    }
}

} // namespace quillane
