/*
 * Keeps the settings in memory and writes changes through to a preference store. One macro table
 * is expanded several times into the fields, registered fallbacks, stored keys, loading code,
 * getters and setters, so a row's form, fallback, mirror and effect are stated in one place. The
 * constructor registers the fallbacks, loads the rows in table order and then copies a few of them
 * to a store shared with a helper. From then on getters answer from memory, and setters go through
 * commit(), which updates the field, the store, the mirror and the effect before any signal is
 * sent. The methods below the setters combine several of them, so one call can send several
 * signals.
 */
#include "app/settings/AppSettings.h"

#include "app/settings/NoteTypeRules.h"
#include "app/settings/ProfileDefaults.h"

#include "platform/core/AppGroupStore.h"
#include "platform/core/PreferenceFileStore.h"
#include "platform/core/PreferenceStore.h"

#include "Vellumcraft/JsonCoding.h"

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

// --- Fallbacks the table names ----------------------------------------------------------------------

const QString kCorrespondence = QStringLiteral("Correspondence");
constexpr int kShortcutModifiers = 11; // Ctrl, Alt, Super

// The set loses the order of allCases(); inFixedOrder() brings it back when the kinds are written.
QSet<NewFileType> allFileTypes()
{
    const QList<NewFileType> &all = NewFileType::allCases();
    return QSet<NewFileType>(all.begin(), all.end());
}

// Just the US system gives Letter. The UK's imperial system is a value of its own in QLocale and
// gets A4, as metric locales do.
LayoutConstants::PageSize localePageSize()
{
    return QLocale().measurementSystem() == QLocale::ImperialUSSystem ? LayoutConstants::PageSize::usLetter
                                                                      : LayoutConstants::PageSize::a4;
}

// Keys that belong to a setting's stored form without being settings themselves.
const QString kLegacyDefaultNoteType = QStringLiteral("defaultNoteType");
// Goes with the stored hidden ids. While it is missing or false, the selection is taken as older
// than the additional built-in types, and reading it adds them.
const QString kHiddenNoteTypesIncludeAdditional = QStringLiteral("hiddenNoteTypesIncludeAdditional");
const QString kHasCompletedOnboarding = QStringLiteral("hasCompletedOnboarding");
const QString kHiddenNoteTypeIDs = QStringLiteral("hiddenNoteTypeIDs");

// --- Reading stored values ------------------------------------------------------------------------

template <typename T>
std::optional<T> storedAs(const std::optional<PreferenceValue> &v)
{
    // The kind has to match exactly and nothing is converted: an integer 1 asked for as a bool
    // reads as nothing. Forms that accept two kinds therefore ask twice.
    if (v && std::holds_alternative<T>(*v))
        return std::get<T>(*v);
    return std::nullopt;
}

// The JSON document stored as data under the key, if any.
std::optional<QJsonValue> storedJSON(const PreferenceStore &store, const QString &k)
{
    const auto data = storedAs<QByteArray>(store.value(k));
    // Missing data, data of another kind, empty data and data that doesn't parse all come out as
    // nothing, so callers treat them alike.
    if (!data || data->isEmpty())
        return std::nullopt;
    auto parsed = json::parse(*data);
    if (!parsed)
        return std::nullopt;
    return parsed.value();
}

void saveJSON(PreferenceStore &store, const QString &k, const QJsonValue &value)
{
    store.setData(k, json::encode(value));
}

QJsonArray uuidArray(const QSet<QUuid> &ids)
{
    // A QSet has no fixed order. Sorting makes equal sets give the same bytes, whatever order the
    // ids were added in.
    QList<QUuid> sorted(ids.begin(), ids.end());
    std::sort(sorted.begin(), sorted.end());
    QJsonArray array;
    for (const QUuid &id : sorted)
        array.append(json::uuidToJson(id));
    return array;
}

QList<NewFileType> inFixedOrder(const QSet<NewFileType> &kinds)
{
    // Walks the full list of kinds, not the set, so the result follows allCases() however the set
    // was filled.
    QList<NewFileType> out;
    for (const NewFileType &k : NewFileType::allCases()) {
        if (kinds.contains(k))
            out.append(k);
    }
    return out;
}

// --- JSON codecs of the settings stored as JSON -------------------------------------------------------

template <typename T>
struct JsonCodec;

// A list read element by element: one damaged element is dropped, not the whole list, so the
// next save cannot erase what the user made.
template <typename E>
struct JsonCodec<QList<E>>
{
    static QJsonValue encode(const QList<E> &items)
    {
        QJsonArray array;
        for (const E &item : items)
            array.append(item.toJson());
        return array;
    }
    static std::optional<QList<E>> decode(const QJsonValue &json, const QString &k)
    {
        QList<E> out;
        // A document that isn't an array gives an empty list, not nothing, so the row's fallback
        // is not used for it.
        if (!json.isArray())
            return out;
        const QJsonArray array = json.toArray();
        for (qsizetype i = 0; i < array.size(); ++i) {
            // Elements are judged one at a time and keep their order: of three entries with a
            // damaged second, the first and third remain and one warning is logged.
            auto element = E::fromJson(array.at(i));
            if (element)
                out.append(std::move(element).value());
            else
                qCWarning(lcAppSettings) << "Dropped a damaged entry of" << k << ":" << element.error().toString();
        }
        return out;
    }
};

// QStringList is itself a QList of QString, so this full specialisation is needed to win over the
// element-wise one, which would call toJson() on a string. Here the list is read as a whole or not
// at all.
template <>
struct JsonCodec<QStringList>
{
    static QJsonValue encode(const QStringList &names) { return QJsonArray::fromStringList(names); }
    static std::optional<QStringList> decode(const QJsonValue &json, const QString &)
    {
        if (auto names = json::stringListFromJson(json))
            return names.value();
        return std::nullopt;
    }
};

// Only the profile's id is stored; an unknown id reads as the fallback.
template <>
struct JsonCodec<IndustryProfile>
{
    static QJsonValue encode(const IndustryProfile &profile) { return json::uuidToJson(profile.id); }
    static std::optional<IndustryProfile> decode(const QJsonValue &json, const QString &)
    {
        if (auto id = json::uuidFromJson(json)) {
            for (const IndustryProfile &p : IndustryProfile::builtIns()) {
                // The profile returned is the built-in one, so its labels and patterns are those
                // of the running program, not those from when the choice was saved.
                if (p.id == id.value())
                    return p;
            }
        }
        return std::nullopt;
    }
};

// Always written in the order of NewFileType::allCases; one unknown kind fails the set.
template <>
struct JsonCodec<QSet<NewFileType>>
{
    static QJsonValue encode(const QSet<NewFileType> &kinds) { return NewFileType::listToJson(inFixedOrder(kinds)); }
    static std::optional<QSet<NewFileType>> decode(const QJsonValue &json, const QString &)
    {
        if (auto kinds = NewFileType::listFromJson(json))
            return QSet<NewFileType>(kinds.value().begin(), kinds.value().end());
        return std::nullopt;
    }
};

template <>
struct JsonCodec<LayoutConstants::PageMargins>
{
    static QJsonValue encode(LayoutConstants::PageMargins margins) { return margins.toJson(); }
    static std::optional<LayoutConstants::PageMargins> decode(const QJsonValue &json, const QString &)
    {
        if (auto m = LayoutConstants::PageMargins::fromJson(json))
            return m.value();
        return std::nullopt;
    }
};

template <>
struct JsonCodec<NoteTemplateMap>
{
    static QJsonValue encode(const NoteTemplateMap &templates) { return NoteTemplates::toJson(templates); }
    static std::optional<NoteTemplateMap> decode(const QJsonValue &json, const QString &)
    {
        if (auto templates = NoteTemplates::fromJson(json))
            return templates.value();
        return std::nullopt;
    }
};

} // namespace

// --- Values -----------------------------------------------------------------------------------------

struct AppSettings::Values
{
// The fields begin at their fallbacks. A row that hasn't been loaded yet therefore shows its
// fallback to a form that looks at it during loading.
#define QUILLANE_SETTING_FIELD(Type, name, Setter, key, Form, fallback, ...) Type name = fallback;
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_FIELD)
#undef QUILLANE_SETTING_FIELD
};

namespace {

// What a form's read sees: the store, the rows loaded so far, and whether it may write the
// migrations of old stored data.
struct Loading
{
    PreferenceStore &store;
    // Still being filled while the forms read it. A form that depends on another row needs that
    // row earlier in the table: the default note type looks at the custom types, and the hidden
    // ids look at the customised flag and the profile.
    const AppSettings::Values &loaded;
    // A settings file that could not be read stays as it is until the user changes a setting;
    // the migrations run again at the next launch.
    bool writeMigrations;
};

// --- Stored forms -------------------------------------------------------------------------------------
// Each reads the stored value (nothing when it is missing or of the wrong kind, which then reads
// as the row's fallback), writes a value, and names the value registered as the store's fallback
// for the key, if any.
namespace form {

// The plain case, and the base of several forms below. Those hide read() or registered() with
// their own static version. Nothing is virtual; the table's expansion names the form, and the
// compiler picks its functions.
template <typename T, typename Stored>
struct Scalar
{
    static std::optional<T> read(const Loading &l, const QString &k) { return storedAs<Stored>(l.store.value(k)); }
    static void write(PreferenceStore &store, const QString &k, const T &value) { store.setValue(k, Stored(value)); }
    static std::optional<PreferenceValue> registered(const T &fallback) { return PreferenceValue(Stored(fallback)); }
};

template <typename T>
struct Text : Scalar<T, QString>
{
};
template <typename T>
struct Flag : Scalar<T, bool>
{
};

// A real, stored as a real or an integer.
template <typename T>
struct Real : Scalar<T, double>
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        const auto stored = l.store.value(k);
        if (const auto d = storedAs<double>(stored))
            return *d;
        // storedAs() doesn't convert, so a number kept as the integer 2 needs this second try to
        // become 2.0.
        if (const auto i = storedAs<qint64>(stored))
            return double(*i);
        return std::nullopt;
    }
};

// A whole number, stored as an integer (or a real without a fraction) that fits an int.
template <typename T>
struct Whole : Scalar<T, qint64>
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        const auto v = l.store.value(k);
        if (!v)
            return std::nullopt;
        double d;
        if (const qint64 *i = std::get_if<qint64>(&*v))
            d = double(*i);
        else if (const double *r = std::get_if<double>(&*v))
            d = *r;
        else
            return std::nullopt;
        // The range is tested before the conversion, because turning a real outside int into an
        // int is undefined. The negated form also turns away NaN, for which both comparisons are
        // false. So 3.0 gives 3, while 3.5 and 3000000000 give nothing.
        if (!(d >= std::numeric_limits<int>::min() && d <= std::numeric_limits<int>::max()) || std::trunc(d) != d)
            return std::nullopt;
        return int(d);
    }
};

// A value that may be absent: absence removes the key.
template <typename T>
struct Optional
{
    using Inner = typename T::value_type;
    // The result is filled even when the key is missing: it then holds an empty T. Absence is thus
    // a value of its own here, and the row's fallback is not reached.
    static std::optional<T> read(const Loading &l, const QString &k) { return T(storedAs<Inner>(l.store.value(k))); }
    static void write(PreferenceStore &store, const QString &k, const T &value)
    {
        if (value)
            store.setValue(k, *value);
        else
            store.remove(k);
    }
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// A StoredEnum, stored as its name.
template <typename T>
struct Case
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        if (const auto s = storedAs<QString>(l.store.value(k)))
            return T::fromStoredValue(*s);
        return std::nullopt;
    }
    static void write(PreferenceStore &store, const QString &k, const T &value)
    {
        store.setString(k, value.storedValue());
    }
    // With nothing registered, a missing key is answered by the row's fallback in loadAll().
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// A JSON document kept as data.
template <typename T>
struct Json
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        if (const auto j = storedJSON(l.store, k))
            return JsonCodec<T>::decode(*j, k);
        return std::nullopt;
    }
    static void write(PreferenceStore &store, const QString &k, const T &value)
    {
        saveJSON(store, k, JsonCodec<T>::encode(value));
    }
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// The default note type, stored by id: found among the built-ins and the custom types, else by
// the name older versions stored (then written by id).
template <typename T>
struct DefaultNoteTypeID
{
    static std::optional<NoteType> read(const Loading &l, const QString &k)
    {
        // The id is tried first, against the built-ins and then the custom types loaded so far. An
        // id that matches neither, such as that of a deleted type, goes on to the legacy name and,
        // failing that, to the row's fallback.
        if (const auto j = storedJSON(l.store, k)) {
            if (auto id = json::uuidFromJson(*j)) {
                if (auto builtIn = NoteType::builtIn(id.value()))
                    return *builtIn;
                for (const NoteType &t : l.loaded.customNoteTypes) {
                    if (t.id() == id.value())
                        return t;
                }
            }
        }
        if (const auto legacy = storedAs<QString>(l.store.value(kLegacyDefaultNoteType))) {
            if (auto t = NoteType::fromLegacyName(*legacy)) {
                // Once written by id, the next load finds the type above and no longer gets to the
                // legacy name. The legacy key itself is left in place.
                if (l.writeMigrations)
                    write(l.store, k, *t);
                return *t;
            }
        }
        return std::nullopt;
    }
    static void write(PreferenceStore &store, const QString &k, const NoteType &value)
    {
        saveJSON(store, k, json::uuidToJson(value.id()));
    }
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// Whether the user chose the visible note types; before the flag existed, a stored selection
// said so.
template <typename T>
struct NoteTypesCustomised : Flag<T>
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        // A stored flag wins, even when it is false. Without one, an older selection under the
        // hidden ids key reads as true, and no selection reads as false.
        return storedAs<bool>(l.store.value(k))
            .value_or(storedAs<QByteArray>(l.store.value(kHiddenNoteTypeIDs)).has_value());
    }
    // Hides the version from Scalar. A registered false could stand in for the missing flag, and
    // the older selection would then not be looked at.
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// The hidden note types: the profile's unless the user customised them. A selection made before
// types 07 to 0F existed hides them, since the user has not chosen them.
template <typename T>
struct HiddenNoteTypeIDs
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        // Until the user customises the types, stored ids are ignored and the set follows the
        // profile, so another profile brings its own hidden types.
        if (!l.loaded.noteTypesCustomised)
            return l.loaded.industryProfile.hiddenBuiltInNoteTypeIDs();
        QSet<QUuid> hidden;
        if (const auto j = storedJSON(l.store, k)) {
            auto ids = json::listFromJson<QUuid>(*j, json::uuidFromJson);
            if (ids)
                hidden = QSet<QUuid>(ids.value().begin(), ids.value().end());
        }
        // A stored selection {A} without the flag becomes A plus all the additional types. Writing
        // it back sets the flag, so this happens once. Where writing isn't allowed the caller gets
        // the same set, and the store stays as it was.
        if (!l.store.boolean(kHiddenNoteTypesIncludeAdditional)) {
            for (const NoteType &t : NoteType::additionalBuiltIns())
                hidden.insert(t.id());
            if (l.writeMigrations)
                write(l.store, k, hidden);
        }
        return hidden;
    }
    static void write(PreferenceStore &store, const QString &k, const QSet<QUuid> &value)
    {
        saveJSON(store, k, uuidArray(value));
        // Has to go with the ids. Without it the next load would take the selection for an old one
        // and hide the additional types again, even those the user has just shown.
        store.setBool(kHiddenNoteTypesIncludeAdditional, true);
    }
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

// Installations that had finished the welcome guide before this setting existed get the menu;
// the choice is written at once.
template <typename T>
struct NewFileMenuFlag : Flag<T>
{
    static std::optional<T> read(const Loading &l, const QString &k)
    {
        if (const auto b = storedAs<bool>(l.store.value(k)))
            return *b;
        // Reached when no choice is stored. A finished guide gives true; a missing entry, a false
        // one or one that isn't a bool gives false.
        const bool enabled = l.store.contains(kHasCompletedOnboarding)
                             && storedAs<bool>(l.store.value(kHasCompletedOnboarding)).value_or(false);
        // A false is stored too. Otherwise someone who finishes the guide during this run would
        // find the menu switched on at the next launch.
        if (l.writeMigrations)
            l.store.setBool(k, enabled);
        return enabled;
    }
    static std::optional<PreferenceValue> registered(const T &) { return std::nullopt; }
};

} // namespace form

template <typename T>
bool sameValue(const T &a, const T &b)
{
    // This comparison decides whether a setter sends its signals. Note types, alone or in a list,
    // use the rule of NoteTypeRules; the other types need an operator==.
    if constexpr (std::is_same_v<T, NoteType> || std::is_same_v<T, QList<NoteType>>)
        return NoteTypeRules::sameValue(a, b);
    else
        return a == b;
}

} // namespace

// --- Construction -------------------------------------------------------------------------------------

AppSettings &AppSettings::shared()
{
    // The stores come before the instance, which keeps a reference to one and a pointer to the
    // other. The instance belongs to the thread of the first call, the one assertMainThread()
    // compares with, so that call has to come from the main thread.
    static std::unique_ptr<PreferenceStore> defaults = PreferenceFileStore::openApplicationDomain();
    static std::unique_ptr<PreferenceStore> group = AppGroupStore::openShared();
    static AppSettings *instance = new AppSettings(*defaults, group.get());
    return *instance;
}

// Neither store is owned, so both have to outlive the object. The order counts: fallbacks are
// registered before anything is read, and the mirrors copy fields that loadAll() has filled.
// Mirroring at the start brings the shared store up to date even if no setting changes in this
// run. A null shared store turns mirroring off.
AppSettings::AppSettings(PreferenceStore &defaults, PreferenceStore *sharedDefaults, QObject *parent)
    : QObject(parent), m_defaults(defaults), m_sharedDefaults(sharedDefaults), m_v(std::make_unique<Values>())
{
    PreferenceMap fallbacks;
#define QUILLANE_SETTING_FALLBACK(Type, name, Setter, key, Form, fallback, ...)                                        \
    if (const auto registered = form::Form<Type>::registered(fallback))                                                \
        fallbacks.insert(QStringLiteral(key), *registered);
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_FALLBACK)
#undef QUILLANE_SETTING_FALLBACK
    m_defaults.registerDefaults(fallbacks);
    loadAll();
    mirrorNewFileMenuSettings();
    mirrorGrantedMattersFolderPath();
}

AppSettings::~AppSettings() = default;

QString AppSettings::storedKey(Key k)
{
    // The cases come from the table, so a new row gets its key without a change here. The mirrors
    // use the same names, which means both stores know a setting by one key.
    switch (k) {
#define QUILLANE_SETTING_STORED_KEY(Type, name, Setter, key, ...)                                                      \
    case Key::name:                                                                                                    \
        return QStringLiteral(key);
        QUILLANE_APP_SETTINGS(QUILLANE_SETTING_STORED_KEY)
#undef QUILLANE_SETTING_STORED_KEY
    }
    return {};
}

void AppSettings::assertMainThread() const
{
    // Checked in debug builds; where Qt's asserts are compiled out this does nothing.
    Q_ASSERT_X(QThread::currentThread() == thread(), "AppSettings", "used off the main thread");
}

void AppSettings::loadAll()
{
    // A store that reports damage is read without migrations, so loading leaves its file alone.
    const Loading loading{m_defaults, *m_v, !m_defaults.isDamaged()};
// Assigns the fields directly, so loading sends no signals and runs no effects. Whatever a form
// can't read becomes the row's fallback.
#define QUILLANE_SETTING_LOAD(Type, name, Setter, key, Form, fallback, ...)                                            \
    m_v->name = form::Form<Type>::read(loading, QStringLiteral(key)).value_or(fallback);
    QUILLANE_APP_SETTINGS(QUILLANE_SETTING_LOAD)
#undef QUILLANE_SETTING_LOAD
}

// --- Getters and setters --------------------------------------------------------------------------------

template <typename Form, typename T>
bool AppSettings::commit(Key key, T &field, const T &value, Mirror mirror, Effect effect)
{
    assertMainThread();
    // Compared before the assignment, after which the two would be equal.
    const bool changed = !sameValue(field, value);
    field = value;
    // Written even when the value is the same, so choosing what happens to be the fallback still
    // leaves a stored choice behind.
    Form::write(m_defaults, storedKey(key), value);
    // The mirrors and effects read the fields, not the value passed in, so they have to come after
    // the assignment.
    switch (mirror) {
    case Mirror::none:
        break;
    case Mirror::mattersFolder:
        mirrorGrantedMattersFolderPath();
        break;
    case Mirror::newFileMenu:
        mirrorNewFileMenuSettings();
        break;
    }
    runEffect(effect, changed);
    return changed;
}

// The signals come last, so a slot finds the field, the store and the mirror up to date.
// setSnippets(), for example, sends snippetsChanged() and then changed(Key::snippets); setting an
// equal list sends neither.
#define QUILLANE_SETTING_DEFINE(Type, name, Setter, key, Form, fallback, mirror, effect)                               \
    Type AppSettings::name() const                                                                                     \
    {                                                                                                                  \
        assertMainThread();                                                                                            \
        return m_v->name;                                                                                              \
    }                                                                                                                  \
    void AppSettings::Setter(const Type &value)                                                                        \
    {                                                                                                                  \
        if (commit<form::Form<Type>>(Key::name, m_v->name, value, Mirror::mirror, Effect::effect)) {                   \
            emit name##Changed();                                                                                      \
            emit changed(Key::name);                                                                                   \
        }                                                                                                              \
    }
QUILLANE_APP_SETTINGS(QUILLANE_SETTING_DEFINE)
#undef QUILLANE_SETTING_DEFINE

void AppSettings::runEffect(Effect effect, bool changed)
{
    switch (effect) {
    case Effect::none:
        break;
    case Effect::taskbar:
        // Applied even when the value is the same, which lets a repeated set bring the taskbar
        // back in line. Without a presence object there is nothing to do.
        if (m_taskbarPresence)
            m_taskbarPresence->setShowsInTaskbar(m_v->showDockIcon);
        break;
    case Effect::searchIndex:
        // Unlike the taskbar, the index is left alone when the value is the same, as a reindex or
        // a removal would be work for nothing.
        if (!changed || !m_searchIndex)
            break;
        if (m_v->spotlightIndexingEnabled) {
            // An empty name is passed on as absent, so the index gets no value instead of a blank
            // one.
            auto present = [](const QString &s) { return s.isEmpty() ? std::nullopt : std::optional<QString>(s); };
            m_searchIndex->reindexRecentNotes(present(m_v->authorName), present(m_v->firmName));
        } else {
            m_searchIndex->removeAllItems();
        }
        break;
    }
}

// --- Mirrors -------------------------------------------------------------------------------------------

void AppSettings::mirrorGrantedMattersFolderPath()
{
    if (!m_sharedDefaults)
        return;
    const QString k = storedKey(Key::grantedMattersFolderPath);
    // No folder is expressed by a missing key, not by an empty string.
    if (m_v->grantedMattersFolderPath.isEmpty())
        m_sharedDefaults->remove(k);
    else
        m_sharedDefaults->setString(k, m_v->grantedMattersFolderPath);
}

// Sends the switch and the kinds together, whichever of the two was set. The kinds go through the
// same codec as the stored JSON and so in the fixed order.
void AppSettings::mirrorNewFileMenuSettings()
{
    if (!m_sharedDefaults)
        return;
    const bool enabled = m_v->enableNewFileMenu;
    const QByteArray kinds = json::encode(JsonCodec<QSet<NewFileType>>::encode(m_v->enabledFileTypes));
    // One step, so the helper never sees the switch of one state with the kinds of another.
    m_sharedDefaults->update([&](PreferenceMap &values) {
        values.insert(storedKey(Key::enableNewFileMenu), enabled);
        values.insert(storedKey(Key::enabledFileTypes), kinds);
    });
}

// --- Note types, templates and file kinds ----------------------------------------------------------

QList<NoteType> AppSettings::orderedBuiltInNoteTypes() const
{
    assertMainThread();
    return NoteTypeRules::orderedBuiltIns(m_v->industryProfile);
}

QList<NoteType> AppSettings::visibleBuiltInNoteTypes() const
{
    assertMainThread();
    return NoteTypeRules::visibleBuiltIns(m_v->industryProfile, m_v->hiddenNoteTypeIDs);
}

// Does nothing once the user has customised the types. Otherwise it takes over the profile's
// hidden set and moves the default only if that set hides it: to the first visible built-in, or to
// the first custom type when no built-in is visible. With nothing to select, the default stays.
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
    if (NoteTypeRules::nameTaken(name, m_v->customNoteTypes))
        return false;
    // Changes are made on a copy and go through the setter. Editing the field in place would make
    // commit() find no difference, and no signal would be sent.
    QList<NoteType> types = m_v->customNoteTypes;
    types.append(NoteType(QUuid::createUuid(), name, false));
    setCustomNoteTypes(types);
    return true;
}

// Removes the type, then its template, then replaces it as the default. By the time a new default
// is picked the type is off the list and can't be picked again. Each step signals by itself, so a
// slot for the first still sees the deleted type as the default. An unknown id changes nothing and
// sends no signal.
void AppSettings::deleteCustomNoteType(const QUuid &id)
{
    assertMainThread();
    QList<NoteType> types = m_v->customNoteTypes;
    types.removeIf([&](const NoteType &t) { return t.id() == id; });
    setCustomNoteTypes(types);
    NoteTemplateMap templates = m_v->noteTemplates;
    templates.remove(id);
    setNoteTemplates(templates);
    if (m_v->defaultNoteType.id() == id) {
        // File Note, unless the user hid it: a default the panel doesn't list would open every
        // new note with a type the user can't pick again.
        const QList<NoteType> selectable = visibleBuiltInNoteTypes() + m_v->customNoteTypes;
        const bool fileNoteVisible = std::any_of(selectable.begin(), selectable.end(),
                                                 [](const NoteType &t) { return t == NoteType::fileNote(); });
        setDefaultNoteType(fileNoteVisible || selectable.isEmpty() ? NoteType::fileNote() : selectable.constFirst());
    }
}

void AppSettings::moveCustomNoteTypes(const QSet<int> &sourcePositions, int destination)
{
    assertMainThread();
    setCustomNoteTypes(NoteTypeRules::moved(m_v->customNoteTypes, sourcePositions, destination));
}

bool AppSettings::hideNoteType(const QUuid &id)
{
    assertMainThread();
    // Works out what would be left before anything changes. With A as the one visible type and no
    // custom types, hiding A leaves nothing, so the call returns false and the settings stay as
    // they were.
    QList<NoteType> left = visibleBuiltInNoteTypes() + m_v->customNoteTypes;
    left.removeIf([&](const NoteType &t) { return t.id() == id; });
    if (left.isEmpty())
        return false; // the last selectable type stays
    QSet<QUuid> hidden = m_v->hiddenNoteTypeIDs;
    hidden.insert(id);
    setHiddenNoteTypeIDs(hidden);
    // Needed for the choice to last: without the flag the next load would take the profile's
    // hidden set and ignore the stored ids.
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
    // Set here as well, since showing a type is as much a choice as hiding one and must not be
    // undone by the next profile.
    setNoteTypesCustomised(true);
}

std::optional<NoteType> AppSettings::noteTypeFor(const std::optional<QUuid> &noteTypeID,
                                                 const QString &noteTypeName) const
{
    // Searches the ordered built-ins, not the visible ones, so a note whose type has since been
    // hidden still finds it.
    return NoteTypeRules::find(orderedBuiltInNoteTypes() + m_v->customNoteTypes, noteTypeID, noteTypeName);
}

std::optional<QString> AppSettings::noteTemplate(const QUuid &noteTypeID) const
{
    assertMainThread();
    return NoteTemplates::lookup(m_v->noteTemplates, noteTypeID);
}

void AppSettings::setTemplate(const QString &templateText, const QUuid &noteTypeID)
{
    assertMainThread();
    // The map is replaced as a whole, so changing one type's template signals a change of all
    // templates.
    setNoteTemplates(NoteTemplates::withTemplate(m_v->noteTemplates, templateText, noteTypeID));
}

void AppSettings::toggleFileType(NewFileType kind)
{
    assertMainThread();
    QSet<NewFileType> kinds = m_v->enabledFileTypes;
    if (kinds.contains(kind))
        kinds.remove(kind);
    else
        kinds.insert(kind);
    // Switching off the last kind leaves an empty set; the menu's own switch is not touched.
    setEnabledFileTypes(kinds);
}

// --- Document and display settings ---------------------------------------------------------------------

QString AppSettings::attendeesLabel() const
{
    assertMainThread();
    // An override that is set but empty still wins; the profile's label is used when there is no
    // override at all.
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
    // These labels come from the profile alone. The attendees and call-with labels can be
    // overridden and have getters of their own above.
    switch (PDFField::Value(field)) {
    case PDFField::referenceNumber:
        return m.referenceNumberLabel;
    case PDFField::primaryName:
        return m.primaryNameLabel;
    case PDFField::secondaryName:
        return m.secondaryNameLabel;
    case PDFField::category:
        return m.categoryLabel;
    case PDFField::date:
        return m.dateLabel;
    case PDFField::author:
        return m.authorLabel;
    case PDFField::telephone:
        return m.telephoneLabel;
    case PDFField::duration:
        return m.durationLabel;
    }
    return {};
}

DocumentSettingsSnapshot AppSettings::documentSettingsSnapshot() const
{
    assertMainThread();
    // Filled for all cases of PDFField, so a reader of the map finds an entry for each. The two
    // labels with overrides travel as separate fields.
    QHash<PDFField, QString> labels;
    for (const PDFField &field : PDFField::allCases())
        labels.insert(field, label(field));
    return DocumentSettingsSnapshot({.pageSize = m_v->pageSize,
                                     .pageMargins = m_v->pageMargins,
                                     .logoImageData = m_v->logoImageData,
                                     .dateFormatStyle = m_v->dateFormatStyle,
                                     .labels = labels,
                                     .timeFormat = m_v->timeFormat,
                                     .attendeesLabel = attendeesLabel(),
                                     .callWithLabel = callWithLabel(),
                                     .logoMaxHeight = m_v->logoMaxHeight,
                                     .letterheadDetail = m_v->letterheadDetail});
}

// --- Industry profiles ------------------------------------------------------------------------------------

FolderDetectionMethod AppSettings::defaultFolderDetectionMethod(ParsingPattern::PatternType pattern)
{
    return ProfileDefaults::folderDetectionMethod(pattern);
}

SubfolderMode AppSettings::defaultSubfolderMode(ParsingPattern::PatternType pattern)
{
    return ProfileDefaults::subfolderMode(pattern);
}

QStringList AppSettings::defaultSubfolderNames(ParsingPattern::PatternType pattern)
{
    return ProfileDefaults::subfolderNames(pattern);
}

void AppSettings::applyIndustryProfile(const IndustryProfile &profile)
{
    assertMainThread();
    const auto pattern = profile.parsingPattern.patternType;
    // The profile has to be set first, because applyProfileNoteTypes() reads it from the field. A
    // slot for this first signal sees the new profile with the folder settings still as they were.
    // Those are then replaced by the pattern's defaults, even where the user had changed them.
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
    // Compares the three folder settings that applyIndustryProfile() would overwrite. The note
    // types, and whether this profile is the current one, play no part.
    return m_v->folderDetectionMethod == defaultFolderDetectionMethod(pattern)
           && m_v->subfolderMode == defaultSubfolderMode(pattern)
           && m_v->subfolderNames == defaultSubfolderNames(pattern);
}

} // namespace quillane
