/*
 * Names the day of a moment for display. Both moments are first reduced to calendar days in the
 * given time zone; the same day and the day before get ICU's relative word, and other days get a
 * date in a pattern ICU picks for the locale. If ICU yields no relative word the date is used
 * instead, and if the date cannot be formatted the label is empty. The only state kept between
 * calls is a per-thread cache of patterns.
 */
#include "VellumcraftUI/NoteDayLabel.h"

#include <unicode/brkiter.h>
#include <unicode/dtptngen.h>
#include <unicode/reldatefmt.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <QHash>

#include <memory>

namespace quillane::NoteDayLabel {

namespace {

QString toQString(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::UnicodeString toUnicode(const QString &s)
{
    return icu::UnicodeString(reinterpret_cast<const UChar *>(s.utf16()), int32_t(s.size()));
}

// Days are Gregorian days whatever calendar the locale prefers.
icu::Locale icuLocale(const QLocale &locale)
{
    // For example, en_GB becomes en_GB@calendar=gregorian. The keyword stays in the locale's name,
    // so it also becomes part of the pattern cache key.
    return icu::Locale((locale.name() + QStringLiteral("@calendar=gregorian")).toUtf8().constData());
}

// The first grapheme in upper case by the locale's rules, the rest as it is.
QString capitalisedFirst(const icu::UnicodeString &text, const icu::Locale &locale)
{
    if (text.isEmpty())
        return {};
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> graphemes(icu::BreakIterator::createCharacterInstance(locale, status));
    // Without a break iterator, the first UTF-16 unit stands in for the first grapheme.
    int32_t end = 1;
    if (U_SUCCESS(status)) {
        graphemes->setText(text);
        end = graphemes->next();
        if (end == icu::BreakIterator::DONE)
            end = text.length();
    }
    icu::UnicodeString first(text, 0, end);
    first.toUpper(locale);
    // The rest is cut from the original text, because upper-casing can change the length of the
    // first part, as when ß becomes SS.
    return toQString(first + icu::UnicodeString(text, end));
}

std::optional<QString> relativeDay(UDateDirection direction, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(locale, nullptr, UDAT_STYLE_LONG, UDISPCTX_CAPITALIZATION_FOR_STANDALONE,
                                             status);
    if (U_FAILURE(status))
        return std::nullopt;
    icu::UnicodeString text;
    formatter.format(direction, UDAT_ABSOLUTE_DAY, text, status);
    if (U_FAILURE(status) || text.isEmpty())
        return std::nullopt;
    return capitalisedFirst(text, locale);
}

QString formatted(const QDateTime &date, const char *skeleton, const QTimeZone &timeZone, const icu::Locale &locale)
{
    UErrorCode status = U_ZERO_ERROR;
    // Building a pattern generator loads the locale's data; the labels of a panel ask for the same
    // two patterns over and over.
    thread_local QHash<QString, QString> patterns;
    // The pattern depends on both locale and skeleton, so both form the key.
    const QString key = QString::fromLatin1(locale.getName()) + u'|' + QString::fromLatin1(skeleton);
    auto cached = patterns.constFind(key);
    if (cached == patterns.cend()) {
        std::unique_ptr<icu::DateTimePatternGenerator> generator(
            icu::DateTimePatternGenerator::createInstance(locale, status));
        if (U_FAILURE(status))
            return {};
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(skeleton), status);
        if (U_FAILURE(status))
            return {};
        // Only a pattern that was found is stored; after a failure the next call tries again.
        cached = patterns.insert(key, toQString(best));
    }
    icu::SimpleDateFormat format(toUnicode(*cached), locale, status);
    if (U_FAILURE(status))
        return {};
    // The formatter takes ownership of the zone. Without this call it would use the default zone
    // and could print a different day from the one label compared.
    format.adoptTimeZone(icu::TimeZone::createTimeZone(toUnicode(QString::fromUtf8(timeZone.id()))));
    icu::UnicodeString text;
    format.format(UDate(date.toMSecsSinceEpoch()), text);
    return toQString(text);
}

} // namespace

QString label(const QDateTime &date, const QDateTime &now, const QTimeZone &timeZone, const QLocale &locale)
{
    const icu::Locale icu = icuLocale(locale);
    // Calendar days are compared, not elapsed hours: 23:30 seen from 00:10 the next morning is
    // already yesterday.
    const QDate day = date.toTimeZone(timeZone).date();
    const QDate today = now.toTimeZone(timeZone).date();
    // The relative words are tried before the year is looked at, so on 1 Jan 2026 the day 31 Dec
    // 2025 is "Yesterday", while 30 Dec 2025 is written with its year.
    if (day == today) {
        if (auto word = relativeDay(UDAT_DIRECTION_THIS, icu))
            return *word;
    } else if (today.addDays(-1).isValid() && day == today.addDays(-1)) {
        if (auto word = relativeDay(UDAT_DIRECTION_LAST, icu))
            return *word;
    }
    // "Thu 8 Jan" within the year of now, "8 Jan 2025" beyond it, in the locale's order.
    return day.year() == today.year() ? formatted(date, "EEEdMMM", timeZone, icu)
                                      : formatted(date, "dMMMy", timeZone, icu);
}

} // namespace quillane::NoteDayLabel
