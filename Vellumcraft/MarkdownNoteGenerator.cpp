/*
 * Writes a note as a Markdown document: a YAML block between two "---" lines, a title in capitals,
 * the body and, for an amended note, a closing line in italics. generate collects the lines in
 * order and joins them at the end. Free text in the YAML block passes through quotedValue, which
 * keeps each value on one line, while dates, the call direction and the duration are written
 * without quotes. For the reference, name and category, an empty label in the settings leaves the
 * line out.
 */
#include "Vellumcraft/MarkdownNoteGenerator.h"

#include "Vellumcraft/DateFormatter.h"
#include "Vellumcraft/LayoutConstants.h"
#include "Vellumcraft/TextUtils.h"

namespace quillane {

namespace {

// Characters a YAML reader rejects inside a double-quoted scalar, or reads as a line break.
bool needsYamlEscape(char32_t c)
{
    return (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029 || c == 0xFFFE || c == 0xFFFF;
}

// Upper-casing the hex digits also changes the letter after the backslash, so the last replacement
// restores it: 0x9F goes from "\x9f" through "\X9F" to "\x9F". Four digits are enough for the
// second form, as needsYamlEscape accepts nothing above 0xFFFF.
QString yamlEscape(char32_t c)
{
    if (c <= 0xFF)
        return QStringLiteral("\\x%1")
            .arg(uint(c), 2, 16, QLatin1Char('0'))
            .toUpper()
            .replace(QStringLiteral("\\X"), QStringLiteral("\\x"));
    return QStringLiteral("\\u%1")
        .arg(uint(c), 4, 16, QLatin1Char('0'))
        .toUpper()
        .replace(QStringLiteral("\\U"), QStringLiteral("\\u"));
}

QString quotedValue(const QString &value)
{
    return u'"' + MarkdownNoteGenerator::quoted(value) + u'"';
}

} // namespace

// generate dereferences the settings without a check, so the pointer must not be null.
MarkdownNoteGenerator::MarkdownNoteGenerator(std::shared_ptr<const DocumentSettingsProviding> settings)
    : m_settings(std::move(settings))
{
}

// Returns the escaped text without the surrounding quotes. Backslashes must be doubled first, or
// the ones added before quotes would be doubled too and the quote would end the value early. The
// hex escapes are added last for the same reason. Line breaks and tabs become spaces, and other
// characters below 0x20 are dropped.
QString MarkdownNoteGenerator::quoted(const QString &value)
{
    QString s = value;
    s.replace(u'\\', QStringLiteral("\\\\"));
    s.replace(u'"', QStringLiteral("\\\""));
    s.replace(u'\n', u' ');
    s.replace(u'\r', u' ');
    s.replace(u'\t', u' ');
    // Lone surrogates can't be written as UTF-8; they stand as U+FFFD like everywhere else.
    s = text::withValidScalars(s);
    QString out;
    out.reserve(s.size());
    for (char32_t c : text::scalars(s)) {
        if (c < 0x20)
            continue;
        if (needsYamlEscape(c))
            out += yamlEscape(c);
        else
            out += text::fromScalar(c);
    }
    return out;
}

QString MarkdownNoteGenerator::isoDateString(const QDateTime &date)
{
    static const DateFormatter formatter(QStringLiteral("yyyy-MM-dd'T'HH:mm:ssxxx"));
    return formatter.format(date);
}

QString MarkdownNoteGenerator::generate(const FileNote &note) const
{
    const DocumentSettingsProviding &settings = *m_settings;
    const MatterContext &context = note.context;
    const QString typeName = note.typeName();
    auto hasLabel = [&](PDFField field) { return !settings.label(field).isEmpty(); };
    auto nonEmpty = [](const std::optional<QString> &v) { return v && !v->isEmpty(); };

    QStringList lines;
    lines << QStringLiteral("---");
    lines << QStringLiteral("date: ") + isoDateString(note.createdAt);
    if (nonEmpty(note.author))
        lines << QStringLiteral("author: ") + quotedValue(*note.author);
    lines << QStringLiteral("type: ") + quotedValue(typeName);
    // Presence is enough here: an empty number is written as "", whereas an empty author or firm
    // is left out.
    if (context.matterNumber && hasLabel(PDFField::referenceNumber))
        lines << QStringLiteral("reference: ") + quotedValue(*context.matterNumber);
    // At most one name line is written. When a client name exists but its label is empty, the
    // folder name does not take its place.
    if (context.clientName) {
        if (hasLabel(PDFField::primaryName))
            lines << QStringLiteral("name: ") + quotedValue(*context.clientName);
    } else if (hasLabel(PDFField::secondaryName)) {
        lines << QStringLiteral("name: ") + quotedValue(context.matterFolderName());
    }
    if (context.matterType && hasLabel(PDFField::category))
        lines << QStringLiteral("category: ") + quotedValue(*context.matterType);
    if (nonEmpty(note.firmName))
        lines << QStringLiteral("firm: ") + quotedValue(*note.firmName);
    if (nonEmpty(note.telephoneNumber))
        lines << QStringLiteral("telephone: ") + quotedValue(*note.telephoneNumber);
    if (const std::optional<QString> counterparty = note.trimmedCounterparty())
        lines << QStringLiteral("counterparty: ") + quotedValue(*counterparty);
    if (note.callDirection)
        lines << QStringLiteral("call_direction: ") + note.callDirection->storedValue();
    if (note.durationMinutes && *note.durationMinutes > 0)
        lines << QStringLiteral("duration_minutes: ") + QString::number(*note.durationMinutes);
    if (const QStringList attendees = note.trimmedAttendees(); !attendees.isEmpty()) {
        QStringList quotedNames;
        for (const QString &name : attendees)
            quotedNames << quotedValue(name);
        // Each name is quoted separately, so a comma within a name does not split it into two
        // entries.
        lines << QStringLiteral("attendees: [") + quotedNames.join(QStringLiteral(", ")) + u']';
    }
    if (note.amendedAt) {
        lines << QStringLiteral("amended: ") + isoDateString(*note.amendedAt);
        const QString by = note.amendedBy ? text::trimmedWhitespaceAndNewlines(*note.amendedBy) : QString();
        if (!by.isEmpty())
            lines << QStringLiteral("amended_by: ") + quotedValue(by);
    }
    lines << QStringLiteral("folder: ") + quotedValue(context.matterFolderName());
    lines << QStringLiteral("---");
    lines << QString();
    lines << QStringLiteral("# ") + text::upperCased(typeName);
    lines << QString();
    // The body goes in unchanged, since quoting applies only to the values of the YAML block.
    lines << note.bodyText;
    if (note.amendedAt) {
        const QString dateText = LayoutConstants::formatDateTime(*note.amendedAt, settings.timeFormat(),
                                                                 settings.dateFormatStyle());
        lines << QString();
        lines << u'_' + FileNote::amendmentStamp(dateText, note.amendedBy) + u'_';
    }
    return lines.join(u'\n') + u'\n';
}

} // namespace quillane
