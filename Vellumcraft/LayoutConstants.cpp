/*
 * Maps the layout choices to page sizes, margins and stored JSON, and turns dates into text along
 * two paths. Documents use fixed patterns: a date, style and time format pick one of the shared
 * formatters, with the region consulted just to settle a `system` clock. Regional texts and the
 * editable fields instead ask ICU for the locale's own pattern. Both paths take their locale from
 * currentRegionLocale(), which reads a process-wide override first, then the environment, then Qt.
 * Lasting state is that override, the cache of hour patterns and the formatters made on first use.
 */
#include "Vellumcraft/LayoutConstants.h"

#include "Vellumcraft/DateFormatter.h"
#include "platform/core/ProcessOverride.h"

#include <QHash>
#include <QLocale>

#include <unicode/datefmt.h>
#include <unicode/dtptngen.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <mutex>

namespace quillane {

using PageSize = LayoutConstants::PageSize;
using PageMargins = LayoutConstants::PageMargins;
using DateFormatStyle = LayoutConstants::DateFormatStyle;
using TimeFormat = LayoutConstants::TimeFormat;

// --- PageSize -------------------------------------------------------------------------------------

double PageSize::width() const
{
    // Points are 1/72 inch: 8.5 by 11 inches gives 612 by 792, and A4's 210 by 297 mm rounds to
    // 595 by 842.
    return m_value == usLetter ? 612 : 595;
}
double PageSize::height() const
{
    return m_value == usLetter ? 792 : 842;
}

// --- PageMargins ----------------------------------------------------------------------------------

double PageMargins::points() const
{
    // 72 points to the inch, so 0.75 inch is 54 and 1.25 inches is 90.
    switch (m_value) {
    case narrow:
        return 54;
    case standard:
        return 72;
    case wide:
        return 90;
    }
    return 72;
}

std::optional<PageMargins> PageMargins::fromPoints(double points)
{
    // Comparing doubles with == is sound here because the three sizes are whole numbers that a
    // double holds exactly; 72.0 finds `standard`, 72.01 finds nothing.
    for (PageMargins m : allCases()) {
        if (m.points() == points)
            return m;
    }
    return std::nullopt;
}

QJsonObject PageMargins::toJson() const
{
    return QJsonObject{{storedValue(), QJsonObject()}};
}

json::Decoded<PageMargins> PageMargins::fromJson(const QJsonValue &v)
{
    if (!v.isObject())
        return json::DecodingError::typeMismatch(
            {}, QStringLiteral("Expected to decode Dictionary but found another kind."));
    const QJsonObject object = v.toObject();
    std::optional<PageMargins> found;
    int caseKeys = 0;
    // Keys that are no case name are skipped without being counted: {"narrow":{},"x":1} still
    // reads as narrow, while {"narrow":{},"wide":{}} counts two and fails, as does {}.
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto m = fromStoredValue(it.key())) {
            ++caseKeys;
            found = m;
        }
    }
    if (caseKeys != 1)
        return json::DecodingError::typeMismatch({}, QStringLiteral("Invalid number of keys found, expected one."));
    // `found` may be dereferenced from here on, since a count of one means it was set; keep this
    // after the count check.
    if (!object.value(found->storedValue()).isObject())
        return json::DecodingError::typeMismatch(
            {found->storedValue()}, QStringLiteral("Expected to decode Dictionary but found another kind."));
    return *found;
}

// --- DateFormatStyle ------------------------------------------------------------------------------

QString DateFormatStyle::example() const
{
    // A fixed clock makes the sample the same in every region.
    return example(TimeFormat::twelveHour);
}

QString DateFormatStyle::example(TimeFormat timeFormat) const
{
    // The samples are literals, not formatter output, so a change to the patterns in shared() has
    // to be repeated here. The iso sample ignores the clock.
    const bool h24 = LayoutConstants::uses24HourClock(LayoutConstants::currentRegionLocale(), timeFormat);
    switch (m_value) {
    case medium:
        return h24 ? QStringLiteral("8 Jan 2026 at 14:30") : QStringLiteral("8 Jan 2026 at 2:30 pm");
    case long_:
        return h24 ? QStringLiteral("8 January 2026 at 14:30") : QStringLiteral("8 January 2026 at 2:30 pm");
    case iso:
        return QStringLiteral("2026-01-08T14:30:00");
    }
    return {};
}

// --- The user's region ----------------------------------------------------------------------------

namespace {

ProcessOverride<QString> g_regionOverride;

// The locale of LC_TIME as the C library resolves it ("en_GB.UTF-8" gives "en_GB").
QString localeFromEnvironment()
{
    // The first variable that is set and not empty decides, so LC_ALL overrides LC_TIME, which
    // overrides LANG.
    for (const char *name : {"LC_ALL", "LC_TIME", "LANG"}) {
        const QString value = qEnvironmentVariable(name);
        if (value.isEmpty())
            continue;
        // Cuts the encoding and then the modifier, so both "de_DE.UTF-8@euro" and "de_DE@euro"
        // become "de_DE". It runs before the comparison below so that "C.UTF-8" is recognised as
        // "C" too.
        QString id = value.section(u'.', 0, 0).section(u'@', 0, 0);
        if (id == QStringLiteral("C") || id == QStringLiteral("POSIX"))
            return QStringLiteral("en_US_POSIX");
        return id;
    }
    return {};
}

} // namespace

QString LayoutConstants::currentRegionLocale()
{
    if (std::optional<QString> region = g_regionOverride.get())
        return *region;
    // Read afresh on each call and not cached, so a changed variable takes effect at the next
    // text.
    const QString fromEnvironment = localeFromEnvironment();
    return fromEnvironment.isEmpty() ? QLocale::system().name() : fromEnvironment;
}

// Keeps the value it replaces, which may be absent, for the destructor to put back. Nested scopes
// must therefore end in reverse order, as locals do; the override is shared by the whole process,
// not by one thread.
LayoutConstants::ScopedRegionLocale::ScopedRegionLocale(const QString &localeId)
    : m_previous(g_regionOverride.exchange(localeId))
{
}

LayoutConstants::ScopedRegionLocale::~ScopedRegionLocale()
{
    g_regionOverride.exchange(m_previous);
}

// --- Date and time texts --------------------------------------------------------------------------

namespace {

// Whether an hour pattern writes hours 0-23 or 1-24; quoted literal text does not count.
bool patternHas24HourField(const QString &pattern)
{
    // A doubled quote, ICU's escape for a literal apostrophe, flips this twice and leaves it
    // unchanged. In "HH 'Uhr'" the first H already answers true; in "h 'H'" the H is literal and
    // the answer is false.
    bool quoted = false;
    for (QChar c : pattern) {
        if (c == u'\'')
            quoted = !quoted;
        else if (!quoted && (c == u'H' || c == u'k'))
            return true;
    }
    return false;
}

// The best "j" pattern per locale. Making a pattern generator is slow, and a locale's answer
// never changes, so each locale is asked once; a change of the user's region is a new locale id.
QString bestHourPattern(const QString &localeId)
{
    static std::mutex mutex;
    static QHash<QString, QString> cache;
    // Held while the generator is made as well, so two threads asking for the same new locale do
    // not both build one.
    std::lock_guard lock(mutex);
    if (auto it = cache.constFind(localeId); it != cache.constEnd())
        return *it;
    QString pattern;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(icu::Locale(localeId.toUtf8().constData()), status));
    if (U_SUCCESS(status) && generator) {
        const icu::UnicodeString best = generator->getBestPattern(icu::UnicodeString(u"j"), status);
        // The buffer need not end in a zero, so the length is passed. The cast relies on QChar and
        // ICU both storing UTF-16 code units.
        if (U_SUCCESS(status))
            pattern = QString(reinterpret_cast<const QChar *>(best.getBuffer()), best.length());
    }
    // A failure is cached too, as an empty pattern: that locale is not tried again and counts as
    // 12-hour.
    cache.insert(localeId, pattern);
    return pattern;
}

enum class Pattern { medium12, long12, medium24, long24, isoDateTime, mediumDate, longDate, isoDate, time12, time24 };

// The ten shared formatters, each made once on first use.
const DateFormatter &shared(Pattern p)
{
    // Each static sits in its own scope and is built when its case is first reached; C++ makes
    // that initialisation happen once even with several threads. Callers get a reference that
    // stays valid until the program exits.
    switch (p) {
    case Pattern::medium12: {
        static const DateFormatter f(QStringLiteral("d MMM yyyy 'at' h:mm a"));
        return f;
    }
    case Pattern::long12: {
        static const DateFormatter f(QStringLiteral("d MMMM yyyy 'at' h:mm a"));
        return f;
    }
    case Pattern::medium24: {
        static const DateFormatter f(QStringLiteral("d MMM yyyy 'at' HH:mm"));
        return f;
    }
    case Pattern::long24: {
        static const DateFormatter f(QStringLiteral("d MMMM yyyy 'at' HH:mm"));
        return f;
    }
    case Pattern::isoDateTime: {
        static const DateFormatter f(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
        return f;
    }
    case Pattern::mediumDate: {
        static const DateFormatter f(QStringLiteral("d MMM yyyy"));
        return f;
    }
    case Pattern::longDate: {
        static const DateFormatter f(QStringLiteral("d MMMM yyyy"));
        return f;
    }
    case Pattern::isoDate: {
        static const DateFormatter f(QStringLiteral("yyyy-MM-dd"));
        return f;
    }
    case Pattern::time12: {
        static const DateFormatter f(QStringLiteral("h:mm a"));
        return f;
    }
    // Leaves the switch for the return below it, so that every path of the function returns a
    // formatter.
    case Pattern::time24:
        break;
    }
    static const DateFormatter f(QStringLiteral("HH:mm"));
    return f;
}

bool currentUses24(TimeFormat timeFormat)
{
    // Only `system` needs the region; the others never look at it.
    if (timeFormat != TimeFormat::system)
        return timeFormat == TimeFormat::twentyFourHour;
    return LayoutConstants::uses24HourClock(LayoutConstants::currentRegionLocale(), timeFormat);
}

} // namespace

bool LayoutConstants::uses24HourClock(const QString &localeId, TimeFormat timeFormat)
{
    switch (timeFormat) {
    case TimeFormat::twelveHour:
        return false;
    case TimeFormat::twentyFourHour:
        return true;
    case TimeFormat::system:
        break;
    }
    // An empty pattern, left by an ICU failure, holds no H or k and gives the 12-hour clock.
    return patternHas24HourField(bestHourPattern(localeId));
}

QString LayoutConstants::formatDateTime(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style)
{
    // The iso style is settled before the clock is looked at, so it ignores `timeFormat` and does
    // not read the region. For 14:30 in medium style, a region whose hour pattern is "HH" picks
    // medium24 under `system`, and one with "h a" picks medium12.
    switch (style) {
    case DateFormatStyle::iso:
        return shared(Pattern::isoDateTime).format(date);
    case DateFormatStyle::long_:
        return shared(currentUses24(timeFormat) ? Pattern::long24 : Pattern::long12).format(date);
    case DateFormatStyle::medium:
        break;
    }
    return shared(currentUses24(timeFormat) ? Pattern::medium24 : Pattern::medium12).format(date);
}

QString LayoutConstants::formatDateTime(const QDateTime &date, DateFormatStyle style)
{
    return formatDateTime(date, TimeFormat::twelveHour, style);
}

QString LayoutConstants::formatDate(const QDateTime &date, DateFormatStyle style)
{
    switch (style) {
    case DateFormatStyle::iso:
        return shared(Pattern::isoDate).format(date);
    case DateFormatStyle::long_:
        return shared(Pattern::longDate).format(date);
    case DateFormatStyle::medium:
        break;
    }
    return shared(Pattern::mediumDate).format(date);
}

QString LayoutConstants::formatTimeInStyle(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style)
{
    // Iso overrides even an explicit twelveHour choice.
    if (style == DateFormatStyle::iso)
        return shared(Pattern::time24).format(date);
    return formatTime(date, timeFormat);
}

QString LayoutConstants::formatTime(const QDateTime &date, TimeFormat timeFormat)
{
    return shared(currentUses24(timeFormat) ? Pattern::time24 : Pattern::time12).format(date);
}

// --- Texts in the user's region -------------------------------------------------------------------

namespace {

QString fromIcu(const icu::UnicodeString &s)
{
    return QString(reinterpret_cast<const QChar *>(s.getBuffer()), s.length());
}

icu::Locale regionLocale()
{
    return icu::Locale(LayoutConstants::currentRegionLocale().toUtf8().constData());
}

// Month names, order and punctuation are the region's; the zone is the one every note date is
// written in.
QString formatInRegion(const QDateTime &date, std::unique_ptr<icu::DateFormat> format)
{
    // ICU's factories return null on failure; that and an invalid date both give an empty text.
    if (!format || !date.isValid())
        return {};
    const QByteArray zone = DateFormatter::currentTimeZoneId();
    // The formatter takes ownership of the zone, so it must not be deleted here. It has to be set
    // before formatting, or the text would be in ICU's default zone.
    format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.constData())));
    icu::UnicodeString out;
    // UDate counts milliseconds from 1970 UTC, the same scale as Qt, so no conversion is needed.
    format->format(UDate(date.toMSecsSinceEpoch()), out);
    return fromIcu(out);
}

// Builds a new generator on each call, unlike bestHourPattern, and returns an empty string when
// ICU fails.
QString bestPattern(const icu::Locale &locale, const char16_t *skeleton)
{
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::DateTimePatternGenerator> generator(
        icu::DateTimePatternGenerator::createInstance(locale, status));
    if (U_FAILURE(status) || !generator)
        return {};
    const icu::UnicodeString pattern = generator->getBestPattern(icu::UnicodeString(skeleton), status);
    return U_SUCCESS(status) ? fromIcu(pattern) : QString();
}

QString formatSkeleton(const QDateTime &date, const char16_t *skeleton)
{
    const icu::Locale locale = regionLocale();
    const QString pattern = bestPattern(locale, skeleton);
    UErrorCode status = U_ZERO_ERROR;
    // The locale is needed twice: it shaped the pattern above, and here it supplies the month
    // names and day-period texts.
    auto format = std::make_unique<icu::SimpleDateFormat>(
        icu::UnicodeString(reinterpret_cast<const char16_t *>(pattern.utf16()), int32_t(pattern.size())), locale,
        status);
    if (U_FAILURE(status))
        return {};
    return formatInRegion(date, std::move(format));
}

QString formatStyle(const QDateTime &date, icu::DateFormat::EStyle dateStyle, icu::DateFormat::EStyle timeStyle)
{
    std::unique_ptr<icu::DateFormat> format(
        timeStyle == icu::DateFormat::kNone
            ? icu::DateFormat::createDateInstance(dateStyle, regionLocale())
            : icu::DateFormat::createDateTimeInstance(dateStyle, timeStyle, regionLocale()));
    return formatInRegion(date, std::move(format));
}

} // namespace

QString LayoutConstants::formatRegionalDateTime(const QDateTime &date, TimeFormat timeFormat)
{
    if (timeFormat == TimeFormat::system)
        return formatStyle(date, icu::DateFormat::kMedium, icu::DateFormat::kShort);
    // A fixed clock cannot use the region's short time, which follows the region's own hour cycle,
    // so the date is formatted alone and the time is appended from the shared pattern.
    return formatStyle(date, icu::DateFormat::kMedium, icu::DateFormat::kNone) + QStringLiteral(", ")
           + formatTime(date, timeFormat);
}

QString LayoutConstants::formatRegionalDayAndTime(const QDateTime &date, TimeFormat timeFormat)
{
    // The "j" in the skeleton stands for the region's preferred hour cycle, so ICU chooses clock,
    // order and punctuation together.
    if (timeFormat == TimeFormat::system)
        return formatSkeleton(date, u"dMMMjmm");
    return formatSkeleton(date, u"dMMM") + QLatin1Char(' ') + formatTime(date, timeFormat);
}

// --- Editable fields ------------------------------------------------------------------------------

QString LayoutConstants::dateFieldFormat()
{
    // Only the order and the separators come from the region: every section keeps a fixed width,
    // and a two-digit year could not be stepped across a century.
    const QString pattern = bestPattern(regionLocale(), u"yyyyMMdd");
    // Rewrites the region's pattern run by run: "d/M/y" becomes "dd/MM/yyyy", and "M/d/yy" becomes
    // "MM/dd/yyyy".
    QString format;
    bool quoted = false;
    for (qsizetype i = 0; i < pattern.size();) {
        const QChar c = pattern.at(i);
        // Quotes are copied along with the text inside them, so Qt also treats that text as
        // literal.
        if (c == u'\'') {
            quoted = !quoted;
            format.append(c);
            ++i;
            continue;
        }
        // A run of one letter is a single field: without this, "dd" would be replaced twice and
        // give "dddd". Inside quotes the run stays at 1 and characters are copied singly.
        qsizetype run = 1;
        while (!quoted && i + run < pattern.size() && pattern.at(i + run) == c)
            ++run;
        // Separators and quoted text pass through. A letter matching no branch, such as an era
        // field, is dropped.
        if (quoted || !c.isLetter())
            format.append(pattern.mid(i, run));
        else if (c == u'd')
            format.append(QStringLiteral("dd"));
        else if (c == u'M' || c == u'L')
            format.append(QStringLiteral("MM"));
        else if (c == u'y')
            format.append(QStringLiteral("yyyy"));
        i += run;
    }
    // Falls back to the ISO order if a day, month or year is missing, which also covers the empty
    // pattern of an ICU failure.
    const bool complete = format.contains(QStringLiteral("dd")) && format.contains(QStringLiteral("MM"))
                          && format.contains(QStringLiteral("yyyy"));
    return complete ? format : QStringLiteral("yyyy-MM-dd");
}

QString LayoutConstants::timeFieldFormat(TimeFormat timeFormat)
{
    return currentUses24(timeFormat) ? QStringLiteral("HH:mm") : QStringLiteral("h:mm ap");
}

} // namespace quillane
