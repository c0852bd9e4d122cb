#include "app/settings/AppSettings.h"

#include "platform/core/AppGroupStore.h"
#include "platform/core/PreferenceFileStore.h"
#include "platform/core/PreferenceStore.h"

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/TextUtils.h"

#include <QCoreApplication>
#include <QLocale>
#include <QLoggingCategory>
#include <QThread>

#include <algorithm>
#include <cmath>
#include <limits>

Q_LOGGING_CATEGORY(lcAppSettings, "com.quillane.AppSettings")

namespace quillane {

namespace {

namespace key {
const QString logoImageData = QStringLiteral("logoImageData");
const QString firmName = QStringLiteral("firmName");
const QString logoMaxHeight = QStringLiteral("logoMaxHeight");
const QString letterheadDetail = QStringLiteral("letterheadDetail");
const QString authorName = QStringLiteral("authorName");
const QString defaultNoteTypeID = QStringLiteral("defaultNoteTypeID");
const QString legacyDefaultNoteType = QStringLiteral("defaultNoteType");
const QString customNoteTypes = QStringLiteral("customNoteTypes");
const QString correspondenceFolderName = QStringLiteral("correspondenceFolderName");
const QString enableMatterParsing = QStringLiteral("enableMatterParsing");
const QString keyboardShortcutKey = QStringLiteral("keyboardShortcutKey");
const QString keyboardShortcutModifiers = QStringLiteral("keyboardShortcutModifiers");
const QString globalShortcutEnabled = QStringLiteral("globalShortcutEnabled");
const QString hasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString grantedMattersFolderPath = QStringLiteral("grantedMattersFolderPath");
const QString showDockIcon = QStringLiteral("showDockIcon");
const QString industryProfileID = QStringLiteral("industryProfileID");
const QString folderDetectionMethod = QStringLiteral("folderDetectionMethod");
const QString subfolderMode = QStringLiteral("subfolderMode");
const QString subfolderNames = QStringLiteral("subfolderNames");
const QString hiddenNoteTypeIDs = QStringLiteral("hiddenNoteTypeIDs");
const QString hiddenNoteTypesIncludeAdditional = QStringLiteral("hiddenNoteTypesIncludeAdditional");
const QString noteTypesCustomised = QStringLiteral("noteTypesCustomised");
const QString outputFormat = QStringLiteral("outputFormat");
const QString enableNewFileMenu = QStringLiteral("enableNewFileMenu");
const QString enabledFileTypes = QStringLiteral("enabledFileTypes");
const QString pageSize = QStringLiteral("pageSize");
const QString pageMargins = QStringLiteral("pageMargins");
const QString dateFormatStyle = QStringLiteral("dateFormatStyle");
const QString timeFormat = QStringLiteral("timeFormat");
const QString attendeesLabelOverride = QStringLiteral("attendeesLabelOverride");
const QString callWithLabelOverride = QStringLiteral("callWithLabelOverride");
const QString snippets = QStringLiteral("snippets");
const QString billingUnitMinutes = QStringLiteral("billingUnitMinutes");
const QString noteTemplates = QStringLiteral("noteTemplates");
const QString spotlightIndexingEnabled = QStringLiteral("spotlightIndexingEnabled");
const QString aiEnabled = QStringLiteral("aiEnabled");
const QString aiComputePolicy = QStringLiteral("aiComputePolicy");
const QString autoFillDescription = QStringLiteral("autoFillDescription");
const QString tidyAfterDictation = QStringLiteral("tidyAfterDictation");
} // namespace key

const QString kCorrespondence = QStringLiteral("Correspondence");
constexpr double kLogoMaxHeight = 30.0;
constexpr int kShortcutModifiers = 11;  // Control, Option, Command
constexpr int kBillingUnitMinutes = 6;

// --- Reading stored values ------------------------------------------------------------------------

template <typename T>
std::optional<T> storedAs(const std::optional<PreferenceValue> &v)
{
    if (v && std::holds_alternative<T>(*v))
        return std::get<T>(*v);
    return std::nullopt;
}

// A whole number, stored as an integer (or a real without a fraction) that fits an int.
std::optional<int> wholeNumber(const std::optional<PreferenceValue> &v)
{
    if (!v)
        return std::nullopt;
    double d;
    if (const qint64 *i = std::get_if<qint64>(&*v))
        d = double(*i);
    else if (const double *r = std::get_if<double>(&*v))
        d = *r;
    else
        return std::nullopt;
    if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || std::trunc(d) != d)
        return std::nullopt;
    return int(d);
}

// The JSON document stored as data under the key, if any.
std::optional<QJsonValue> storedJSON(const PreferenceStore &store, const QString &k)
{
    const auto data = storedAs<QByteArray>(store.value(k));
    if (!data || data->isEmpty())
        return std::nullopt;
    auto parsed = json::parse(*data);
    if (!parsed)
        return std::nullopt;
    return parsed.value();
}

template <typename E>
std::optional<E> storedCase(const PreferenceStore &store, const QString &k)
{
    if (const auto s = storedAs<QString>(store.value(k)))
        return E::fromStoredValue(*s);
    return std::nullopt;
}

// A list read element by element: one damaged element is dropped, not the whole list, so the
// next save cannot erase what the user made.
template <typename T>
QList<T> decodeElements(const std::optional<QJsonValue> &json, json::Decoded<T> (*decode)(const QJsonValue &),
                        const QString &k)
{
    QList<T> out;
    if (!json || !json->isArray())
        return out;
    const QJsonArray array = json->toArray();
    for (qsizetype i = 0; i < array.size(); ++i) {
        auto element = decode(array.at(i));
        if (element)
            out.append(std::move(element).value());
        else
            qCWarning(lcAppSettings) << "Dropped a damaged entry of" << k << ":" << element.error().toString();
    }
    return out;
}

QJsonArray uuidArray(const QSet<QUuid> &ids)
{
    QList<QUuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const QUuid &id : sorted)
        array.append(json::uuidToJson(id));
    return array;
}

template <typename T>
QJsonArray toJsonArray(const QList<T> &items)
{
    QJsonArray array;
    for (const T &item : items)
        array.append(item.toJson());
    return array;
}

QList<NewFileType> inFixedOrder(const QSet<NewFileType> &kinds)
{
    QList<NewFileType> out;
    for (const NewFileType &k : NewFileType::allCases()) {
        if (kinds.contains(k))
            out.append(k);
    }
    return out;
}

QSet<NewFileType> allFileTypes()
{
    const QList<NewFileType> &all = NewFileType::allCases();
    return QSet<NewFileType>(all.begin(), all.end());
}

LayoutConstants::PageSize localePageSize()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? LayoutConstants::PageSize::usLetter
                                                                     : LayoutConstants::PageSize::a4;
}

// Note types compare by id alone; a rename must still count as a change for observers.
bool sameValue(const NoteType &a, const NoteType &b)
{
    return a.id() == b.id() && a.name() == b.name() && a.isBuiltIn() == b.isBuiltIn();
}

bool sameValue(const QList<NoteType> &a, const QList<NoteType> &b)
{
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const NoteType &x, const NoteType &y) { return sameValue(x, y); });
}

template <typename T>
bool sameValue(const T &a, const T &b)
{
    return a == b;
}

// Stores the value in memory; true when it differs from what was there.
template <typename T>
bool assign(T &field, const T &value)
{
    const bool changed = !sameValue(field, value);
    field = value;
    return changed;
}

} // namespace

// --- Values -----------------------------------------------------------------------------------------

struct AppSettings::Values
{
    std::optional<QByteArray> logoImageData;
    QString firmName;
    double logoMaxHeight = kLogoMaxHeight;
    QString letterheadDetail;
    QString authorName;
    NoteType defaultNoteType = NoteType::fileNote();
    QList<NoteType> customNoteTypes;
    QString correspondenceFolderName = kCorrespondence;
    bool enableMatterParsing = true;
    QString keyboardShortcutKey = QStringLiteral("n");
    int keyboardShortcutModifiers = kShortcutModifiers;
    bool globalShortcutEnabled = true;
    bool hasCompletedOnboarding = false;
    QString grantedMattersFolderPath;
    bool showDockIcon = false;
    IndustryProfile industryProfile = IndustryProfile::defaultProfile();
    FolderDetectionMethod folderDetectionMethod = FolderDetectionMethod::numericPrefix;
    SubfolderMode subfolderMode = SubfolderMode::searchSubfolders;
    QStringList subfolderNames{kCorrespondence};
    QSet<QUuid> hiddenNoteTypeIDs;
    bool noteTypesCustomised = false;
    OutputFormat outputFormat = OutputFormat::pdf;
    bool enableNewFileMenu = false;
    QSet<NewFileType> enabledFileTypes = allFileTypes();
    LayoutConstants::PageSize pageSize = LayoutConstants::PageSize::a4;
    LayoutConstants::PageMargins pageMargins = LayoutConstants::PageMargins::standard;
    LayoutConstants::DateFormatStyle dateFormatStyle = LayoutConstants::DateFormatStyle::long_;
    LayoutConstants::TimeFormat timeFormat = LayoutConstants::TimeFormat::system;
    std::optional<QString> attendeesLabelOverride;
    std::optional<QString> callWithLabelOverride;
    QList<Snippet> snippets;
    int billingUnitMinutes = kBillingUnitMinutes;
    QMap<QUuid, QString> noteTemplates;
    bool spotlightIndexingEnabled = true;
    bool aiEnabled = true;
    AIComputePolicy aiComputePolicy = AIComputePolicy::preferOnDevice;
    bool autoFillDescription = false;
    bool tidyAfterDictation = true;
};

// --- Construction -------------------------------------------------------------------------------------

AppSettings &AppSettings::shared()
{
    static std::unique_ptr<PreferenceStore> defaults = PreferenceFileStore::openApplicationDomain();
    static std::unique_ptr<PreferenceStore> group = AppGroupStore::openShared();
    static AppSettings *instance = new AppSettings(*defaults, group.get());
    return *instance;
}

AppSettings::AppSettings(PreferenceStore &defaults, PreferenceStore *sharedDefaults, QObject *parent)
    : QObject(parent)
    , m_defaults(defaults)
    , m_sharedDefaults(sharedDefaults)
    , m_v(std::make_unique<Values>())
{
    m_defaults.registerDefaults({
        {key::firmName, QString()},
        {key::letterheadDetail, QString()},
        {key::authorName, QString()},
        {key::grantedMattersFolderPath, QString()},
        {key::logoMaxHeight, kLogoMaxHeight},
        {key::correspondenceFolderName, kCorrespondence},
        {key::keyboardShortcutKey, QStringLiteral("n")},
        {key::keyboardShortcutModifiers, qint64(kShortcutModifiers)},
        {key::enableMatterParsing, true},
        {key::hasCompletedOnboarding, false},
        {key::showDockIcon, false},
    });
    loadAll();
    mirrorNewFileMenuSettings();
    mirrorGrantedMattersFolderPath();
}

AppSettings::~AppSettings() = default;

void AppSettings::assertMainThread() const
{
    Q_ASSERT_X(QThread::currentThread() == thread(), "AppSettings", "used off the main thread");
}

void AppSettings::loadAll()
{
    const PreferenceStore &s = m_defaults;
    Values &v = *m_v;
    // A value of the wrong kind reads as the fallback (the registered one where there is one).
    auto string = [&](const QString &k, const QString &fallback) {
        return storedAs<QString>(s.value(k)).value_or(fallback);
    };
    auto boolean = [&](const QString &k, bool fallback) { return storedAs<bool>(s.value(k)).value_or(fallback); };
    // A settings file that could not be read stays as it is until the user changes a setting;
    // the migrations run again at the next launch.
    const bool writeMigrations = !m_defaults.isDamaged();

    v.logoImageData = storedAs<QByteArray>(s.value(key::logoImageData));
    v.firmName = string(key::firmName, QString());
    {
        const auto stored = s.value(key::logoMaxHeight);
        if (const auto d = storedAs<double>(stored))
            v.logoMaxHeight = *d;
        else if (const auto i = storedAs<qint64>(stored))
            v.logoMaxHeight = double(*i);
        else
            v.logoMaxHeight = kLogoMaxHeight;
    }
    v.letterheadDetail = string(key::letterheadDetail, QString());
    v.authorName = string(key::authorName, QString());
    v.customNoteTypes = decodeElements<NoteType>(storedJSON(s, key::customNoteTypes), &NoteType::fromJson,
                                                 key::customNoteTypes);

    // Default note type: by id, else by the name older versions stored, else File Note.
    v.defaultNoteType = NoteType::fileNote();
    {
        bool found = false;
        if (const auto j = storedJSON(s, key::defaultNoteTypeID)) {
            if (auto id = json::uuidFromJson(*j)) {
                if (auto builtIn = NoteType::builtIn(id.value())) {
                    v.defaultNoteType = *builtIn;
                    found = true;
                } else {
                    for (const NoteType &t : v.customNoteTypes) {
                        if (t.id() == id.value()) {
                            v.defaultNoteType = t;
                            found = true;
                            break;
                        }
                    }
                }
            }
        }
        if (!found) {
            if (const auto legacy = storedAs<QString>(s.value(key::legacyDefaultNoteType))) {
                if (auto t = NoteType::fromLegacyName(*legacy)) {
                    v.defaultNoteType = *t;
                    if (writeMigrations)
                        saveJSON(json::uuidToJson(t->id()), key::defaultNoteTypeID);
                }
            }
        }
    }

    v.correspondenceFolderName = string(key::correspondenceFolderName, kCorrespondence);
    v.enableMatterParsing = boolean(key::enableMatterParsing, true);
    v.keyboardShortcutKey = string(key::keyboardShortcutKey, QStringLiteral("n"));
    v.keyboardShortcutModifiers = wholeNumber(s.value(key::keyboardShortcutModifiers)).value_or(kShortcutModifiers);
    v.globalShortcutEnabled = boolean(key::globalShortcutEnabled, true);
    v.hasCompletedOnboarding = boolean(key::hasCompletedOnboarding, false);
    v.grantedMattersFolderPath = string(key::grantedMattersFolderPath, QString());
    v.showDockIcon = boolean(key::showDockIcon, false);

    v.industryProfile = IndustryProfile::defaultProfile();
    if (const auto j = storedJSON(s, key::industryProfileID)) {
        if (auto id = json::uuidFromJson(*j)) {
            for (const IndustryProfile &p : IndustryProfile::builtIns()) {
                if (p.id == id.value()) {
                    v.industryProfile = p;
                    break;
                }
            }
        }
    }
    v.folderDetectionMethod = storedCase<FolderDetectionMethod>(s, key::folderDetectionMethod)
                                  .value_or(FolderDetectionMethod::numericPrefix);
    v.subfolderMode = storedCase<SubfolderMode>(s, key::subfolderMode).value_or(SubfolderMode::searchSubfolders);
    v.subfolderNames = QStringList{kCorrespondence};
    if (const auto j = storedJSON(s, key::subfolderNames)) {
        if (auto names = json::stringListFromJson(*j))
            v.subfolderNames = names.value();
    }

    const auto storedHidden = s.value(key::hiddenNoteTypeIDs);
    v.noteTypesCustomised = storedAs<bool>(s.value(key::noteTypesCustomised))
                                .value_or(storedAs<QByteArray>(storedHidden).has_value());
    if (!v.noteTypesCustomised) {
        v.hiddenNoteTypeIDs = v.industryProfile.hiddenBuiltInNoteTypeIDs();
    } else {
        QSet<QUuid> hidden;
        if (const auto j = storedJSON(s, key::hiddenNoteTypeIDs)) {
            auto ids = json::listFromJson<QUuid>(*j, json::uuidFromJson);
            if (ids)
                hidden = QSet<QUuid>(ids.value().begin(), ids.value().end());
        }
        if (!s.boolean(key::hiddenNoteTypesIncludeAdditional)) {
            // Types 07 to 0F came after this selection was made: the user has not chosen them.
            for (const NoteType &t : NoteType::additionalBuiltIns())
                hidden.insert(t.id());
            if (writeMigrations) {
                saveJSON(uuidArray(hidden), key::hiddenNoteTypeIDs);
                m_defaults.setBool(key::hiddenNoteTypesIncludeAdditional, true);
            }
        }
        v.hiddenNoteTypeIDs = hidden;
    }

    v.outputFormat = storedCase<OutputFormat>(s, key::outputFormat).value_or(OutputFormat::pdf);
    if (const auto b = storedAs<bool>(s.value(key::enableNewFileMenu))) {
        v.enableNewFileMenu = *b;
    } else {
        // Installations that had finished the welcome guide before this setting get the menu.
        v.enableNewFileMenu = s.contains(key::hasCompletedOnboarding)
            && storedAs<bool>(s.value(key::hasCompletedOnboarding)).value_or(false);
        if (writeMigrations)
            m_defaults.setBool(key::enableNewFileMenu, v.enableNewFileMenu);
    }
    v.enabledFileTypes = allFileTypes();
    if (const auto j = storedJSON(s, key::enabledFileTypes)) {
        if (auto kinds = NewFileType::listFromJson(*j))
            v.enabledFileTypes = QSet<NewFileType>(kinds.value().begin(), kinds.value().end());
    }
    v.pageSize = storedCase<LayoutConstants::PageSize>(s, key::pageSize).value_or(localePageSize());
    v.pageMargins = LayoutConstants::PageMargins::standard;
    if (const auto j = storedJSON(s, key::pageMargins)) {
        if (auto m = LayoutConstants::PageMargins::fromJson(*j))
            v.pageMargins = m.value();
    }
    v.dateFormatStyle = storedCase<LayoutConstants::DateFormatStyle>(s, key::dateFormatStyle)
                            .value_or(LayoutConstants::DateFormatStyle::long_);
    v.timeFormat = storedCase<LayoutConstants::TimeFormat>(s, key::timeFormat).value_or(LayoutConstants::TimeFormat::system);
    v.attendeesLabelOverride = storedAs<QString>(s.value(key::attendeesLabelOverride));
    v.callWithLabelOverride = storedAs<QString>(s.value(key::callWithLabelOverride));
    v.snippets = decodeElements<Snippet>(storedJSON(s, key::snippets), &Snippet::fromJson, key::snippets);
    v.billingUnitMinutes = wholeNumber(s.value(key::billingUnitMinutes)).value_or(kBillingUnitMinutes);
    v.noteTemplates.clear();
    if (const auto j = storedJSON(s, key::noteTemplates); j && j->isObject()) {
        const QJsonObject object = j->toObject();
        const bool allStrings = std::all_of(object.begin(), object.end(),
                                            [](const QJsonValue &member) { return member.isString(); });
        if (allStrings) {
            for (auto it = object.begin(); it != object.end(); ++it) {
                if (const auto id = json::uuidFromText(it.key()))
                    v.noteTemplates.insert(*id, it.value().toString());
            }
        }
    }
    v.spotlightIndexingEnabled = boolean(key::spotlightIndexingEnabled, true);
    v.aiEnabled = boolean(key::aiEnabled, true);
    v.aiComputePolicy = storedAs<QString>(s.value(key::aiComputePolicy))
                            ? AIComputePolicy::fromStoredValueOrDefault(*storedAs<QString>(s.value(key::aiComputePolicy)))
                            : AIComputePolicy(AIComputePolicy::preferOnDevice);
    v.autoFillDescription = boolean(key::autoFillDescription, false);
    v.tidyAfterDictation = boolean(key::tidyAfterDictation, true);
}

void AppSettings::saveJSON(const QJsonValue &value, const QString &k)
{
    m_defaults.setData(k, json::encode(value));
}

// --- Mirrors -------------------------------------------------------------------------------------------

void AppSettings::mirrorGrantedMattersFolderPath()
{
    if (!m_sharedDefaults)
        return;
    if (m_v->grantedMattersFolderPath.isEmpty())
        m_sharedDefaults->remove(key::grantedMattersFolderPath);
    else
        m_sharedDefaults->setString(key::grantedMattersFolderPath, m_v->grantedMattersFolderPath);
}

void AppSettings::mirrorNewFileMenuSettings()
{
    if (!m_sharedDefaults)
        return;
    const bool enabled = m_v->enableNewFileMenu;
    const QByteArray kinds = json::encode(NewFileType::listToJson(inFixedOrder(m_v->enabledFileTypes)));
    // One step, so the helper never sees the switch of one state with the kinds of another.
    m_sharedDefaults->update([&](PreferenceMap &values) {
        values.insert(key::enableNewFileMenu, enabled);
        values.insert(key::enabledFileTypes, kinds);
    });
}

// --- Getters and setters --------------------------------------------------------------------------------

#define QUILLANE_GETTER(Type, name)                                                                          \
    Type AppSettings::name() const                                                                           \
    {                                                                                                        \
        assertMainThread();                                                                                  \
        return m_v->name;                                                                                    \
    }

QUILLANE_GETTER(std::optional<QByteArray>, logoImageData)
QUILLANE_GETTER(QString, firmName)
QUILLANE_GETTER(double, logoMaxHeight)
QUILLANE_GETTER(QString, letterheadDetail)
QUILLANE_GETTER(QString, authorName)
QUILLANE_GETTER(NoteType, defaultNoteType)
QUILLANE_GETTER(QList<NoteType>, customNoteTypes)
QUILLANE_GETTER(QString, correspondenceFolderName)
QUILLANE_GETTER(bool, enableMatterParsing)
QUILLANE_GETTER(QString, keyboardShortcutKey)
QUILLANE_GETTER(int, keyboardShortcutModifiers)
QUILLANE_GETTER(bool, globalShortcutEnabled)
QUILLANE_GETTER(bool, hasCompletedOnboarding)
QUILLANE_GETTER(QString, grantedMattersFolderPath)
QUILLANE_GETTER(bool, showDockIcon)
QUILLANE_GETTER(IndustryProfile, industryProfile)
QUILLANE_GETTER(FolderDetectionMethod, folderDetectionMethod)
QUILLANE_GETTER(SubfolderMode, subfolderMode)
QUILLANE_GETTER(QStringList, subfolderNames)
QUILLANE_GETTER(QSet<QUuid>, hiddenNoteTypeIDs)
QUILLANE_GETTER(bool, noteTypesCustomised)
QUILLANE_GETTER(OutputFormat, outputFormat)
QUILLANE_GETTER(bool, enableNewFileMenu)
QUILLANE_GETTER(QSet<NewFileType>, enabledFileTypes)
QUILLANE_GETTER(LayoutConstants::PageSize, pageSize)
QUILLANE_GETTER(LayoutConstants::PageMargins, pageMargins)
QUILLANE_GETTER(LayoutConstants::DateFormatStyle, dateFormatStyle)
QUILLANE_GETTER(LayoutConstants::TimeFormat, timeFormat)
QUILLANE_GETTER(std::optional<QString>, attendeesLabelOverride)
QUILLANE_GETTER(std::optional<QString>, callWithLabelOverride)
QUILLANE_GETTER(QList<Snippet>, snippets)
QUILLANE_GETTER(int, billingUnitMinutes)
using TemplateMap = QMap<QUuid, QString>;
QUILLANE_GETTER(TemplateMap, noteTemplates)
QUILLANE_GETTER(bool, spotlightIndexingEnabled)
QUILLANE_GETTER(bool, aiEnabled)
QUILLANE_GETTER(AIComputePolicy, aiComputePolicy)
QUILLANE_GETTER(bool, autoFillDescription)
QUILLANE_GETTER(bool, tidyAfterDictation)

#undef QUILLANE_GETTER

// Each setter stores the value, writes its key (also when the value is unchanged, so that a
// setting the user confirmed stays as chosen when a fallback changes), runs its effect, and
// tells observers when the value changed.
#define QUILLANE_SETTER(Type, name, Setter, persist, effect)                                                  \
    void AppSettings::Setter(Type value)                                                                     \
    {                                                                                                        \
        assertMainThread();                                                                                  \
        const bool changed = assign(m_v->name, value);                                                       \
        persist;                                                                                             \
        effect;                                                                                              \
        if (changed)                                                                                         \
            emit name##Changed();                                                                            \
    }

#define QUILLANE_STRING(name, Setter) \
    QUILLANE_SETTER(const QString &, name, Setter, m_defaults.setString(key::name, value), (void)0)
#define QUILLANE_BOOL(name, Setter) \
    QUILLANE_SETTER(bool, name, Setter, m_defaults.setBool(key::name, value), (void)0)
#define QUILLANE_CASE(Type, name, Setter) \
    QUILLANE_SETTER(Type, name, Setter, m_defaults.setString(key::name, value.storedValue()), (void)0)
#define QUILLANE_OPTIONAL(Type, name, Setter)                                                                \
    QUILLANE_SETTER(const std::optional<Type> &, name, Setter,                                               \
                    value ? m_defaults.setValue(key::name, *value) : m_defaults.remove(key::name), (void)0)

QUILLANE_OPTIONAL(QByteArray, logoImageData, setLogoImageData)
QUILLANE_STRING(firmName, setFirmName)
QUILLANE_SETTER(double, logoMaxHeight, setLogoMaxHeight, m_defaults.setReal(key::logoMaxHeight, value), (void)0)
QUILLANE_STRING(letterheadDetail, setLetterheadDetail)
QUILLANE_STRING(authorName, setAuthorName)
QUILLANE_SETTER(const NoteType &, defaultNoteType, setDefaultNoteType,
                saveJSON(json::uuidToJson(value.id()), key::defaultNoteTypeID), (void)0)
QUILLANE_SETTER(const QList<NoteType> &, customNoteTypes, setCustomNoteTypes,
                saveJSON(toJsonArray(value), key::customNoteTypes), (void)0)
QUILLANE_STRING(correspondenceFolderName, setCorrespondenceFolderName)
QUILLANE_BOOL(enableMatterParsing, setEnableMatterParsing)
QUILLANE_STRING(keyboardShortcutKey, setKeyboardShortcutKey)
QUILLANE_SETTER(int, keyboardShortcutModifiers, setKeyboardShortcutModifiers,
                m_defaults.setInteger(key::keyboardShortcutModifiers, value), (void)0)
QUILLANE_BOOL(globalShortcutEnabled, setGlobalShortcutEnabled)
QUILLANE_BOOL(hasCompletedOnboarding, setHasCompletedOnboarding)
QUILLANE_SETTER(const QString &, grantedMattersFolderPath, setGrantedMattersFolderPath,
                m_defaults.setString(key::grantedMattersFolderPath, value), mirrorGrantedMattersFolderPath())
QUILLANE_SETTER(bool, showDockIcon, setShowDockIcon, m_defaults.setBool(key::showDockIcon, value),
                if (m_activationPolicy) m_activationPolicy->setShowsDockIcon(value))
QUILLANE_SETTER(const IndustryProfile &, industryProfile, setIndustryProfile,
                saveJSON(json::uuidToJson(value.id), key::industryProfileID), (void)0)
QUILLANE_CASE(FolderDetectionMethod, folderDetectionMethod, setFolderDetectionMethod)
QUILLANE_CASE(SubfolderMode, subfolderMode, setSubfolderMode)
QUILLANE_SETTER(const QStringList &, subfolderNames, setSubfolderNames,
                saveJSON(QJsonArray::fromStringList(value), key::subfolderNames), (void)0)
QUILLANE_SETTER(const QSet<QUuid> &, hiddenNoteTypeIDs, setHiddenNoteTypeIDs,
                (saveJSON(uuidArray(value), key::hiddenNoteTypeIDs),
                 m_defaults.setBool(key::hiddenNoteTypesIncludeAdditional, true)),
                (void)0)
QUILLANE_BOOL(noteTypesCustomised, setNoteTypesCustomised)
QUILLANE_CASE(OutputFormat, outputFormat, setOutputFormat)
QUILLANE_SETTER(bool, enableNewFileMenu, setEnableNewFileMenu, m_defaults.setBool(key::enableNewFileMenu, value),
                mirrorNewFileMenuSettings())
QUILLANE_SETTER(const QSet<NewFileType> &, enabledFileTypes, setEnabledFileTypes,
                saveJSON(NewFileType::listToJson(inFixedOrder(value)), key::enabledFileTypes),
                mirrorNewFileMenuSettings())
QUILLANE_CASE(LayoutConstants::PageSize, pageSize, setPageSize)
QUILLANE_SETTER(LayoutConstants::PageMargins, pageMargins, setPageMargins,
                saveJSON(value.toJson(), key::pageMargins), (void)0)
QUILLANE_CASE(LayoutConstants::DateFormatStyle, dateFormatStyle, setDateFormatStyle)
QUILLANE_CASE(LayoutConstants::TimeFormat, timeFormat, setTimeFormat)
QUILLANE_OPTIONAL(QString, attendeesLabelOverride, setAttendeesLabelOverride)
QUILLANE_OPTIONAL(QString, callWithLabelOverride, setCallWithLabelOverride)
QUILLANE_SETTER(const QList<Snippet> &, snippets, setSnippets, saveJSON(toJsonArray(value), key::snippets),
                (void)0)
QUILLANE_SETTER(int, billingUnitMinutes, setBillingUnitMinutes,
                m_defaults.setInteger(key::billingUnitMinutes, value), (void)0)
QUILLANE_BOOL(aiEnabled, setAiEnabled)
QUILLANE_CASE(AIComputePolicy, aiComputePolicy, setAiComputePolicy)
QUILLANE_BOOL(autoFillDescription, setAutoFillDescription)
QUILLANE_BOOL(tidyAfterDictation, setTidyAfterDictation)

void AppSettings::setNoteTemplates(const QMap<QUuid, QString> &value)
{
    assertMainThread();
    const bool changed = assign(m_v->noteTemplates, value);
    QJsonObject object;
    for (auto it = value.constBegin(); it != value.constEnd(); ++it)
        object.insert(json::uuidText(it.key()), it.value());
    saveJSON(object, key::noteTemplates);
    if (changed)
        emit noteTemplatesChanged();
}

void AppSettings::setSpotlightIndexingEnabled(bool value)
{
    assertMainThread();
    const bool old = m_v->spotlightIndexingEnabled;
    m_v->spotlightIndexingEnabled = value;
    m_defaults.setBool(key::spotlightIndexingEnabled, value);
    if (old == value)
        return;
    if (m_searchIndex) {
        if (value) {
            auto present = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
            m_searchIndex->reindexRecentNotes(present(m_v->authorName), present(m_v->firmName));
        } else {
            m_searchIndex->removeAllItems();
        }
    }
    emit spotlightIndexingEnabledChanged();
}

// --- Note types, templates and file kinds ----------------------------------------------------------

QList<NoteType> AppSettings::orderedBuiltInNoteTypes() const
{
    assertMainThread();
    QList<NoteType> ordered = m_v->industryProfile.defaultNoteTypes();
    QSet<QUuid> listed;
    for (const NoteType &t : ordered)
        listed.insert(t.id());
    for (const NoteType &t : NoteType::allBuiltIns()) {
        if (!listed.contains(t.id()))
            ordered.append(t);
    }
    return ordered;
}

QList<NoteType> AppSettings::visibleBuiltInNoteTypes() const
{
    QList<NoteType> visible = orderedBuiltInNoteTypes();
    visible.removeIf([this](const NoteType &t) { return m_v->hiddenNoteTypeIDs.contains(t.id()); });
    return visible;
}

void AppSettings::applyProfileNoteTypes()
{
    assertMainThread();
    if (m_v->noteTypesCustomised)
        return;
    setHiddenNoteTypeIDs(m_v->industryProfile.hiddenBuiltInNoteTypeIDs());
    if (m_v->hiddenNoteTypeIDs.contains(m_v->defaultNoteType.id())) {
        const QList<NoteType> selectable = visibleBuiltInNoteTypes() + m_v->customNoteTypes;
        if (!selectable.isEmpty())
            setDefaultNoteType(selectable.first());
    }
}

bool AppSettings::addCustomNoteType(const QString &name)
{
    assertMainThread();
    const QString folded = text::caseFolded(name);
    const QList<NoteType> *lists[] = {&NoteType::allBuiltIns(), &m_v->customNoteTypes};
    for (const QList<NoteType> *list : lists) {
        for (const NoteType &t : *list) {
            if (text::caseFolded(t.name()) == folded)
                return false;
        }
    }
    QList<NoteType> types = m_v->customNoteTypes;
    types.append(NoteType(QUuid::createUuid(), name, false));
    setCustomNoteTypes(types);
    return true;
}

void AppSettings::deleteCustomNoteType(const QUuid &id)
{
    assertMainThread();
    QList<NoteType> types = m_v->customNoteTypes;
    types.removeIf([&](const NoteType &t) { return t.id() == id; });
    setCustomNoteTypes(types);
    QMap<QUuid, QString> templates = m_v->noteTemplates;
    templates.remove(id);
    setNoteTemplates(templates);
    if (m_v->defaultNoteType.id() == id)
        setDefaultNoteType(NoteType::fileNote());
}

void AppSettings::moveCustomNoteTypes(const QSet<int> &sourcePositions, int destination)
{
    assertMainThread();
    const QList<NoteType> &types = m_v->customNoteTypes;
    QList<NoteType> moved;
    QList<NoteType> rest;
    int before = 0;  // moved entries that stood before the destination
    for (int i = 0; i < types.size(); ++i) {
        if (sourcePositions.contains(i)) {
            moved.append(types.at(i));
            if (i < destination)
                ++before;
        } else {
            rest.append(types.at(i));
        }
    }
    const qsizetype at = std::clamp<qsizetype>(destination - before, 0, rest.size());
    for (qsizetype i = 0; i < moved.size(); ++i)
        rest.insert(at + i, moved.at(i));
    setCustomNoteTypes(rest);
}

bool AppSettings::hideNoteType(const QUuid &id)
{
    assertMainThread();
    QList<NoteType> left = visibleBuiltInNoteTypes() + m_v->customNoteTypes;
    left.removeIf([&](const NoteType &t) { return t.id() == id; });
    if (left.isEmpty())
        return false;  // the last selectable type stays
    QSet<QUuid> hidden = m_v->hiddenNoteTypeIDs;
    hidden.insert(id);
    setHiddenNoteTypeIDs(hidden);
    setNoteTypesCustomised(true);
    if (m_v->defaultNoteType.id() == id)
        setDefaultNoteType(left.first());
    return true;
}

void AppSettings::unhideNoteType(const QUuid &id)
{
    assertMainThread();
    QSet<QUuid> hidden = m_v->hiddenNoteTypeIDs;
    hidden.remove(id);
    setHiddenNoteTypeIDs(hidden);
    setNoteTypesCustomised(true);
}

std::optional<NoteType> AppSettings::noteTypeFor(const std::optional<QUuid> &noteTypeID,
                                                 const QString &noteTypeName) const
{
    const QList<NoteType> candidates = orderedBuiltInNoteTypes() + m_v->customNoteTypes;
    if (noteTypeID) {
        for (const NoteType &t : candidates) {
            if (t.id() == *noteTypeID)
                return t;
        }
    }
    for (const NoteType &t : candidates) {
        if (t.name() == noteTypeName)
            return t;
    }
    return std::nullopt;
}

std::optional<QString> AppSettings::noteTemplate(const QUuid &noteTypeID) const
{
    assertMainThread();
    const auto it = m_v->noteTemplates.constFind(noteTypeID);
    if (it == m_v->noteTemplates.constEnd() || text::isBlank(*it))
        return std::nullopt;
    return *it;
}

void AppSettings::setTemplate(const QString &templateText, const QUuid &noteTypeID)
{
    assertMainThread();
    QMap<QUuid, QString> templates = m_v->noteTemplates;
    if (text::isBlank(templateText))
        templates.remove(noteTypeID);
    else
        templates.insert(noteTypeID, templateText);
    setNoteTemplates(templates);
}

void AppSettings::toggleFileType(NewFileType kind)
{
    assertMainThread();
    QSet<NewFileType> kinds = m_v->enabledFileTypes;
    if (kinds.contains(kind))
        kinds.remove(kind);
    else
        kinds.insert(kind);
    setEnabledFileTypes(kinds);
}

// --- Document and display settings ---------------------------------------------------------------------

QString AppSettings::attendeesLabel() const
{
    assertMainThread();
    return m_v->attendeesLabelOverride.value_or(m_v->industryProfile.labelMappings.attendeesLabel);
}

QString AppSettings::callWithLabel() const
{
    assertMainThread();
    return m_v->callWithLabelOverride.value_or(m_v->industryProfile.labelMappings.callWithLabel);
}

QString AppSettings::label(PDFField field) const
{
    assertMainThread();
    const PDFLabelMappings &m = m_v->industryProfile.labelMappings;
    switch (PDFField::Value(field)) {
    case PDFField::referenceNumber: return m.referenceNumberLabel;
    case PDFField::primaryName: return m.primaryNameLabel;
    case PDFField::secondaryName: return m.secondaryNameLabel;
    case PDFField::category: return m.categoryLabel;
    case PDFField::date: return m.dateLabel;
    case PDFField::author: return m.authorLabel;
    case PDFField::telephone: return m.telephoneLabel;
    case PDFField::duration: return m.durationLabel;
    }
    return {};
}

DocumentSettingsSnapshot AppSettings::documentSettingsSnapshot() const
{
    assertMainThread();
    QHash<PDFField, QString> labels;
    for (const PDFField &field : PDFField::allCases())
        labels.insert(field, label(field));
    return DocumentSettingsSnapshot(m_v->pageSize, m_v->pageMargins, m_v->logoImageData, m_v->dateFormatStyle,
                                    labels, m_v->timeFormat, attendeesLabel(), callWithLabel(), m_v->logoMaxHeight,
                                    m_v->letterheadDetail);
}

QString AppSettings::shortcutDisplayString() const
{
    assertMainThread();
    int modifiers = m_v->keyboardShortcutModifiers & 0xF;
    if (modifiers == 0)
        modifiers = kShortcutModifiers;
    QString out;
    if (modifiers & 1)
        out += QChar(0x2303);  // Control
    if (modifiers & 2)
        out += QChar(0x2325);  // Option (Alt)
    if (modifiers & 4)
        out += QChar(0x21E7);  // Shift
    if (modifiers & 8)
        out += QChar(0x2318);  // Command (Super)
    return out + text::upperCased(m_v->keyboardShortcutKey);
}

// --- Industry profiles ------------------------------------------------------------------------------------

FolderDetectionMethod AppSettings::defaultFolderDetectionMethod(ParsingPattern::PatternType pattern)
{
    if (pattern == ParsingPattern::PatternType::legal)
        return FolderDetectionMethod::numericPrefix;
    if (pattern == ParsingPattern::PatternType::simple)
        return FolderDetectionMethod::manual;
    return FolderDetectionMethod::anyParseable;
}

SubfolderMode AppSettings::defaultSubfolderMode(ParsingPattern::PatternType pattern)
{
    return pattern == ParsingPattern::PatternType::simple ? SubfolderMode::saveToRoot : SubfolderMode::searchSubfolders;
}

QStringList AppSettings::defaultSubfolderNames(ParsingPattern::PatternType pattern)
{
    using PT = ParsingPattern::PatternType;
    const QString correspondence = kCorrespondence, notes = QStringLiteral("Notes"),
                  documents = QStringLiteral("Documents");
    switch (PT::Value(pattern)) {
    case PT::legal: return {correspondence};
    case PT::medical: return {QStringLiteral("Records"), notes, correspondence};
    case PT::realEstate: return {documents, correspondence, notes};
    case PT::accounting: return {QStringLiteral("Working Papers"), correspondence, notes};
    case PT::generic: return {notes, documents, correspondence};
    case PT::simple: return {};
    }
    return {};
}

void AppSettings::applyIndustryProfile(const IndustryProfile &profile)
{
    assertMainThread();
    const auto pattern = profile.parsingPattern.patternType;
    setIndustryProfile(profile);
    setFolderDetectionMethod(defaultFolderDetectionMethod(pattern));
    setSubfolderMode(defaultSubfolderMode(pattern));
    setSubfolderNames(defaultSubfolderNames(pattern));
    applyProfileNoteTypes();
}

bool AppSettings::profileDefaultsMatch(const IndustryProfile &profile) const
{
    assertMainThread();
    const auto pattern = profile.parsingPattern.patternType;
    return m_v->folderDetectionMethod == defaultFolderDetectionMethod(pattern)
        && m_v->subfolderMode == defaultSubfolderMode(pattern)
        && m_v->subfolderNames == defaultSubfolderNames(pattern);
}

} // namespace quillane
