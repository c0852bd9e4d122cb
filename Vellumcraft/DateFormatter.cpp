#include "Vellumcraft/DateFormatter.h"

#include "platform/core/ProcessOverride.h"

#include <unicode/dtfmtsym.h>
#include <unicode/gregocal.h>
#include <unicode/locid.h>
#include <unicode/smpdtfmt.h>
#include <unicode/timezone.h>

#include <mutex>

namespace quillane {

namespace {

ProcessOverride<QByteArray> g_zoneOverride;

QByteArray hostTimeZoneId()
{
    // The process's zone is read once, as ICU itself does; the override is the seam for tests.
    static const QByteArray id = [] {
        std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createDefault());
        icu::UnicodeString name;
        zone->getID(name);
        std::string utf8;
        name.toUTF8String(utf8);
        return QByteArray::fromStdString(utf8);
    }();
    return id;
}

} // namespace

struct DateFormatter::Impl
{
    std::mutex mutex; // ICU formatters may not format concurrently
    std::unique_ptr<icu::SimpleDateFormat> format;
    QByteArray zoneId; // the zone the formatter is set to
    // The last text written: one note writes its own date many times over (its file name, the
    // numbering, its header), and each ICU call costs tens of microseconds.
    QDateTime lastDate;
    QString lastText;
};

DateFormatter::DateFormatter(const QString &pattern) : m_pattern(pattern), d(std::make_unique<Impl>())
{
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale posix("en_US_POSIX");
    const icu::UnicodeString icuPattern(reinterpret_cast<const UChar *>(pattern.utf16()), int32_t(pattern.size()));
    auto format = std::make_unique<icu::SimpleDateFormat>(icuPattern, posix, status);
    if (U_FAILURE(status))
        return;
    format->adoptCalendar(new icu::GregorianCalendar(posix, status));
    auto *symbols = new icu::DateFormatSymbols(*format->getDateFormatSymbols());
    const icu::UnicodeString amPm[] = {icu::UnicodeString(u"am"), icu::UnicodeString(u"pm")};
    symbols->setAmPmStrings(amPm, 2);
    format->adoptDateFormatSymbols(symbols);
    if (U_SUCCESS(status))
        d->format = std::move(format);
}

DateFormatter::~DateFormatter() = default;

QString DateFormatter::format(const QDateTime &date) const
{
    if (!date.isValid() || !d->format)
        return {};
    const QByteArray zone = currentTimeZoneId();
    std::lock_guard lock(d->mutex);
    if (d->zoneId != zone) {
        d->format->adoptTimeZone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(zone.toStdString())));
        d->zoneId = zone;
        d->lastDate = QDateTime();
    }
    // Equal dates are one point in time; with the same kind of date, comparing them costs no
    // conversion to UTC.
    if (d->lastDate.isValid() && d->lastDate.timeSpec() == date.timeSpec() && d->lastDate == date)
        return d->lastText;
    icu::UnicodeString out;
    d->format->format(UDate(date.toMSecsSinceEpoch()), out);
    d->lastDate = date;
    d->lastText = QString(reinterpret_cast<const QChar *>(out.getBuffer()), out.length());
    return d->lastText;
}

QByteArray DateFormatter::currentTimeZoneId()
{
    if (std::optional<QByteArray> zone = g_zoneOverride.get())
        return *zone;
    return hostTimeZoneId();
}

DateFormatter::ScopedTimeZone::ScopedTimeZone(const QByteArray &ianaId) : m_previous(g_zoneOverride.exchange(ianaId)) {}

DateFormatter::ScopedTimeZone::~ScopedTimeZone()
{
    g_zoneOverride.exchange(m_previous);
}

} // namespace quillane
