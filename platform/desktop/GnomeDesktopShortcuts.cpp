/*
 * Reads GNOME's keybindings through GSettings and turns them into key combinations.
 * heldCombinations walks the keys of each installed schema, then the custom bindings whose paths
 * one of those keys lists; accelerators fetches the texts and collect passes them to
 * parseAccelerator, keeping the usable ones once each. watchChanges is separate: it holds its own
 * GSettings objects and only reports that something changed, leaving the caller to read again.
 * Schemas are looked up before use throughout, since GLib ends the process when settings are
 * created by the name of a missing schema.
 */
#include "platform/desktop/GnomeDesktopShortcuts.h"

#include <QHash>
#include <QLoggingCategory>
#include <QRegularExpression>

// GLib names a struct member "signals"; Qt's keyword macro must not rewrite it.
#undef signals
#include <gio/gio.h>

#include <memory>
#include <vector>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcGnomeShortcuts, "com.quillane.DesktopShortcuts", QtInfoMsg)

template <typename T, void (*Free)(T *)>
struct GFree
{
    void operator()(T *p) const
    {
        if (p)
            Free(p);
    }
};
// g_object_unref takes an untyped pointer, while GFree needs a function that takes exactly
// GSettings *, hence this wrapper.
void unrefObject(GSettings *settings)
{
    g_object_unref(settings);
}
using SchemaPtr = std::unique_ptr<GSettingsSchema, GFree<GSettingsSchema, g_settings_schema_unref>>;
using SettingsPtr = std::unique_ptr<GSettings, GFree<GSettings, unrefObject>>;
using VariantPtr = std::unique_ptr<GVariant, GFree<GVariant, g_variant_unref>>;

// Gives null when the schema is not installed or there is no schema source at all. TRUE extends
// the search to the parent sources, so schemas in the other data directories are found too.
SchemaPtr lookUp(const char *id)
{
    GSettingsSchemaSource *source = g_settings_schema_source_get_default();
    return SchemaPtr(source ? g_settings_schema_source_lookup(source, id, TRUE) : nullptr);
}

// A key's accelerators: keybinding keys hold a list, older media keys one string.
QStringList accelerators(GSettings *settings, const char *key)
{
    // g_settings_get_value returns a reference the caller owns; VariantPtr releases it after the
    // texts have been copied. A value of another type, such as a boolean or a number, leaves the
    // list empty.
    const VariantPtr value(g_settings_get_value(settings, key));
    QStringList out;
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
        out.append(QString::fromUtf8(g_variant_get_string(value.get(), nullptr)));
    } else if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        gsize count = 0;
        const gchar **items = g_variant_get_strv(value.get(), &count);
        for (gsize i = 0; i < count; ++i)
            out.append(QString::fromUtf8(items[i]));
        // g_variant_get_strv allocates only the array; the strings belong to the variant, so
        // g_strfreev would free memory that isn't ours.
        g_free(items);
    }
    return out;
}

// Adds the usable combinations among the values to the list. One unreadable value is logged and
// skipped without losing the others of the same key.
void collect(const QString &where, const QStringList &values, QList<HotKeyCombination> &held)
{
    if (values.isEmpty())
        qCDebug(lcGnomeShortcuts, "%s holds no shortcut", qUtf8Printable(where));
    for (const QString &value : values) {
        // Both mean "no shortcut here", which GNOME writes for most of its keys.
        if (value.isEmpty() || value == QLatin1String("disabled"))
            continue;
        const auto combination = GnomeDesktopShortcuts::parseAccelerator(value);
        if (!combination) {
            qCInfo(lcGnomeShortcuts, "Ignoring %s: \"%s\" is not an accelerator", qUtf8Printable(where),
                   qUtf8Printable(value));
            continue;
        }
        // Keysym 0 marks an accelerator that was understood but can't collide with one of ours.
        // The contains check keeps the list free of duplicates when several keys share a
        // combination.
        if (combination->keysym != 0 && !held.contains(*combination))
            held.append(*combination);
    }
}

// X's names of the printable ASCII keys that are not letters or digits, as GTK writes them in an
// accelerator ("<Super>comma"); their keysyms are their characters.
std::optional<quint32> characterKeyNamed(const QString &name)
{
    static const QHash<QString, char> names{
        {QStringLiteral("space"), ' '},        {QStringLiteral("exclam"), '!'},
        {QStringLiteral("quotedbl"), '"'},     {QStringLiteral("numbersign"), '#'},
        {QStringLiteral("dollar"), '$'},       {QStringLiteral("percent"), '%'},
        {QStringLiteral("ampersand"), '&'},    {QStringLiteral("apostrophe"), '\''},
        {QStringLiteral("quoteright"), '\''},  {QStringLiteral("parenleft"), '('},
        {QStringLiteral("parenright"), ')'},   {QStringLiteral("asterisk"), '*'},
        {QStringLiteral("plus"), '+'},         {QStringLiteral("comma"), ','},
        {QStringLiteral("minus"), '-'},        {QStringLiteral("period"), '.'},
        {QStringLiteral("slash"), '/'},        {QStringLiteral("colon"), ':'},
        {QStringLiteral("semicolon"), ';'},    {QStringLiteral("less"), '<'},
        {QStringLiteral("equal"), '='},        {QStringLiteral("greater"), '>'},
        {QStringLiteral("question"), '?'},     {QStringLiteral("at"), '@'},
        {QStringLiteral("bracketleft"), '['},  {QStringLiteral("backslash"), '\\'},
        {QStringLiteral("bracketright"), ']'}, {QStringLiteral("asciicircum"), '^'},
        {QStringLiteral("underscore"), '_'},   {QStringLiteral("grave"), '`'},
        {QStringLiteral("quoteleft"), '`'},    {QStringLiteral("braceleft"), '{'},
        {QStringLiteral("bar"), '|'},          {QStringLiteral("braceright"), '}'},
        {QStringLiteral("asciitilde"), '~'},
    };
    // The lookup is case-sensitive, as keysym names are: "comma" gives 44, the code of ',', but
    // "Comma" is not found.
    const auto found = names.constFind(name);
    if (found == names.constEnd())
        return std::nullopt;
    return quint32(*found);
}

// Watches the installed schemas for as long as it lives.
class SettingsWatch final : public QObject
{
public:
    // The callback is called without a test for emptiness, so it must hold a function.
    explicit SettingsWatch(std::function<void()> changed) : m_changed(std::move(changed)) {}
    ~SettingsWatch() override
    {
        for (GSettings *settings : m_settings) {
            // The handler carries a bare pointer to this object. It is disconnected before the
            // reference is dropped, because the GSettings could live on if something else still
            // held it.
            g_signal_handlers_disconnect_by_data(settings, this);
            g_object_unref(settings);
        }
    }

    void watch(GSettingsSchema *schema)
    {
        // The reference made here is kept in m_settings and released by the destructor. The null
        // path means the schema must have a fixed path of its own.
        GSettings *settings = g_settings_new_full(schema, nullptr, nullptr);
        // Connected before the keys are read below; in the reverse order those reads would not
        // count for this handler.
        g_signal_connect(settings, "changed", G_CALLBACK(&SettingsWatch::onChanged), this);
        // GSettings tells of a change only to a key read since the handler was connected.
        gchar **keys = g_settings_schema_list_keys(schema);
        for (gchar **key = keys; key && *key; ++key)
            g_variant_unref(g_settings_get_value(settings, *key));
        g_strfreev(keys);
        m_settings.push_back(settings);
    }

private:
    // Has the C signature of the "changed" signal, with the watch as user data. It runs once for
    // each changed key, so one action of the user can call m_changed several times.
    static void onChanged(GSettings *, const gchar *, gpointer self)
    {
        static_cast<SettingsWatch *>(self)->m_changed();
    }

    std::function<void()> m_changed;
    std::vector<GSettings *> m_settings;
};

} // namespace

const QStringList GnomeDesktopShortcuts::kSchemas{
    QStringLiteral("org.gnome.desktop.wm.keybindings"), QStringLiteral("org.gnome.shell.keybindings"),
    QStringLiteral("org.gnome.mutter.keybindings"), QStringLiteral("org.gnome.settings-daemon.plugins.media-keys")};

GnomeDesktopShortcuts::GnomeDesktopShortcuts(QStringList schemas) : m_schemas(std::move(schemas)) {}

// Creates its GSettings anew on each call and shares none with the watch, so a reading on a pool
// thread doesn't touch the objects that the watch uses.
QList<HotKeyCombination> GnomeDesktopShortcuts::heldCombinations() const
{
    QList<HotKeyCombination> held;
    for (const QString &id : m_schemas) {
        const QByteArray schemaID = id.toUtf8();
        const SchemaPtr schema = lookUp(schemaID.constData());
        if (!schema) {
            qCInfo(lcGnomeShortcuts, "No schema %s: its shortcuts can't be checked", schemaID.constData());
            continue;
        }
        const SettingsPtr settings(g_settings_new_full(schema.get(), nullptr, nullptr));
        gchar **keys = g_settings_schema_list_keys(schema.get());
        for (gchar **key = keys; key && *key; ++key) {
            const QString where = id + QLatin1Char(' ') + QString::fromUtf8(*key);
            // This key is a string list like the keybindings, but it holds settings paths; collect
            // would report each of them as a broken accelerator.
            if (qstrcmp(*key, kCustomListKey) == 0)
                continue;
            collect(where, accelerators(settings.get(), *key), held);
        }
        g_strfreev(keys);

        // Asking GSettings for a key the schema lacks ends the process, so the list is read only
        // where it exists.
        if (!g_settings_schema_has_key(schema.get(), kCustomListKey))
            continue;
        // Each custom keybinding is the relocatable schema at the path the list names.
        QStringList paths = accelerators(settings.get(), kCustomListKey);
        if (paths.size() > kMaxEntries) {
            qCInfo(lcGnomeShortcuts, "%lld custom shortcuts: only the first %d are read",
                   static_cast<long long>(paths.size()), kMaxEntries);
            paths.resize(kMaxEntries);
        }
        if (paths.isEmpty())
            continue;
        const SchemaPtr custom = lookUp(kCustomSchema);
        if (!custom) {
            qCInfo(lcGnomeShortcuts, "No schema %s: custom shortcuts can't be checked", kCustomSchema);
            continue;
        }
        // GSettings accepts only paths that begin and end with a slash and have no double slash.
        // The paths are user data, so they are matched first: "/org/custom0/" passes,
        // "org/custom0/" and "/org//custom0/" don't.
        static const QRegularExpression validPath(QStringLiteral("^/([-A-Za-z0-9_.]+/)+$"));
        for (const QString &path : paths) {
            if (!validPath.match(path).hasMatch()) {
                qCInfo(lcGnomeShortcuts, "Ignoring the custom shortcut at \"%s\": not a settings path",
                       qUtf8Printable(path));
                continue;
            }
            const SettingsPtr binding(g_settings_new_full(custom.get(), nullptr, path.toUtf8().constData()));
            collect(QStringLiteral("custom shortcut ") + path, accelerators(binding.get(), "binding"), held);
        }
    }
    return held;
}

std::unique_ptr<QObject> GnomeDesktopShortcuts::watchChanges(std::function<void()> changed) const
{
    auto watch = std::make_unique<SettingsWatch>(std::move(changed));
    // Schemas that are not installed are passed over. The watch is returned even if none was
    // found; it then never calls back.
    for (const QString &id : m_schemas)
        if (const SchemaPtr schema = lookUp(id.toUtf8().constData()))
            watch->watch(schema.get());
    return watch;
}

// Takes the leading <...> modifiers one by one, then reads the rest as the key. "<Primary><Alt>t"
// gives Control at positions 0 to 8, Alt at 9 to 13, and "t" as keysym 0x74. An unreadable text
// gives no value, while a readable one that can't be ours gives keysym 0, so that collect
// complains only about the first kind.
std::optional<HotKeyCombination> GnomeDesktopShortcuts::parseAccelerator(const QString &accelerator)
{
    HotKeyCombination combination;
    // Cleared by a modifier or key we never use. Parsing still goes on, so that a malformed rest
    // is reported as unreadable.
    bool usable = true;
    qsizetype at = 0;
    while (at < accelerator.size() && accelerator.at(at) == QLatin1Char('<')) {
        const qsizetype close = accelerator.indexOf(QLatin1Char('>'), at);
        if (close < 0)
            return std::nullopt;
        // Modifier names are compared in lower case, so "<Primary>" and "<primary>" are the same.
        const QString name = accelerator.mid(at + 1, close - at - 1).toLower();
        at = close + 1;
        if (name == QLatin1String("control") || name == QLatin1String("ctrl") || name == QLatin1String("ctl")
            || name == QLatin1String("primary"))
            combination.modifiers |= HotKeyModifier::Control;
        else if (name == QLatin1String("alt") || name == QLatin1String("mod1"))
            combination.modifiers |= HotKeyModifier::Alt;
        else if (name == QLatin1String("shift") || name == QLatin1String("shft"))
            combination.modifiers |= HotKeyModifier::Shift;
        else if (name == QLatin1String("super") || name == QLatin1String("mod4"))
            combination.modifiers |= HotKeyModifier::Super;
        else if (name == QLatin1String("meta") || name == QLatin1String("hyper") || name == QLatin1String("release")
                 || (name.size() == 4 && name.startsWith(QLatin1String("mod")) && name.at(3) >= QLatin1Char('2')
                     && name.at(3) <= QLatin1Char('5')))
            usable = false; // a real modifier, but never one of ours
        else
            return std::nullopt;
    }
    const QString key = accelerator.mid(at);
    static const QRegularExpression keyName(QStringLiteral("^[A-Za-z0-9_]+$"));
    // A single printable character is its own keysym. Letters are lowered, so "<Super>A" and
    // "<Super>a" compare equal and are listed once; Shift counts only when written as a modifier.
    if (key.size() == 1 && key.at(0).unicode() > 0x20 && key.at(0).unicode() < 0x7f) {
        combination.keysym = key.at(0).toLower().unicode();
    } else if (const auto named = characterKeyNamed(key)) {
        combination.keysym = *named;
    } else if (key.size() > 1 && keyName.match(key).hasMatch()) {
        usable = false; // a named key: F1, Left, space, XF86AudioPlay…
    } else {
        // Also reached when nothing follows the modifiers, as in "<Super>".
        return std::nullopt;
    }
    // Overrides a key that was read properly: "<Hyper>a" first gets keysym 97 and leaves with 0.
    // Without this it would pass for a plain "a", since Hyper is not recorded in the modifiers.
    if (!usable)
        combination.keysym = 0;
    return combination;
}

} // namespace quillane
