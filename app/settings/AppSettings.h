#pragma once

#include "app/settings/FilingChoices.h"
#include "app/settings/IndustryProfile.h"
#include "app/settings/SettingsEffects.h"
#include "app/settings/Snippet.h"

#include "Vellumcraft/AIComputePolicy.h"
#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/NewFileType.h"
#include "Vellumcraft/NoteType.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <memory>
#include <optional>

namespace quillane {

class PreferenceStore;

// The one settings object of the application. Every preference is a property loaded from the
// application's preference store when the object is made and written back under its own key the
// moment it changes; three of them are mirrored into the app group for the file-manager helper.
//
// Main thread only (asserted in debug builds). Work on other threads takes a copy made here: a
// DocumentSettingsSnapshot for a save, a MatterContextResolver::Configuration for a resolution.
// Each property has a change signal, emitted after the new value is stored and its key written,
// and only when the value actually changed.
class AppSettings : public QObject
{
    Q_OBJECT

public:
    // Made on first use over the application's domain and the app group (absent when the group's
    // folder cannot be made); lives until the application ends.
    static AppSettings &shared();

    // Registers the fallbacks, loads every setting (running the stored-data migrations) and
    // mirrors the shared settings into the app group. The stores must outlive the object.
    AppSettings(PreferenceStore &defaults, PreferenceStore *sharedDefaults, QObject *parent = nullptr);
    ~AppSettings() override;

    PreferenceStore &defaults() const { return m_defaults; }
    PreferenceStore *sharedDefaults() const { return m_sharedDefaults; }

    // The shell hands these in once it exists; until then the two effects do nothing.
    void setActivationPolicyController(ActivationPolicyControlling *controller) { m_activationPolicy = controller; }
    void setSearchIndexMaintainer(SearchIndexMaintaining *maintainer) { m_searchIndex = maintainer; }

    // --- Settings ---------------------------------------------------------------------------------
    std::optional<QByteArray> logoImageData() const;
    void setLogoImageData(const std::optional<QByteArray> &value);
    QString firmName() const;
    void setFirmName(const QString &value);
    double logoMaxHeight() const;
    void setLogoMaxHeight(double value);
    QString letterheadDetail() const;
    void setLetterheadDetail(const QString &value);
    QString authorName() const;
    void setAuthorName(const QString &value);
    NoteType defaultNoteType() const;
    void setDefaultNoteType(const NoteType &value);
    QList<NoteType> customNoteTypes() const;
    void setCustomNoteTypes(const QList<NoteType> &value);
    QString correspondenceFolderName() const;
    void setCorrespondenceFolderName(const QString &value);
    bool enableMatterParsing() const;
    void setEnableMatterParsing(bool value);
    QString keyboardShortcutKey() const;
    void setKeyboardShortcutKey(const QString &value);
    // Bit mask: 1 Control, 2 Option (Alt), 4 Shift, 8 Command (Super).
    int keyboardShortcutModifiers() const;
    void setKeyboardShortcutModifiers(int value);
    bool globalShortcutEnabled() const;
    void setGlobalShortcutEnabled(bool value);
    bool hasCompletedOnboarding() const;
    void setHasCompletedOnboarding(bool value);
    QString grantedMattersFolderPath() const;
    void setGrantedMattersFolderPath(const QString &value);
    bool showDockIcon() const;
    void setShowDockIcon(bool value);
    IndustryProfile industryProfile() const;
    void setIndustryProfile(const IndustryProfile &value);
    FolderDetectionMethod folderDetectionMethod() const;
    void setFolderDetectionMethod(FolderDetectionMethod value);
    SubfolderMode subfolderMode() const;
    void setSubfolderMode(SubfolderMode value);
    QStringList subfolderNames() const;
    void setSubfolderNames(const QStringList &value);
    QSet<QUuid> hiddenNoteTypeIDs() const;
    void setHiddenNoteTypeIDs(const QSet<QUuid> &value);
    bool noteTypesCustomised() const;
    void setNoteTypesCustomised(bool value);
    OutputFormat outputFormat() const;
    void setOutputFormat(OutputFormat value);
    bool enableNewFileMenu() const;
    void setEnableNewFileMenu(bool value);
    QSet<NewFileType> enabledFileTypes() const;
    void setEnabledFileTypes(const QSet<NewFileType> &value);
    LayoutConstants::PageSize pageSize() const;
    void setPageSize(LayoutConstants::PageSize value);
    LayoutConstants::PageMargins pageMargins() const;
    void setPageMargins(LayoutConstants::PageMargins value);
    LayoutConstants::DateFormatStyle dateFormatStyle() const;
    void setDateFormatStyle(LayoutConstants::DateFormatStyle value);
    LayoutConstants::TimeFormat timeFormat() const;
    void setTimeFormat(LayoutConstants::TimeFormat value);
    std::optional<QString> attendeesLabelOverride() const;
    void setAttendeesLabelOverride(const std::optional<QString> &value);
    std::optional<QString> callWithLabelOverride() const;
    void setCallWithLabelOverride(const std::optional<QString> &value);
    QList<Snippet> snippets() const;
    void setSnippets(const QList<Snippet> &value);
    int billingUnitMinutes() const;
    void setBillingUnitMinutes(int value);
    QMap<QUuid, QString> noteTemplates() const;
    void setNoteTemplates(const QMap<QUuid, QString> &value);
    bool spotlightIndexingEnabled() const;
    void setSpotlightIndexingEnabled(bool value);
    bool aiEnabled() const;
    void setAiEnabled(bool value);
    AIComputePolicy aiComputePolicy() const;
    void setAiComputePolicy(AIComputePolicy value);
    bool autoFillDescription() const;
    void setAutoFillDescription(bool value);
    bool tidyAfterDictation() const;
    void setTidyAfterDictation(bool value);

    // --- App-group mirrors ------------------------------------------------------------------------
    // Writes the matters folder's path into the app group, or removes it there when empty.
    void mirrorGrantedMattersFolderPath();
    // Writes enableNewFileMenu and enabledFileTypes into the app group.
    void mirrorNewFileMenuSettings();

    // --- Note types, templates, snippets and file kinds -------------------------------------------
    // The profile's default types in its order, then every other built-in in id order.
    QList<NoteType> orderedBuiltInNoteTypes() const;
    // orderedBuiltInNoteTypes() without the hidden ones.
    QList<NoteType> visibleBuiltInNoteTypes() const;
    // Unless the user customised the types: hides what the profile does not list, and moves a
    // default that became hidden to the first selectable type.
    void applyProfileNoteTypes();
    // False when a built-in or custom type already has the name (ignoring case).
    bool addCustomNoteType(const QString &name);
    void deleteCustomNoteType(const QUuid &id);
    // A list view's drag-and-drop move: `destination` counts positions before the move.
    void moveCustomNoteTypes(const QSet<int> &sourcePositions, int destination);
    // False (and nothing changes) when the type is the last selectable one.
    bool hideNoteType(const QUuid &id);
    void unhideNoteType(const QUuid &id);
    // The type a saved note was written with: by id among the built-ins and custom types, else by
    // exact name. Takes a RecentNote (or anything with noteTypeID and noteTypeName).
    template <typename RecentNoteLike>
    std::optional<NoteType> noteTypeForRecentNote(const RecentNoteLike &note) const
    {
        return noteTypeFor(note.noteTypeID, note.noteTypeName);
    }
    std::optional<NoteType> noteTypeFor(const std::optional<QUuid> &noteTypeID, const QString &noteTypeName) const;
    // The template of a note type, exactly as stored, when it is not blank.
    std::optional<QString> noteTemplate(const QUuid &noteTypeID) const;
    // Stores the text untrimmed, or removes the template when the text is blank.
    void setTemplate(const QString &text, const QUuid &noteTypeID);
    void toggleFileType(NewFileType kind);

    // --- Document and display settings ------------------------------------------------------------
    QString attendeesLabel() const;
    QString callWithLabel() const;
    QString label(PDFField field) const;
    DocumentSettingsSnapshot documentSettingsSnapshot() const;
    // The global shortcut as symbols and the upper-case key, e.g. "⌃⌥⌘N".
    QString shortcutDisplayString() const;

    // --- Industry profiles --------------------------------------------------------------------------
    // Makes the profile active and resets the filing settings and note types to its defaults.
    void applyIndustryProfile(const IndustryProfile &profile);
    // Whether the filing settings still equal the profile's defaults.
    bool profileDefaultsMatch(const IndustryProfile &profile) const;

    // The profile's filing defaults, by pattern type.
    static FolderDetectionMethod defaultFolderDetectionMethod(ParsingPattern::PatternType pattern);
    static SubfolderMode defaultSubfolderMode(ParsingPattern::PatternType pattern);
    static QStringList defaultSubfolderNames(ParsingPattern::PatternType pattern);

signals:
    void logoImageDataChanged();
    void firmNameChanged();
    void logoMaxHeightChanged();
    void letterheadDetailChanged();
    void authorNameChanged();
    void defaultNoteTypeChanged();
    void customNoteTypesChanged();
    void correspondenceFolderNameChanged();
    void enableMatterParsingChanged();
    void keyboardShortcutKeyChanged();
    void keyboardShortcutModifiersChanged();
    void globalShortcutEnabledChanged();
    void hasCompletedOnboardingChanged();
    void grantedMattersFolderPathChanged();
    void showDockIconChanged();
    void industryProfileChanged();
    void folderDetectionMethodChanged();
    void subfolderModeChanged();
    void subfolderNamesChanged();
    void hiddenNoteTypeIDsChanged();
    void noteTypesCustomisedChanged();
    void outputFormatChanged();
    void enableNewFileMenuChanged();
    void enabledFileTypesChanged();
    void pageSizeChanged();
    void pageMarginsChanged();
    void dateFormatStyleChanged();
    void timeFormatChanged();
    void attendeesLabelOverrideChanged();
    void callWithLabelOverrideChanged();
    void snippetsChanged();
    void billingUnitMinutesChanged();
    void noteTemplatesChanged();
    void spotlightIndexingEnabledChanged();
    void aiEnabledChanged();
    void aiComputePolicyChanged();
    void autoFillDescriptionChanged();
    void tidyAfterDictationChanged();

private:
    struct Values;

    void assertMainThread() const;
    // Writes the value's compact JSON text as data under the key.
    void saveJSON(const QJsonValue &value, const QString &key);
    void loadAll();

    PreferenceStore &m_defaults;
    PreferenceStore *m_sharedDefaults;
    ActivationPolicyControlling *m_activationPolicy = nullptr;
    SearchIndexMaintaining *m_searchIndex = nullptr;
    std::unique_ptr<Values> m_v;
};

} // namespace quillane
