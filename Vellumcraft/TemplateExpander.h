#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/MatterContext.h"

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

    class Token
    {
    public:
        enum Value : quint8 { client, matter, matterType, date, time, author, noteType };
        constexpr Token(Value v = client) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        static const QList<Token> &allCases();  // in the order above
        // The name written between braces: "client", "matterType", ...
        QString storedValue() const;
        // Exact comparison: "Client" is no token.
        static std::optional<Token> fromStoredValue(QStringView name);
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
