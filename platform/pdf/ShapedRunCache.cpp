#include "platform/pdf/ShapedRunCache.h"

#include <pango/pango.h>

#include <cstring>
#include <optional>

namespace quillane::pdf {

namespace {

// Harfbuzz looks at up to five characters on either side of a run for contextual rules.
constexpr int kContext = 5;

template <typename T>
void appendValue(QByteArray &key, const T &value)
{
    key.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void appendString(QByteArray &key, const char *s)
{
    key.append(s ? s : "");
    key.append('\0');
}

// What an attribute carried by the run's analysis adds to its key; nothing for ink, which never
// changes a glyph, and none at all for an attribute of a kind not read here, whose run is then
// shaped afresh every time.
bool appendAttribute(QByteArray &key, PangoAttribute *attr)
{
    switch (attr->klass->type) {
    case PANGO_ATTR_FOREGROUND:
    case PANGO_ATTR_BACKGROUND:
    case PANGO_ATTR_UNDERLINE_COLOR:
    case PANGO_ATTR_STRIKETHROUGH_COLOR:
    case PANGO_ATTR_FOREGROUND_ALPHA:
    case PANGO_ATTR_BACKGROUND_ALPHA:
        return true;
    default:
        break;
    }
    appendValue(key, int(attr->klass->type));
    if (const PangoAttrInt *i = pango_attribute_as_int(attr)) {
        appendValue(key, i->value);
    } else if (const PangoAttrFloat *f = pango_attribute_as_float(attr)) {
        appendValue(key, f->value);
    } else if (const PangoAttrString *s = pango_attribute_as_string(attr)) {
        appendString(key, s->value);
    } else if (const PangoAttrLanguage *l = pango_attribute_as_language(attr)) {
        appendString(key, pango_language_to_string(l->value));
    } else if (const PangoAttrFontFeatures *features = pango_attribute_as_font_features(attr)) {
        appendString(key, features->features);
    } else if (const PangoAttrSize *size = pango_attribute_as_size(attr)) {
        appendValue(key, size->size);
        appendValue(key, size->absolute);
    } else if (const PangoAttrFontDesc *desc = pango_attribute_as_font_desc(attr)) {
        char *name = pango_font_description_to_string(desc->desc);
        appendString(key, name);
        g_free(name);
    } else {
        return false;
    }
    return true;
}

// What a run's key says of its font, kept on the font itself: describing a font costs more than
// finding its run, and a font is used only on the thread whose font map made it.
const QByteArray &fontKey(PangoFont *font)
{
    static const GQuark quark = g_quark_from_static_string("quillane-shaped-run-font");
    if (const auto *known = static_cast<const QByteArray *>(g_object_get_qdata(G_OBJECT(font), quark)))
        return *known;
    auto *key = new QByteArray;
    PangoFontDescription *desc = pango_font_describe_with_absolute_size(font);
    char *name = pango_font_description_to_string(desc);
    appendString(*key, name);
    g_free(name);
    pango_font_description_free(desc);
    // Two faces may share a name; the number of glyphs tells most of them apart.
    appendValue(*key, hb_face_get_glyph_count(hb_font_get_face(pango_font_get_hb_font(font))));
    g_object_set_qdata_full(G_OBJECT(font), quark, key, [](gpointer k) { delete static_cast<QByteArray *>(k); });
    return *key;
}

std::optional<QByteArray> runKey(const PangoItem *item, const char *text, int length, const PangoLogAttr *logAttrs)
{
    const PangoAnalysis &a = item->analysis;
    QByteArray key;
    key.reserve(item->length + 64 + int(sizeof(PangoLogAttr)) * (item->num_chars + 1));
    key.append(fontKey(a.font));
    appendValue(key, a.level);
    appendValue(key, a.gravity);
    appendValue(key, a.flags);
    appendValue(key, a.script);
    appendString(key, a.language ? pango_language_to_string(a.language) : "");
    for (GSList *l = a.extra_attrs; l; l = l->next) {
        if (!appendAttribute(key, static_cast<PangoAttribute *>(l->data)))
            return std::nullopt;
    }
    // The run's characters with the context on either side.
    const char *start = text + item->offset;
    const char *end = start + item->length;
    const char *before = start;
    for (int i = 0; i < kContext && before > text; ++i)
        before = g_utf8_find_prev_char(text, before);
    const char *after = end;
    for (int i = 0; i < kContext && after < text + length; ++i)
        after = g_utf8_next_char(after);
    appendValue(key, int(start - before));
    appendValue(key, int(after - end));
    key.append(before, int(after - before));
    if (logAttrs)
        key.append(reinterpret_cast<const char *>(logAttrs), int(sizeof(PangoLogAttr)) * (item->num_chars + 1));
    return key;
}

std::size_t glyphBytes(const PangoGlyphString *glyphs)
{
    return sizeof(PangoGlyphString) + std::size_t(glyphs->num_glyphs) * (sizeof(PangoGlyphInfo) + sizeof(gint));
}

void copyGlyphs(const PangoGlyphString *from, PangoGlyphString *to)
{
    pango_glyph_string_set_size(to, from->num_glyphs);
    std::memcpy(to->glyphs, from->glyphs, sizeof(PangoGlyphInfo) * std::size_t(from->num_glyphs));
    std::memcpy(to->log_clusters, from->log_clusters, sizeof(gint) * std::size_t(from->num_glyphs));
}

// A list node, a hash node and the key's and glyph string's allocations.
constexpr std::size_t kEntryOverhead = 128;

} // namespace

ShapedRunCache::ShapedRunCache(std::size_t capacityBytes) : m_capacity(capacityBytes) {}

ShapedRunCache::~ShapedRunCache()
{
    for (Entry &e : m_order)
        pango_glyph_string_free(e.glyphs);
}

ShapedRunCache &ShapedRunCache::shared()
{
    static ShapedRunCache cache(16u << 20);
    return cache;
}

void ShapedRunCache::shape(const PangoItem *item, const char *text, int length, const PangoLogAttr *logAttrs,
                           PangoGlyphString *glyphs)
{
    auto *shapedItem = const_cast<PangoItem *>(item);
    auto *attrs = const_cast<PangoLogAttr *>(logAttrs);
    const std::optional<QByteArray> key = runKey(item, text, length, logAttrs);
    if (!key) {
        pango_shape_item(shapedItem, text, length, attrs, glyphs, PANGO_SHAPE_NONE);
        return;
    }
    {
        const std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(*key);
        if (found != m_index.constEnd()) {
            m_order.splice(m_order.begin(), m_order, found.value());
            copyGlyphs(m_order.front().glyphs, glyphs);
            return;
        }
    }
    // Shaping runs unlocked: every thread shapes with fonts of its own font map.
    pango_shape_item(shapedItem, text, length, attrs, glyphs, PANGO_SHAPE_NONE);
    const std::size_t bytes = std::size_t(key->size()) + glyphBytes(glyphs) + kEntryOverhead;
    if (bytes > m_capacity)
        return;
    const std::lock_guard lock(m_mutex);
    if (m_index.contains(*key))
        return;
    m_order.push_front(Entry{*key, pango_glyph_string_copy(glyphs), bytes});
    m_index.insert(*key, m_order.begin());
    m_bytes += bytes;
    while (m_bytes > m_capacity) {
        Entry &oldest = m_order.back();
        m_bytes -= oldest.bytes;
        m_index.remove(oldest.key);
        pango_glyph_string_free(oldest.glyphs);
        m_order.pop_back();
    }
}

std::size_t ShapedRunCache::bytes() const
{
    const std::lock_guard lock(m_mutex);
    return m_bytes;
}

std::size_t ShapedRunCache::runs() const
{
    const std::lock_guard lock(m_mutex);
    return m_order.size();
}

} // namespace quillane::pdf
