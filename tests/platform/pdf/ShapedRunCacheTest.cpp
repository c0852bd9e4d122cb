#include "platform/pdf/ShapedRunCache.h"
#include "platform/pdf/TextEngine.h"

#include <pango/pangocairo.h>

#include <QByteArray>

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <vector>

using namespace quillane::pdf;

namespace {

// The items of one paragraph as the layout makes them, with the break attributes shaping reads.
struct Paragraph
{
    QByteArray text;
    std::vector<PangoItem *> items;
    std::vector<PangoLogAttr> logAttrs;

    Paragraph(const TextEngine &engine, const char *utf8, const Font &font) : text(utf8)
    {
        PangoAttrList *attrs = pango_attr_list_new();
        pango_attr_list_insert(attrs, pango_attr_font_desc_new(engine.fontDescription(font)));
        GList *list = pango_itemize(engine.context(), text.constData(), 0, int(text.size()), attrs, nullptr);
        pango_attr_list_unref(attrs);
        for (GList *l = list; l; l = l->next)
            items.push_back(static_cast<PangoItem *>(l->data));
        g_list_free(list);
        const int chars = int(g_utf8_strlen(text.constData(), text.size()));
        logAttrs.resize(size_t(chars) + 1);
        pango_default_break(text.constData(), int(text.size()), nullptr, logAttrs.data(), chars + 1);
    }
    ~Paragraph()
    {
        for (PangoItem *item : items)
            pango_item_free(item);
    }

    // Glyph ids, advances and clusters of item `i`, shaped by pango itself or through `cache`.
    std::vector<int> glyphs(size_t i, ShapedRunCache *cache) const
    {
        PangoGlyphString *g = pango_glyph_string_new();
        const int firstChar = int(g_utf8_pointer_to_offset(text.constData(), text.constData() + items[i]->offset));
        PangoLogAttr *attrs = const_cast<PangoLogAttr *>(logAttrs.data()) + firstChar;
        if (cache)
            cache->shape(items[i], text.constData(), int(text.size()), attrs, g);
        else
            pango_shape_item(items[i], text.constData(), int(text.size()), attrs, g, PANGO_SHAPE_NONE);
        std::vector<int> out;
        for (int k = 0; k < g->num_glyphs; ++k) {
            out.push_back(int(g->glyphs[k].glyph));
            out.push_back(g->glyphs[k].geometry.width);
            out.push_back(g->glyphs[k].geometry.x_offset);
            out.push_back(g->log_clusters[k]);
        }
        pango_glyph_string_free(g);
        return out;
    }
};

const Font kRegular{FontFamily::userInterface, 11, FontWeight::regular, false};
const Font kBold{FontFamily::userInterface, 11, FontWeight::bold, false};
const Font kLarger{FontFamily::userInterface, 14, FontWeight::regular, false};
const Font kCode{FontFamily::monospaced, 10.5, FontWeight::regular, false};

} // namespace

// A run comes back from the cache with the glyphs pango gives it; the same letters in another
// font, size or family are other runs.
TEST(ShapedRunCache, GivesWhatShapingGivesForEveryFont)
{
    TextEngine engine;
    ShapedRunCache cache(1 << 20);
    size_t runs = 0;
    for (const Font &font : {kRegular, kBold, kLarger, kCode}) {
        const Paragraph p(engine, "AVATAR Toffee, WAVE office", font);
        ASSERT_EQ(p.items.size(), 1u);
        const std::vector<int> fresh = p.glyphs(0, nullptr);
        EXPECT_EQ(p.glyphs(0, &cache), fresh);
        EXPECT_EQ(cache.runs(), ++runs);
        EXPECT_EQ(p.glyphs(0, &cache), fresh) << "from the cache";
        EXPECT_EQ(cache.runs(), runs);
    }
}

// A run is known with the characters around it: the same item text inside other text is another run.
TEST(ShapedRunCache, TheSameTextInOtherSurroundingsIsAnotherRun)
{
    TextEngine engine;
    ShapedRunCache cache(1 << 20);
    const Paragraph a(engine, "office", kRegular);
    const Paragraph b(engine, "office", kRegular);
    a.glyphs(0, &cache);
    b.glyphs(0, &cache);
    EXPECT_EQ(cache.runs(), 1u);
    PangoItem *item = pango_item_copy(a.items[0]);
    const QByteArray surrounded = QByteArrayLiteral("xx office yy");
    item->offset = 3;
    PangoGlyphString *g = pango_glyph_string_new();
    std::vector<PangoLogAttr> attrs(13);
    pango_default_break(surrounded.constData(), int(surrounded.size()), nullptr, attrs.data(), 13);
    cache.shape(item, surrounded.constData(), int(surrounded.size()), attrs.data() + 3, g);
    EXPECT_EQ(cache.runs(), 2u);
    pango_glyph_string_free(g);
    pango_item_free(item);
}

// The cache stays within its bytes, the least recently used run leaving first, and what leaves
// is shaped again correctly.
TEST(ShapedRunCache, StaysWithinItsBoundLeastRecentlyUsedFirst)
{
    TextEngine engine;
    std::vector<std::unique_ptr<Paragraph>> paragraphs;
    for (int i = 0; i < 40; ++i) {
        const QByteArray text = QByteArrayLiteral("Paragraph number ") + QByteArray::number(i);
        paragraphs.push_back(std::make_unique<Paragraph>(engine, text.constData(), kRegular));
    }
    ShapedRunCache probe(1 << 20);
    paragraphs[0]->glyphs(0, &probe);
    const size_t oneRun = probe.bytes();
    ShapedRunCache cache(oneRun * 10);
    for (const auto &p : paragraphs) {
        EXPECT_EQ(p->glyphs(0, &cache), p->glyphs(0, nullptr));
        // The first run is used all along, so it never leaves.
        paragraphs[0]->glyphs(0, &cache);
        EXPECT_LE(cache.bytes(), oneRun * 10);
    }
    EXPECT_LE(cache.runs(), 10u);
    const size_t before = cache.runs();
    paragraphs[0]->glyphs(0, &cache);
    EXPECT_EQ(cache.runs(), before) << "the run in use stayed";
    EXPECT_EQ(paragraphs[1]->glyphs(0, &cache), paragraphs[1]->glyphs(0, nullptr)) << "a run that left";
}

// Documents on several threads share the cache; each shapes with its own fonts and gets the
// glyphs pango gives.
TEST(ShapedRunCache, ServesDocumentsOnSeveralThreads)
{
    ShapedRunCache cache(1 << 20);
    auto work = [&cache] {
        TextEngine engine;
        bool same = true;
        for (int round = 0; round < 50; ++round) {
            for (const char *text : {"The agent called.", "Settlement is on Friday.", "The agent called."}) {
                const Paragraph p(engine, text, round % 2 ? kBold : kRegular);
                same = same && p.glyphs(0, &cache) == p.glyphs(0, nullptr);
            }
        }
        return same;
    };
    std::vector<std::future<bool>> threads;
    for (int i = 0; i < 4; ++i)
        threads.push_back(std::async(std::launch::async, work));
    for (auto &t : threads)
        EXPECT_TRUE(t.get());
    EXPECT_EQ(cache.runs(), 4u);
}
