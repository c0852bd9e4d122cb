#include "app/settings/MatterMetadataParser.h"

#include "Vellumcraft/TextUtils.h"

#include <QTextBoundaryFinder>

#include <algorithm>

namespace quillane {

namespace {

using PT = ParsingPattern::PatternType;

// A dash or a no-break space that a folder name may use in place of " - ".
std::optional<QChar> separatorReplacement(char32_t c)
{
    switch (c) {
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2212:
        return QLatin1Char('-');
    case 0x00A0:
    case 0x202F:
        return QLatin1Char(' ');
    default:
        return std::nullopt;
    }
}

bool isSeparatorReplacement(char16_t unit)
{
    // All of them lie in the BMP and outside the surrogate range, so a code unit is a code point.
    return separatorReplacement(unit).has_value();
}

// In text of ASCII only, every character is a single code unit (CR LF, the one pair that forms a
// character, holds no digit), so digits can be tested unit by unit without cutting characters.
bool isAsciiOnly(QStringView s)
{
    return std::all_of(s.begin(), s.end(), [](QChar c) { return c.unicode() < 0x80; });
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

std::optional<QString> partAt(const QStringList &parts, qsizetype i)
{
    if (i < parts.size())
        return parts.at(i);
    return std::nullopt;
}

std::optional<QString> laterPartsJoined(const QStringList &parts)
{
    if (parts.size() < 3)
        return std::nullopt;
    return parts.mid(2).join(MatterMetadataParser::separator());
}

} // namespace

QString MatterMetadataParser::normalizeSeparators(const QString &text)
{
    // Most names hold none of these code points; they come back as they are, uncut.
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return isSeparatorReplacement(c.unicode()); }))
        return text;
    QString out;
    out.reserve(text.size());
    for (const QString &character : text::graphemes(text)) {
        // A dash carrying a combining mark is another character and stays as it is.
        const QList<char32_t> scalars = text::scalars(character);
        if (scalars.size() == 1) {
            if (auto replacement = separatorReplacement(scalars.first())) {
                out.append(*replacement);
                continue;
            }
        }
        out.append(character);
    }
    return out;
}

QStringList MatterMetadataParser::splitComponents(const QString &text)
{
    QStringList parts;
    const QString sep = separator();
    // The separator is three characters: an occurrence counts only where each of its code
    // points is a character of its own, so a blank or hyphen carrying a combining mark (which
    // forms one character with it) is no separator. Text of ASCII only needs no check.
    const bool checkBoundaries = !isAsciiOnly(text);
    // Asked only where a separator occurs: the finder knows every boundary once made, and a
    // name rarely holds more than two separators.
    std::optional<QTextBoundaryFinder> characters;
    if (checkBoundaries)
        characters.emplace(QTextBoundaryFinder::Grapheme, text);
    auto isSeparatorAt = [&](qsizetype at) {
        for (qsizetype i = 0; i <= sep.size(); ++i) {
            characters->setPosition(at + i);
            if (!characters->isAtBoundary())
                return false;
        }
        return true;
    };
    qsizetype start = 0;
    qsizetype from = 0;
    while (true) {
        qsizetype at = text.indexOf(sep, from);
        if (at >= 0 && checkBoundaries && !isSeparatorAt(at)) {
            from = at + 1;
            continue;
        }
        const QString piece = text::trimmedBlanksAndTabs(text.mid(start, at < 0 ? -1 : at - start));
        if (!piece.isEmpty())
            parts.append(piece);
        if (at < 0)
            break;
        start = from = at + sep.size();
    }
    return parts;
}

std::optional<QString> MatterMetadataParser::leadingMatterNumber(const QString &text)
{
    const QString trimmed = text::trimmedBlanksAndTabs(text);
    if (isAsciiOnly(trimmed)) {
        const auto end = std::find_if_not(trimmed.begin(), trimmed.end(), isAsciiDigit);
        const qsizetype count = end - trimmed.begin();
        return count >= 3 ? std::optional<QString>(trimmed.left(count)) : std::nullopt;
    }
    QString run;
    qsizetype count = 0;
    for (const QString &character : text::graphemes(trimmed)) {
        if (!text::isAsciiDigitCharacter(character))
            break;
        run.append(character);
        ++count;
    }
    if (count >= 3)
        return run;
    return std::nullopt;
}

std::optional<QString> MatterMetadataParser::referenceIfHasDigit(const QString &text)
{
    const QString trimmed = text::trimmedBlanksAndTabs(text);
    if (trimmed.isEmpty())
        return std::nullopt;
    if (isAsciiOnly(trimmed)) {
        if (std::any_of(trimmed.begin(), trimmed.end(), isAsciiDigit))
            return trimmed;
        return std::nullopt;
    }
    for (const QString &character : text::graphemes(trimmed)) {
        if (text::isAsciiDigitCharacter(character))
            return trimmed;
    }
    return std::nullopt;
}

MatterMetadataParser::ParseResult MatterMetadataParser::parseLegal(const QString &name)
{
    const QStringList parts = splitComponents(normalizeSeparators(name));
    if (parts.isEmpty())
        return {};
    return {leadingMatterNumber(parts.first()), partAt(parts, 1), laterPartsJoined(parts)};
}

MatterMetadataParser::ParseResult MatterMetadataParser::parseTwoPart(const QString &name)
{
    const QStringList parts = splitComponents(normalizeSeparators(name));
    if (parts.isEmpty())
        return {};
    return {referenceIfHasDigit(parts.first()), partAt(parts, 1), std::nullopt};
}

MatterMetadataParser::ParseResult MatterMetadataParser::parseThreePart(const QString &name)
{
    const QStringList parts = splitComponents(normalizeSeparators(name));
    if (parts.isEmpty())
        return {};
    return {referenceIfHasDigit(parts.first()), partAt(parts, 1), laterPartsJoined(parts)};
}

MatterMetadataParser::ParseResult MatterMetadataParser::parse(const QString &name, ParsingPattern::PatternType pattern)
{
    if (name.isEmpty())
        return {};
    switch (PT::Value(pattern)) {
    case PT::legal:
        return parseLegal(name);
    case PT::medical:
        return parseTwoPart(name);
    case PT::realEstate:
    case PT::accounting:
    case PT::generic:
        return parseThreePart(name);
    case PT::simple:
        return {};
    }
    return {};
}

bool MatterMetadataParser::isRecognised(const std::optional<QString> &matterNumber,
                                        const std::optional<QString> &clientName, ParsingPattern::PatternType pattern)
{
    if (pattern == PT::simple)
        return true;
    if (!matterNumber && !clientName)
        return false;
    if (pattern == PT::legal && matterNumber) {
        if (isAsciiOnly(*matterNumber))
            return std::all_of(matterNumber->begin(), matterNumber->end(), isAsciiDigit);
        for (const QString &character : text::graphemes(*matterNumber)) {
            if (!text::isAsciiDigitCharacter(character))
                return false;
        }
    }
    return true;
}

} // namespace quillane
