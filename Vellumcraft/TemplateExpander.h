#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/MatterContext.h"
#include "Vellumcraft/StoredEnum.h"

#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace quillane {

// Fills the tokens of note-type templates and snippets ({client}, {date}, ...) in one pass,
// leaving unknown and malformed tokens exactly as written.
class TemplateExpander
{
public:
    TemplateExpander() = delete;

    // Stored by the name written between braces; "Client" is no token.
    class Token : public StoredEnum<Token>
    {
    public:
        enum Value : quint8 { client, matter, matterType, date, time, author, noteType };
        static constexpr EnumCase<Value> cases[] = {
            {client, "client"}, {matter, "matter"}, {matterType, "matterType"}, {date, "date"},
            {time, "time"},     {author, "author"}, {noteType, "noteType"}};
        constexpr Token(Value v = client) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        // "{client}".
        QString placeholder() const;

    private:
        Value m_value;
    };

    static QString expand(const QString &templateText, const std::optional<MatterContext> &context,
                          const QDateTime &date, const std::optional<QString> &author,
                          const std::optional<QString> &noteTypeName, LayoutConstants::DateFormatStyle dateStyle,
                          LayoutConstants::TimeFormat timeFormat);
};

} // namespace quillane
