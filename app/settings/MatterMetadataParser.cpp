#include "app/settings/MatterMetadataParser.h"

#include "Vellumcraft/TextUtils.h"

namespace quillane {

namespace {

using PT = ParsingPattern::PatternType;

// A dash or a no-break space that a folder name may use in place of " - ".
std::optional<QChar> separatorReplacement(char32_t c)
{
    switch (c) {
    case 0x2010: case 0x2011: case 0x2012: case 0x2013: case 0x2014: case 0x2212:
        return QLatin1Char('-');
    case 0x00A0: case 0x202F:
        return QLatin1Char(' ');
    default:
        return std::nullopt;
    }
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
    qsizetype start = 0;
    while (true) {
        const qsizetype at = text.indexOf(sep, start);
        const QString piece = text::trimmedBlanksAndTabs(text.mid(start, at < 0 ? -1 : at - start));
        if (!piece.isEmpty())
            parts.append(piece);
        if (at < 0)
            break;
        start = at + sep.size();
    }
    return parts;
}

std::optional<QString> MatterMetadataParser::leadingMatterNumber(const QString &text)
{
    const QString trimmed = text::trimmedBlanksAndTabs(text);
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
        for (const QString &character : text::graphemes(*matterNumber)) {
            if (!text::isAsciiDigitCharacter(character))
                return false;
        }
    }
    return true;
}

} // namespace quillane
