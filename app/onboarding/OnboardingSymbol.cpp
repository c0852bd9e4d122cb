/*
 * Turns a symbol name into a pixmap in a single colour. The droplet is drawn from a path; other
 * names are looked up as icon-theme names, first in the current theme and then among the Adwaita
 * files. A found icon serves only as a stencil, since its own colours are replaced by the
 * requested one. A name without an icon ends in an empty pixmap, which callers must accept.
 */
#include "app/onboarding/OnboardingSymbol.h"

#include <QDir>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QPainterPath>

namespace quillane {

namespace {

// Lists the theme names to try, in order of preference. An unknown name gives an empty list, so
// the search ends without touching the disk.
QStringList themeNames(const QString &name)
{
    static const QHash<QString, QStringList> names{
        {QStringLiteral("building"),
         {QStringLiteral("view-grid-symbolic"), QStringLiteral("emblem-documents-symbolic")}},
        {QStringLiteral("person"), {QStringLiteral("avatar-default-symbolic"), QStringLiteral("contact-new-symbolic")}},
        {QStringLiteral("folder-new"), {QStringLiteral("folder-new-symbolic")}},
        {QStringLiteral("extension"), {QStringLiteral("application-x-addon-symbolic")}},
        {QStringLiteral("check"), {QStringLiteral("emblem-ok-symbolic"), QStringLiteral("object-select-symbolic")}},
        {QStringLiteral("document"),
         {QStringLiteral("x-office-document-symbolic"), QStringLiteral("document-new-symbolic")}},
        {QStringLiteral("folder"), {QStringLiteral("folder-symbolic")}},
        {QStringLiteral("chevron"), {QStringLiteral("pan-down-symbolic")}},
        {QStringLiteral("keyboard"), {QStringLiteral("input-keyboard-symbolic")}},
        {QStringLiteral("click"), {QStringLiteral("input-mouse-symbolic")}},
        {QStringLiteral("tray"), {QStringLiteral("view-more-symbolic"), QStringLiteral("open-menu-symbolic")}},
        {QStringLiteral("power"), {QStringLiteral("system-shutdown-symbolic")}},
        {QStringLiteral("pencil"), {QStringLiteral("document-edit-symbolic")}},
        {QStringLiteral("close"), {QStringLiteral("window-close-symbolic")}},
    };
    return names.value(name);
}

// Both places are tried for one name before the next name, so an Adwaita file for the first choice
// wins over a themed icon for the second.
QIcon findIcon(const QString &name)
{
    for (const QString &themeName : themeNames(name)) {
        QIcon icon = QIcon::fromTheme(themeName);
        if (!icon.isNull())
            return icon;
        // Without a configured theme (a bare X session) the default theme's files are read directly.
        const QDir adwaita(QStringLiteral("/usr/share/icons/Adwaita/scalable"));
        for (const QString &category : adwaita.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
            const QString path = adwaita.filePath(category + QLatin1Char('/') + themeName + QStringLiteral(".svg"));
            if (QFile::exists(path))
                return QIcon(path);
        }
    }
    return {};
}

// Builds a pointed top that runs into a half circle. For size 100 the tip is at (50, 8), the
// circle has radius 31 around (50, 63), and the shape spans x 19 to 81 and ends at y 94.
QPainterPath dropletPath(qreal size)
{
    QPainterPath path;
    const qreal w = size * 0.62, cx = size / 2.0, top = size * 0.08, bottom = size * 0.94;
    const qreal r = w / 2.0, cy = bottom - r;
    path.moveTo(cx, top);
    path.cubicTo(cx + r * 0.35, top + size * 0.22, cx + r, cy - r * 0.55, cx + r, cy);
    // Starts at the circle's right edge; the negative sweep runs clockwise through the bottom to
    // the left edge, where the closing curve begins.
    path.arcTo(QRectF(cx - r, cy - r, w, w), 0, -180);
    path.cubicTo(cx - r, cy - r * 0.55, cx - r * 0.35, top + size * 0.22, cx, top);
    return path;
}

} // namespace

QPixmap OnboardingSymbol::pixmap(const QString &name, int size, const QColor &color, qreal devicePixelRatio)
{
    // Size 18 at a ratio of 1.5 gives 27 device pixels. Once the ratio is set on the pixmap,
    // painting is in logical units, so the code below still uses 0 to 18. The minimum of 1 avoids
    // a null pixmap.
    const int device = qMax(1, qRound(size * devicePixelRatio));
    QPixmap result(device, device);
    result.fill(Qt::transparent);
    result.setDevicePixelRatio(devicePixelRatio);
    if (name == QLatin1String("drop")) {
        QPainter p(&result);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(dropletPath(size), color);
        return result;
    }
    const QIcon icon = findIcon(name);
    if (icon.isNull())
        return {};
    QPainter p(&result);
    // The target rectangle stretches an icon that comes back smaller than asked for.
    p.drawPixmap(QRect(0, 0, size, size), icon.pixmap(QSize(size, size), devicePixelRatio));
    // SourceIn keeps the new colour just where the icon has already painted, scaled by its
    // opacity, so soft edges stay soft.
    p.setCompositionMode(QPainter::CompositionMode_SourceIn);
    p.fillRect(QRect(0, 0, size, size), color);
    return result;
}

} // namespace quillane
