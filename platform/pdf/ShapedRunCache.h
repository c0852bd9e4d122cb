#pragma once

#include <QByteArray>
#include <QHash>

#include <cstddef>
#include <list>
#include <mutex>

typedef struct _PangoGlyphString PangoGlyphString;
typedef struct _PangoItem PangoItem;
typedef struct _PangoLogAttr PangoLogAttr;

namespace quillane::pdf {

// The glyphs of runs of text already shaped in this process, for the next time the same run is
// set: notes repeat their words and phrases, and shaping them (kerning included) is the dearest
// step of laying a note out. A run is known by everything that changes its glyphs: the resolved
// font and its size, script, language, direction and other analysis, the text, the characters
// around it that contextual rules may look at, and its break attributes. Bounded in bytes, the
// least recently used run leaving first; one cache is shared by every document, on any thread.
class ShapedRunCache
{
public:
    explicit ShapedRunCache(std::size_t capacityBytes);
    ~ShapedRunCache();
    ShapedRunCache(const ShapedRunCache &) = delete;
    ShapedRunCache &operator=(const ShapedRunCache &) = delete;

    // The process's cache, 16 MB.
    static ShapedRunCache &shared();

    // Puts into `glyphs` what pango_shape_item gives for `item` of the paragraph `text`, shaping
    // only a run not seen before.
    void shape(const PangoItem *item, const char *text, int length, const PangoLogAttr *logAttrs,
               PangoGlyphString *glyphs);

    std::size_t bytes() const;
    std::size_t runs() const;

private:
    struct Entry
    {
        QByteArray key;
        PangoGlyphString *glyphs = nullptr;
        std::size_t bytes = 0;
    };
    // Most recently used first.
    using Order = std::list<Entry>;

    const std::size_t m_capacity;
    mutable std::mutex m_mutex;
    Order m_order;
    QHash<QByteArray, Order::iterator> m_index;
    std::size_t m_bytes = 0;
};

} // namespace quillane::pdf
