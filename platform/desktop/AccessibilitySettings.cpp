#include "platform/desktop/AccessibilitySettings.h"

#include <QByteArray>

#include <optional>

// GLib names a struct member "signals"; Qt's keyword macro must not rewrite it.
#undef signals
#include <gio/gio.h>

namespace quillane {

namespace {

// QUILLANE_REDUCE_MOTION and QUILLANE_INCREASE_CONTRAST ("1" or "0") override the desktop, so a
// test or a screenshot can show either look on any machine.
std::optional<bool> overrideFromEnvironment(const char *name)
{
    const QByteArray value = qgetenv(name);
    if (value.isEmpty())
        return std::nullopt;
    return value != "0";
}

// GNOME keeps animation in "org.gnome.desktop.interface enable-animations" and high contrast in
// "org.gnome.desktop.a11y.interface high-contrast"; it has no separate transparency switch, so a
// user who asks for high contrast gets solid surfaces too.
class GSettingsAccessibilitySettings final : public AccessibilitySettings
{
public:
    GSettingsAccessibilitySettings()
    {
        m_interface = open("org.gnome.desktop.interface", "enable-animations");
        m_a11y = open("org.gnome.desktop.a11y.interface", "high-contrast");
    }
    ~GSettingsAccessibilitySettings() override
    {
        for (GSettings *s : {m_interface, m_a11y}) {
            if (s)
                g_object_unref(s);
        }
    }

    bool reduceMotion() const override
    {
        if (const auto forced = overrideFromEnvironment("QUILLANE_REDUCE_MOTION"))
            return *forced;
        return m_interface && !g_settings_get_boolean(m_interface, "enable-animations");
    }
    bool increasedContrast() const override
    {
        if (const auto forced = overrideFromEnvironment("QUILLANE_INCREASE_CONTRAST"))
            return *forced;
        return m_a11y && g_settings_get_boolean(m_a11y, "high-contrast");
    }
    bool reduceTransparency() const override { return increasedContrast(); }

private:
    // The settings object, or null when the schema or key is not installed (g_settings_new would
    // abort on a missing schema).
    GSettings *open(const char *schemaID, const char *key)
    {
        GSettingsSchemaSource *source = g_settings_schema_source_get_default();
        if (!source)
            return nullptr;
        GSettingsSchema *schema = g_settings_schema_source_lookup(source, schemaID, TRUE);
        if (!schema)
            return nullptr;
        const bool hasKey = g_settings_schema_has_key(schema, key);
        g_settings_schema_unref(schema);
        if (!hasKey)
            return nullptr;
        GSettings *settings = g_settings_new(schemaID);
        // Delivered by GLib's main loop, which Qt's event dispatcher runs on Linux.
        g_signal_connect(settings, "changed", G_CALLBACK(+[](GSettings *, gchar *, gpointer self) {
                             emit static_cast<GSettingsAccessibilitySettings *>(self)->changed();
                         }),
                         this);
        return settings;
    }

    GSettings *m_interface = nullptr;
    GSettings *m_a11y = nullptr;
};

} // namespace

AccessibilitySettings &AccessibilitySettings::system()
{
    static auto *settings = new GSettingsAccessibilitySettings;
    return *settings;
}

} // namespace quillane
