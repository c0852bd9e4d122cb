#pragma once

#include "Vellumcraft/StoredEnum.h"

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringView>

#include <memory>
#include <optional>

namespace quillane {

class DateFormatter;

// The layout choices a user can make about a note document, and every date and time text that
// notes and panels show.
class LayoutConstants
{
public:
    LayoutConstants() = delete;

    class TimeFormat;

    // Font sizes of the PDF note, in points, top of the page to bottom.
    struct PDFFontSize
    {
        static constexpr double letterhead = 14;
        static constexpr double headerLabel = 10;
        static constexpr double headerValue = 11;
        static constexpr double title = 16;
        static constexpr double body = 11;
        static constexpr double footer = 9;
        static constexpr double labelColumnMinWidth = 80;
    };

    // Paper of the PDF note, portrait, in points.
    class PageSize : public StoredEnum<PageSize>
    {
    public:
        enum Value : quint8 { usLetter, a4 };
        static constexpr EnumCase<Value> cases[] = {{usLetter, "usLetter", "US Letter"}, {a4, "a4", "A4"}};
        constexpr PageSize(Value v = a4) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        QString id() const { return storedValue(); }
        double width() const;  // 612, 595
        double height() const; // 792, 842

    private:
        Value m_value;
    };

    // One margin on all four sides of every page.
    class PageMargins : public StoredEnum<PageMargins>
    {
    public:
        enum Value : quint8 { narrow, standard, wide };
        static constexpr EnumCase<Value> cases[] = {{narrow, "narrow", "Narrow (0.75\")"},
                                                    {standard, "standard", "Standard (1\")"},
                                                    {wide, "wide", "Wide (1.25\")"}};
        constexpr PageMargins(Value v = standard) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        QString id() const { return storedValue(); }
        double points() const; // 54, 72, 90
        // Exact match of 54, 72 or 90, else none.
        static std::optional<PageMargins> fromPoints(double points);

        // {"narrow":{}}: an object whose only member is the case name, with an empty object.
        QJsonObject toJson() const;
        // Fails with typeMismatch "Invalid number of keys found, expected one." unless exactly
        // one member is a case name; a member value that is not an object fails too.
        static json::Decoded<PageMargins> fromJson(const QJsonValue &v);

    private:
        Value m_value;
    };

    class DateFormatStyle : public StoredEnum<DateFormatStyle>
    {
    public:
        // `long_` is the "long" style ("long" is a C++ keyword); it is stored as "long".
        enum Value : quint8 { medium, long_, iso };
        static constexpr EnumCase<Value> cases[] = {
            {medium, "medium", "Medium"}, {long_, "long", "Long"}, {iso, "iso", "ISO 8601"}};
        constexpr DateFormatStyle(Value v = medium) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        QString id() const { return storedValue(); }
        // Fixed samples at 12-hour time: "8 Jan 2026 at 2:30 pm", ...
        QString example() const;
        // The same sample with the 24-hour test applied for the user's current region.
        QString example(TimeFormat timeFormat) const;

    private:
        Value m_value;
    };

    class TimeFormat : public StoredEnum<TimeFormat>
    {
    public:
        enum Value : quint8 { twelveHour, twentyFourHour, system };
        static constexpr EnumCase<Value> cases[] = {{twelveHour, "twelveHour", "12-hour (2:30 pm)"},
                                                    {twentyFourHour, "twentyFourHour", "24-hour (14:30)"},
                                                    {system, "system", "System Setting"}};
        constexpr TimeFormat(Value v = system) : m_value(v) {}
        constexpr operator Value() const { return m_value; }

        QString id() const { return storedValue(); }

    private:
        Value m_value;
    };

    // --- The user's region ----------------------------------------------------------------------
    // The locale whose hour cycle `system` follows (ICU id such as "en_AU"): the override when set,
    // else the system locale at the moment of the call.
    static QString currentRegionLocale();

    // Holds a region-locale override for a scope (a test), restoring the previous one after.
    class ScopedRegionLocale
    {
    public:
        explicit ScopedRegionLocale(const QString &localeId);
        ~ScopedRegionLocale();
        ScopedRegionLocale(const ScopedRegionLocale &) = delete;
        ScopedRegionLocale &operator=(const ScopedRegionLocale &) = delete;

    private:
        std::optional<QString> m_previous;
    };

    // --- Date and time texts ----------------------------------------------------------------------
    // twelveHour: false; twentyFourHour: true; system: whether the locale's best pattern for the
    // skeleton "j" writes hours 0-23 ("H") or 1-24 ("k").
    static bool uses24HourClock(const QString &localeId, TimeFormat timeFormat);

    // "8 Jan 2026 at 2:30 pm", "8 January 2026 at 14:30", "2026-01-08T14:30:00".
    static QString formatDateTime(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style);
    static QString formatDateTime(const QDateTime &date, DateFormatStyle style); // twelveHour
    // "8 Jan 2026", "8 January 2026", "2026-01-08".
    static QString formatDate(const QDateTime &date, DateFormatStyle style);
    // The time alone as a date style wants it: iso always "14:30".
    static QString formatTimeInStyle(const QDateTime &date, TimeFormat timeFormat, DateFormatStyle style);
    // "2:30 pm" or "14:30".
    static QString formatTime(const QDateTime &date, TimeFormat timeFormat);

    // --- Texts in the user's region ---------------------------------------------------------------
    // The region's abbreviated date ("8 Jan 2026", "Jan 8, 2026") and its short time, or with
    // twelveHour or twentyFourHour that date, ", " and `formatTime`.
    static QString formatRegionalDateTime(const QDateTime &date, TimeFormat timeFormat);
    // The day, abbreviated month and time in the region's order ("8 Jan, 2:30 pm",
    // "Jan 8, 2:30 PM"), or with twelveHour or twentyFourHour the region's day and month, a space
    // and `formatTime`.
    static QString formatRegionalDayAndTime(const QDateTime &date, TimeFormat timeFormat);

    // --- Editable fields --------------------------------------------------------------------------
    // Qt display formats of a date-and-time edit (render them with QLocale::c()): the region's
    // numeric date order with two-digit day and month and a four-digit year ("dd/MM/yyyy",
    // "MM/dd/yyyy"), and the time on the clock `uses24HourClock` picks ("HH:mm", "h:mm ap"), so a
    // field shows the same time style as the menus and the documents.
    static QString dateFieldFormat();
    static QString timeFieldFormat(TimeFormat timeFormat);
};

} // namespace quillane
