#pragma once

#include "app/settings/FilingChoices.h"
#include "app/settings/IndustryProfile.h"
#include "app/settings/NoteTemplates.h"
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

// Every setting of the application, one row each, in load order (a row may read rows above it):
//
//   X(type, getter, Setter, "stored key", stored form, fallback, app-group mirror, change effect)
//
// From its row a setting gets its AppSettings::Key, a Q_PROPERTY with a NOTIFY signal
// `<getter>Changed`, its getter and setter, its load and write, and registration of its
// fallback. Adding a setting is adding a row (a type with a comma needs an alias first), e.g.
//   X(int, notePanelUserWidth, setNotePanelUserWidth, "notePanelUserWidth", Whole, 0, none, none)
//
// Stored forms (AppSettings.cpp, namespace `form`): Text, Flag, Real, Whole, Optional (absent when
// the key is missing), Case (a StoredEnum by name), Json (a JSON document as data, through its
// JsonCodec), and the few with a migration of their own. The fallback is what a missing or damaged
// value reads as, and the value before loading. Mirrors copy the value into the app group for the
// file-manager helper; effects act on the running application after a write.
// One row per setting, aligned as a table; the formatter would fold it.
// clang-format off
#define QUILLANE_APP_SETTINGS(X)                                                                                                   \
    X(std::optional<QByteArray>, logoImageData, setLogoImageData, "logoImageData", Optional, std::nullopt, none, none)             \
    X(QString, firmName, setFirmName, "firmName", Text, QString(), none, none)                                                     \
    X(double, logoMaxHeight, setLogoMaxHeight, "logoMaxHeight", Real, 30.0, none, none)                                            \
    X(QString, letterheadDetail, setLetterheadDetail, "letterheadDetail", Text, QString(), none, none)                             \
    X(QString, authorName, setAuthorName, "authorName", Text, QString(), none, none)                                               \
    X(QList<NoteType>, customNoteTypes, setCustomNoteTypes, "customNoteTypes", Json, QList<NoteType>(), none, none)                \
    X(NoteType, defaultNoteType, setDefaultNoteType, "defaultNoteTypeID", DefaultNoteTypeID, NoteType::fileNote(), none, none)     \
    X(QString, correspondenceFolderName, setCorrespondenceFolderName, "correspondenceFolderName", Text, kCorrespondence, none,     \
      none)                                                                                                                        \
    X(bool, enableMatterParsing, setEnableMatterParsing, "enableMatterParsing", Flag, true, none, none)                           \
    X(QString, keyboardShortcutKey, setKeyboardShortcutKey, "keyboardShortcutKey", Text, QStringLiteral("n"), none, none)         \
    /* Bit mask: 1 Ctrl, 2 Alt, 4 Shift, 8 Super. */                                                        \
    X(int, keyboardShortcutModifiers, setKeyboardShortcutModifiers, "keyboardShortcutModifiers", Whole, kShortcutModifiers, none, \
      none)                                                                                                                        \
    X(bool, globalShortcutEnabled, setGlobalShortcutEnabled, "globalShortcutEnabled", Flag, true, none, none)                     \
    X(bool, hasCompletedOnboarding, setHasCompletedOnboarding, "hasCompletedOnboarding", Flag, false, none, none)                 \
    X(QString, grantedMattersFolderPath, setGrantedMattersFolderPath, "grantedMattersFolderPath", Text, QString(), mattersFolder,  \
      none)                                                                                                                        \
    X(bool, showDockIcon, setShowDockIcon, "showDockIcon", Flag, false, none, taskbar)                                           \
    X(IndustryProfile, industryProfile, setIndustryProfile, "industryProfileID", Json, IndustryProfile::defaultProfile(), none,   \
      none)                                                                                                                        \
    X(FolderDetectionMethod, folderDetectionMethod, setFolderDetectionMethod, "folderDetectionMethod", Case,                       \
      FolderDetectionMethod::numericPrefix, none, none)                                                                            \
    X(SubfolderMode, subfolderMode, setSubfolderMode, "subfolderMode", Case, SubfolderMode::searchSubfolders, none, none)         \
    X(QStringList, subfolderNames, setSubfolderNames, "subfolderNames", Json, QStringList{kCorrespondence}, none, none)           \
    X(bool, noteTypesCustomised, setNoteTypesCustomised, "noteTypesCustomised", NoteTypesCustomised, false, none, none)           \
    X(QSet<QUuid>, hiddenNoteTypeIDs, setHiddenNoteTypeIDs, "hiddenNoteTypeIDs", HiddenNoteTypeIDs, QSet<QUuid>(), none, none)    \
    X(OutputFormat, outputFormat, setOutputFormat, "outputFormat", Case, OutputFormat::pdf, none, none)                           \
    X(bool, enableNewFileMenu, setEnableNewFileMenu, "enableNewFileMenu", NewFileMenuFlag, false, newFileMenu, none)              \
    X(QSet<NewFileType>, enabledFileTypes, setEnabledFileTypes, "enabledFileTypes", Json, allFileTypes(), newFileMenu, none)      \
    X(LayoutConstants::PageSize, pageSize, setPageSize, "pageSize", Case, localePageSize(), none, none)                           \
    X(LayoutConstants::PageMargins, pageMargins, setPageMargins, "pageMargins", Json, LayoutConstants::PageMargins::standard,     \
      none, none)                                                                                                                  \
    X(LayoutConstants::DateFormatStyle, dateFormatStyle, setDateFormatStyle, "dateFormatStyle", Case,                              \
      LayoutConstants::DateFormatStyle::long_, none, none)                                                                         \
    X(LayoutConstants::TimeFormat, timeFormat, setTimeFormat, "timeFormat", Case, LayoutConstants::TimeFormat::system, none,      \
      none)                                                                                                                        \
    X(std::optional<QString>, attendeesLabelOverride, setAttendeesLabelOverride, "attendeesLabelOverride", Optional,               \
      std::nullopt, none, none)                                                                                                    \
    X(std::optional<QString>, callWithLabelOverride, setCallWithLabelOverride, "callWithLabelOverride", Optional, std::nullopt,   \
      none, none)                                                                                                                  \
    X(QList<Snippet>, snippets, setSnippets, "snippets", Json, QList<Snippet>(), none, none)                                       \
    /* Any whole number the file holds: 0 or less rounds nothing; the billing rules cap a note. */                                \
    X(int, billingUnitMinutes, setBillingUnitMinutes, "billingUnitMinutes", Whole, 6, none, none)                                 \
    X(NoteTemplateMap, noteTemplates, setNoteTemplates, "noteTemplates", Json, NoteTemplateMap(), none, none)                     \
    X(bool, spotlightIndexingEnabled, setSpotlightIndexingEnabled, "spotlightIndexingEnabled", Flag, true, none, searchIndex)     \
    X(bool, aiEnabled, setAiEnabled, "aiEnabled", Flag, true, none, none)                                                         \
    X(AIComputePolicy, aiComputePolicy, setAiComputePolicy, "aiComputePolicy", Case, AIComputePolicy::preferOnDevice, none, none) \
    X(bool, autoFillDescription, setAutoFillDescription, "autoFillDescription", Flag, false, none, none)                          \
    X(bool, tidyAfterDictation, setTidyAfterDictation, "tidyAfterDictation", Flag, true, none, none)                              \
    /* The assistant's model server on this computer, its model, and an optional remote one. */                                  \
    X(QString, aiServerURL, setAiServerURL, "aiServerURL", Text, QStringLiteral("http://127.0.0.1:8080/v1"), none, none)          \
    X(QString, aiModel, setAiModel, "aiModel", Text, QString(), none, none)                                                       \
    X(QString, aiRemoteServerURL, setAiRemoteServerURL, "aiRemoteServerURL", Text, QString(), none, none)
// clang-format on

// The one settings object of the application. Every setting of the table above is loaded from the
// application's preference store when the object is made and written back under its own key the
// moment it is set; three of them are mirrored into the app group for the file-manager helper.
//
// Main thread only (asserted in debug builds). Work on other threads takes a copy made here: a
// DocumentSettingsSnapshot for a save, a MatterContextResolver::Configuration for a resolution.
// A setter stores the value, writes its key (also when the value is unchanged, so that a setting
// the user confirmed stays as chosen when a fallback changes), runs its mirror and effect, and
// then, only when the value changed, emits `<getter>Changed()` and `changed(key)`.
class AppSettings : public QObject
{
    Q_OBJECT
#define QUILLANE_SETTING_PROPERTY(Type, name, Setter, ...)                                                             \
    Q_PROPERTY(Type name READ name WRITE Setter NOTIFY name##Changed)
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_PROPERTY)
#undef QUILLANE_SETTING_PROPERTY

public:
    // One per row of the table, in its order.
    enum class Key {
#define QUILLANE_SETTING_KEY(Type, name, ...) name,
        QUILLANE_APP_SETTINGS(QUILLANE_SETTING_KEY)
#undef QUILLANE_SETTING_KEY
    };
    Q_ENUM(Key)

    // Made on first use over the application's domain and the app group (absent when the group's
    // folder cannot be made); lives until the application ends.
    static AppSettings &shared();

    // Registers the fallbacks, loads every setting (running the stored-data migrations) and
    // mirrors the shared settings into the app group. The stores must outlive the object.
    AppSettings(PreferenceStore &defaults, PreferenceStore *sharedDefaults, QObject *parent = nullptr);
    ~AppSettings() override;

    PreferenceStore &defaults() const
    {
        return m_defaults;
    }
    PreferenceStore *sharedDefaults() const
    {
        return m_sharedDefaults;
    }

    // The key a setting is stored under.
    static QString storedKey(Key key);

    // The shell hands these in once it exists; until then the two effects do nothing.
    void setTaskbarPresenceController(TaskbarPresenceControlling *controller)
    {
        m_taskbarPresence = controller;
    }
    void setSearchIndexMaintainer(SearchIndexMaintaining *maintainer)
    {
        m_searchIndex = maintainer;
    }

    // --- Settings: a getter and a setter per row ----------------------------------------------------
#define QUILLANE_SETTING_ACCESSORS(Type, name, Setter, ...)                                                            \
    Type name() const;                                                                                                 \
    void Setter(const Type &value);
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_ACCESSORS)
#undef QUILLANE_SETTING_ACCESSORS

    // --- App-group mirrors ------------------------------------------------------------------------
    // Writes the matters folder's path into the app group, or removes it there when empty.
    void mirrorGrantedMattersFolderPath();
    // Writes enableNewFileMenu and enabledFileTypes into the app group.
    void mirrorNewFileMenuSettings();

    // --- Note types, templates, snippets and file kinds -------------------------------------------
    // The rules themselves live in NoteTypeRules, NoteTemplates and ProfileDefaults; these apply
    // them to the stored settings.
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
#define QUILLANE_SETTING_SIGNAL(Type, name, ...) void name##Changed();
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_SIGNAL)
#undef QUILLANE_SETTING_SIGNAL
    // After any setting changed, following its own signal.
    void changed(AppSettings::Key key);

public:
    // The loaded values (opaque outside AppSettings.cpp).
    struct Values;

private:
    enum class Mirror { none, mattersFolder, newFileMenu };
    enum class Effect { none, taskbar, searchIndex };

    void assertMainThread() const;
    void loadAll();
    // Stores and writes a value through its form, then runs its mirror and effect; true when
    // the value changed.
    template <typename Form, typename T>
    bool commit(Key key, T &field, const T &value, Mirror mirror, Effect effect);
    void runEffect(Effect effect, bool changed);

    PreferenceStore &m_defaults;
    PreferenceStore *m_sharedDefaults;
    TaskbarPresenceControlling *m_taskbarPresence = nullptr;
    SearchIndexMaintaining *m_searchIndex = nullptr;
    std::unique_ptr<Values> m_v;
};

} // namespace quillane
