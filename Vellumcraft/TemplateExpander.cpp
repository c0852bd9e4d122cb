#include "Vellumcraft/TemplateExpander.h"

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/TextUtils.h"

#include <array>

namespace quillane {

namespace {
constexpr qsizetype kLongestTokenName = 10;
} // namespace

QString TemplateExpander::Token::placeholder() const
{
    return u'{' + storedValue() + u'}';
}

QString TemplateExpander::expand(const QString &templateText, const std::optional<MatterContext> &context,
                                 const QDateTime &date, const std::optional<QString> &author,
                                 const std::optional<QString> &noteTypeName, LayoutConstants::DateFormatStyle dateStyle,
                                 LayoutConstants::TimeFormat timeFormat)
{
    if (!templateText.contains(u'{'))
        return templateText;

    std::array<QString, 7> values;
    if (context) {
        values[Token::client] = context->clientName.value_or(QString());
        values[Token::matter] = context->matterNumber ? *context->matterNumber : context->matterFolderName();
        values[Token::matterType] = context->matterType.value_or(QString());
    }
    values[Token::date] = LayoutConstants::formatDate(date, dateStyle);
    values[Token::time] = LayoutConstants::formatTimeInStyle(date, timeFormat, dateStyle);
    values[Token::author] = author.value_or(QString());
    values[Token::noteType] = noteTypeName.value_or(QString());

    // Scanned by characters, so a brace carrying a combining mark is not a brace.
    const QStringList characters = text::graphemes(templateText);
    const QString open = QStringLiteral("{");
    const QString close = QStringLiteral("}");
    // The first "}" at or after each position, found in one backward pass, so that text full of
    // unclosed braces still costs one pass.
    QList<qsizetype> nextClose(characters.size() + 1, -1);
    for (qsizetype k = characters.size() - 1; k >= 0; --k)
        nextClose[k] = characters.at(k) == close ? k : nextClose[k + 1];

    QString result;
    result.reserve(templateText.size());
    qsizetype i = 0;
    while (i < characters.size()) {
        if (characters.at(i) != open) {
            result += characters.at(i);
            ++i;
            continue;
        }
        const qsizetype end = nextClose[i + 1];
        // No token name is longer than "matterType", so longer spans are not looked up (and
        // text full of unclosed braces is never copied over and over).
        if (end >= 0 && end - i - 1 <= kLongestTokenName) {
            const QString name = characters.mid(i + 1, end - i - 1).join(QString());
            if (const std::optional<Token> token = Token::fromStoredValue(name)) {
                result += values[Token::Value(*token)];
                i = end + 1;
                continue;
            }
        }
        // No token here: keep the brace and read on right after it, so a token nested in a
        // malformed one is still found.
        result += open;
        ++i;
    }
    return result;
}

} // namespace quillane
