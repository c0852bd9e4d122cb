#pragma once

#include <QList>
#include <QString>
#include <QStringView>

#include <optional>

namespace quillane {

// A font described as the body asks for it; the PDF writer turns it into a real face.
struct BodyFont
{
    enum class Family : quint8 { system, monospaced };
    enum class Weight : quint8 { light, regular, medium, semibold, bold };

    Family family = Family::system;
    double size = 11;
    Weight weight = Weight::regular;
    bool italic = false;

    friend bool operator==(const BodyFont &, const BodyFont &) = default;
};

// The paragraph style of a body line.
struct BodyParagraphStyle
{
    double lineSpacing = 0;
    double firstLineHeadIndent = 0;
    double headIndent = 0;
    // List items replace the default tab stops with exactly this one left stop, which is also the
    // default tab interval; other paragraphs keep the default stops.
    std::optional<double> tabStop;

    friend bool operator==(const BodyParagraphStyle &, const BodyParagraphStyle &) = default;
};

// Characters [start, start + length) share these attributes.
struct BodyTextRun
{
    qsizetype start = 0;
    qsizetype length = 0;
    BodyFont font;
    double white = 0;  // grey level of the ink; opaque
    BodyParagraphStyle paragraph;
    std::optional<int> role;   // under MarkdownParser::roleKey()
    std::optional<int> block;  // under MarkdownParser::blockKey()

    bool sameAttributes(const BodyTextRun &o) const
    {
        return font == o.font && white == o.white && paragraph == o.paragraph && role == o.role && block == o.block;
    }
};

// The styled body text: the characters and their attribute runs, in order, covering every
// character.
struct BodyText
{
    QString text;
    QList<BodyTextRun> runs;

    void append(const QString &s, const BodyFont &font, double white, const BodyParagraphStyle &paragraph);
    // Sets the role and block of characters [from, end of text).
    void setRoleAndBlock(qsizetype from, int role, std::optional<int> block);
    // The run holding a character; nullptr outside the text.
    const BodyTextRun *runAt(qsizetype index) const;
    // The whole-number value of an attribute key ("VellumcraftRole", "VellumcraftBlock") at a
    // character; absent when the character has none or the key is unknown.
    std::optional<int> attribute(QStringView key, qsizetype index) const;
};

} // namespace quillane
