/*
 * Checks how dictated text is worked into the text around the cursor, without a controller or an
 * engine. One table covers spacedInsertion, which sees just the dictated words and the character
 * before them. The step tests replay results: step returns an edit and moves the span on, and the
 * edit is carried out on a plain string. Text and span have to advance together, since each step
 * counts positions in the text the previous one left.
 */
#include "app/assistant/DictationSpan.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Applies one result to `text` as the controller would.
void apply(DictationSpan &span, QString &text, const QString &result, bool isFinal)
{
    // step must see the text as it is before the edit. It also updates the span, so it is called
    // once per result and its edit carried out.
    const auto step = span.step(result, isFinal, text);
    text.replace(step.location, step.length, step.replacement);
}

} // namespace

TEST(DictationSpacing, TextBeforeTheCursorAndDictatedText)
{
    const struct
    {
        QString before, dictated, result;
    } cases[] = {
        {QStringLiteral("Hello"), QStringLiteral("world"), QStringLiteral("Hello world")},
        {QString(), QStringLiteral("world"), QStringLiteral("world")},
        {QString(), QStringLiteral("  world"), QStringLiteral("world")},
        {QStringLiteral("Hello "), QStringLiteral("world"), QStringLiteral("Hello world")},
        {QStringLiteral("Hello"), QStringLiteral("  world"), QStringLiteral("Hello  world")},
        {QStringLiteral("Hello "), QStringLiteral("  world"), QStringLiteral("Hello world")},
        {QStringLiteral("Hello"), QStringLiteral(", world"), QStringLiteral("Hello, world")},
        {QStringLiteral("("), QStringLiteral("world"), QStringLiteral("(world")},
        {QStringLiteral("well-"), QStringLiteral("known"), QStringLiteral("well-known")},
        {QStringLiteral("said \u201C"), QStringLiteral("yes"), QStringLiteral("said \u201Cyes")},
        {QStringLiteral("Hello"), QStringLiteral("\u201D"), QStringLiteral("Hello\u201D")},
        {QStringLiteral("Hello"), QStringLiteral("\nworld"), QStringLiteral("Hello\nworld")},
        {QStringLiteral("Hello\n"), QStringLiteral("world"), QStringLiteral("Hello\nworld")},
        {QStringLiteral("Smile \U0001F600"), QStringLiteral("world"), QStringLiteral("Smile \U0001F600world")},
        {QStringLiteral("a/"), QStringLiteral("b"), QStringLiteral("a/b")},
    };
    for (const auto &c : cases) {
        // Just the last UTF-16 unit is passed on. After the emoji that is the low half of a
        // surrogate pair, and the table expects no space there.
        const std::optional<QChar> before = c.before.isEmpty() ? std::nullopt : std::optional(c.before.back());
        EXPECT_EQ(c.before + DictationSpan::spacedInsertion(c.dictated, before), c.result)
            << c.before.toStdString() << " + " << c.dictated.toStdString();
    }
}

TEST(DictationSpanStep, TheWorkedExample)
{
    QString text = QStringLiteral("Hello");
    // Starts at 5 with nothing final and nothing provisional. "world" goes in as " world", 6
    // units, giving {5, 0, 6}; the next result replaces those 6 with 9. The final one puts its 15
    // into the middle number, so later edits begin at 5 + 15 = 20. An empty result removes the
    // provisional tail and leaves the final text.
    DictationSpan span{5, 0, 0};
    const struct
    {
        QString result;
        bool isFinal;
        QString text;
        DictationSpan span;
    } steps[] = {
        {QStringLiteral("world"), false, QStringLiteral("Hello world"), {5, 0, 6}},
        {QStringLiteral("world is"), false, QStringLiteral("Hello world is"), {5, 0, 9}},
        {QStringLiteral("world is good."), true, QStringLiteral("Hello world is good."), {5, 15, 0}},
        {QStringLiteral("Thanks"), false, QStringLiteral("Hello world is good. Thanks"), {5, 15, 7}},
        {QStringLiteral("Than"), false, QStringLiteral("Hello world is good. Than"), {5, 15, 5}},
        {QString(), false, QStringLiteral("Hello world is good."), {5, 15, 0}},
        {QStringLiteral("Bye."), true, QStringLiteral("Hello world is good. Bye."), {5, 20, 0}},
    };
    for (const auto &s : steps) {
        apply(span, text, s.result, s.isFinal);
        EXPECT_EQ(text, s.text);
        EXPECT_EQ(span, s.span) << s.result.toStdString();
    }
}

TEST(DictationSpanStep, NeverReachesPastTheText)
{
    // The text got shorter than the span believes: nothing before the position is replaced.
    DictationSpan span{10, 5, 20};
    // The span points at 10 + 5 = 15, but the text has 5 characters, so the edit shrinks to an
    // insertion at 5. The space is there because a letter now stands before it.
    const auto step = span.step(QStringLiteral("more"), false, QStringLiteral("short"));
    EXPECT_EQ(step.location, 5);
    EXPECT_EQ(step.length, 0);
    EXPECT_EQ(step.replacement, QStringLiteral(" more"));
}
