#include "Vellumcraft/NoteFieldRules.h"

#include "Vellumcraft/AttendeeList.h"
#include "Vellumcraft/NoteType.h"
#include "Vellumcraft/TextUtils.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>

namespace quillane::NoteFieldRules {

namespace {

QRegularExpression wholeTextPattern(const QString &pattern)
{
    QRegularExpression re(QRegularExpression::anchoredPattern(pattern), QRegularExpression::UseUnicodePropertiesOption);
    re.optimize();
    return re;
}

const QRegularExpression &clockForm()
{
    static const QRegularExpression re = wholeTextPattern(QStringLiteral(R"((\d{1,4}):(\d{2}))"));
    return re;
}

const QRegularExpression &unitForm()
{
    static const QRegularExpression re = wholeTextPattern(QStringLiteral(
        R"((?:(\d{1,4}(?:[.,]\d{1,2})?)\s*(?:h|hr|hrs|hour|hours))?\s*(?:(\d{1,5})\s*(?:m|min|mins|minute|minutes)?)?)"));
    return re;
}

bool isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// "\d" in the patterns takes digits of every script, but only 0-9 are read as numbers: a group
// such as "٣٠" must refuse the duration rather than silently count as nothing.
std::optional<int> asciiInteger(const QString &digits)
{
    if (digits.isEmpty() || digits.size() > 9)
        return std::nullopt;
    int value = 0;
    for (QChar c : digits) {
        if (!isAsciiDigit(c))
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

// Hours such as "1.5" or "1,25", read with "." as the point whatever the locale.
std::optional<double> asciiDecimal(QString digits)
{
    digits.replace(u',', u'.');
    for (QChar c : digits) {
        if (!isAsciiDigit(c) && c != u'.')
            return std::nullopt;
    }
    bool ok = false;
    const double value = digits.toDouble(&ok); // always the C locale
    return ok ? std::optional<double>(value) : std::nullopt;
}

DurationParse inRange(int minutes)
{
    if (minutes < 1 || minutes > maxDurationMinutes)
        return DurationParse::invalidText();
    return DurationParse::ofMinutes(minutes);
}

// Wide, since a unit may be any whole number; a note never bills more than the week it may last.
int roundedUp(int minutes, int unitMinutes)
{
    const qint64 m = minutes;
    const qint64 u = unitMinutes;
    if (u > 0 && m > 0 && m % u != 0)
        return int(std::min<qint64>(m + u - m % u, maxDurationMinutes));
    return minutes;
}

} // namespace

DurationParse parseDurationMinutes(const QString &input)
{
    const QString text = text::trimmedWhitespaceAndNewlines(input).toLower();
    if (text.isEmpty())
        return DurationParse::emptyText();

    if (const QRegularExpressionMatch clock = clockForm().match(text); clock.hasMatch()) {
        const std::optional<int> hours = asciiInteger(clock.captured(1));
        const std::optional<int> minutes = asciiInteger(clock.captured(2));
        if (!hours || !minutes || *minutes > 59)
            return DurationParse::invalidText();
        return inRange(*hours * 60 + *minutes);
    }

    const QRegularExpressionMatch unit = unitForm().match(text);
    if (!unit.hasMatch())
        return DurationParse::invalidText();
    const bool hasHours = unit.hasCaptured(1);
    const bool hasMinutes = unit.hasCaptured(2);
    if (!hasHours && !hasMinutes)
        return DurationParse::invalidText();

    int total = 0;
    if (hasHours) {
        const std::optional<double> hours = asciiDecimal(unit.captured(1));
        if (!hours)
            return DurationParse::invalidText();
        total += static_cast<int>(std::round(*hours * 60.0)); // halves away from zero
    }
    if (hasMinutes) {
        const std::optional<int> minutes = asciiInteger(unit.captured(2));
        if (!minutes)
            return DurationParse::invalidText();
        total += *minutes;
    }
    return inRange(total);
}

std::optional<int> billedMinutes(const QString &text, int unitMinutes)
{
    const std::optional<int> minutes = parseDurationMinutes(text).value();
    if (!minutes)
        return std::nullopt;
    return roundedUp(*minutes, unitMinutes);
}

std::optional<QString> durationCaption(const QString &text, int unitMinutes)
{
    const std::optional<int> parsed = parseDurationMinutes(text).value();
    if (!parsed)
        return std::nullopt;
    const int minutes = *parsed;

    QStringList pieces;
    // A plain number is already the minutes; repeating it under the field says nothing.
    const QString trimmed = text::trimmedWhitespaceAndNewlines(text);
    const bool plainNumber = std::all_of(trimmed.cbegin(), trimmed.cend(), isAsciiDigit);
    if (!plainNumber)
        pieces << QCoreApplication::translate("NoteFieldRules", "%1 min",
                                              "Duration caption: the minutes a typed duration reads as")
                      .arg(minutes);
    if (unitMinutes > 0) {
        const int billed = roundedUp(minutes, unitMinutes);
        if (billed != minutes)
            pieces << QCoreApplication::translate("NoteFieldRules", "bills as %1 min",
                                                  "Duration caption: the minutes after rounding up")
                          .arg(billed);
        // Rounded up, as a capped bill may end inside a unit.
        const qint64 units = (qint64(billed) + unitMinutes - 1) / unitMinutes;
        pieces << QCoreApplication::translate("NoteFieldRules", "%n unit(s)",
                                              "Duration caption: number of billing units", int(units));
    }
    if (pieces.isEmpty())
        return std::nullopt;
    return pieces.join(QStringLiteral(" \u00B7 "));
}

QStringList parseAttendees(const QString &text)
{
    return AttendeeList::split(text);
}

bool hasContent(const QString &body, const QString &description)
{
    return !text::trimmedWhitespaceAndNewlines(body).isEmpty() || !text::trimmedBlanksAndTabs(description).isEmpty();
}

bool isBodyLineBreak(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == 0x2029 || u == 0xFDD0 || u == 0xFDD1;
}

qsizetype longestBodyLine(QStringView text)
{
    qsizetype longest = 0;
    qsizetype start = 0;
    for (qsizetype i = 0; i <= text.size(); ++i) {
        if (i == text.size() || isBodyLineBreak(text[i])) {
            longest = std::max(longest, i - start);
            start = i + 1;
        }
    }
    return longest;
}

QDateTime minutePrecision(const QDateTime &date)
{
    if (!date.isValid())
        return date;
    // Taking the seconds off the instant, rather than rebuilding it from its local date and
    // time, keeps a time in the repeated hour after a daylight-saving change in its own hour.
    const QTime local = date.toLocalTime().time();
    return date.addMSecs(-(qint64(local.second()) * 1000 + local.msec()));
}

const QSet<QUuid> &telephoneTypeIDs()
{
    static const QSet<QUuid> ids{NoteType::telephoneAttendance().id(), NoteType::phoneCall().id()};
    return ids;
}

const QSet<QUuid> &meetingTypeIDs()
{
    static const QSet<QUuid> ids{NoteType::conferenceNote().id(), NoteType::consultationNote().id(),
                                 NoteType::meetingNote().id(), NoteType::clientMeeting().id()};
    return ids;
}

} // namespace quillane::NoteFieldRules
