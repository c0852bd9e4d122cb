/*
 * Checks notification names, splits them into the parts of a D-Bus signal and hands out the
 * process-wide centre. A name is split only once it has passed the check, so signalAddress gives
 * either three filled texts or three empty ones, and a caller needs to test just one of them.
 */
#include "platform/desktop/DistributedNotificationCenter.h"

#include "platform/desktop/DistributedNotificationSessionBus.h"

namespace quillane {

namespace {

bool isAsciiLetterOrUnderscore(QChar c)
{
    // QChar::isLetter would also accept letters outside ASCII, which D-Bus names can't contain.
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
}

// An element of a D-Bus interface or member name: ASCII letters, digits and "_", not starting
// with a digit.
bool isValidElement(QStringView element)
{
    if (element.isEmpty() || !isAsciiLetterOrUnderscore(element.front()))
        return false;
    for (QChar c : element) {
        if (!isAsciiLetterOrUnderscore(c) && !(c >= u'0' && c <= u'9'))
            return false;
    }
    return true;
}

} // namespace

bool DistributedNotificationCenter::isValidName(const QString &name)
{
    // D-Bus caps interface names at 255 characters.
    if (name.size() > 255)
        return false;
    const QStringList elements = name.split(QLatin1Char('.'));
    // Two elements for the interface and one for the member. split keeps empty parts, so
    // "com..note" passes this count and fails in the loop below.
    if (elements.size() < 3)
        return false;
    for (const QString &element : elements) {
        if (!isValidElement(element))
            return false;
    }
    return true;
}

DistributedNotificationCenter::SignalAddress DistributedNotificationCenter::signalAddress(const QString &name)
{
    if (!isValidName(name))
        return {};
    const qsizetype lastDot = name.lastIndexOf(QLatin1Char('.'));
    SignalAddress address;
    address.interface = name.left(lastDot);
    address.member = name.mid(lastDot + 1);
    // replace works in place; the temporary copy lets address.interface keep its dots.
    address.path = QLatin1Char('/') + QString(address.interface).replace(QLatin1Char('.'), QLatin1Char('/'));
    return address;
}

DistributedNotificationCenter &DistributedNotificationCenter::shared()
{
    static DistributedNotificationSessionBus center;
    return center;
}

} // namespace quillane
