/*
 * Builds the card in its constructor and afterwards only paints it; a new text means a new card. A
 * row holds the symbol, a column with the text and action buttons, and for a failure the close
 * button. The card never closes itself: clicks call the handlers it was given, and whoever made it
 * decides what follows. The text's width is worked out from the row's margins, spacing and symbol
 * size, so those numbers have to change together.
 */
#include "app/toast/NotificationView.h"

#include "app/toast/ToastPlacement.h"
#include "app/widgets/StatusSymbol.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

constexpr int cornerRadius = 12;

QAccessibleInterface *notificationAccessibleFactory(const QString &className, QObject *object)
{
    // The cast relies on this match with the class's full name, namespace included: renaming or
    // moving the class without changing the string would lose the alert role. For other classes
    // nullptr lets Qt try its other factories.
    if (className == QLatin1String("quillane::NotificationView") && object && object->isWidgetType()) {
        auto *view = static_cast<NotificationView *>(object);
        return new QAccessibleWidget(view, QAccessible::AlertMessage, view->accessibleText());
    }
    return nullptr;
}

QPixmap closeGlyph(const QColor &color, qreal dpr)
{
    const int s = 10;
    // Drawn in logical units on a pixmap of device pixels: at a ratio of 2 the 10 by 10 glyph has
    // 20 by 20 pixels and stays sharp.
    QPixmap pm(QSize(s, s) * dpr);
    pm.setDevicePixelRatio(dpr);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 1.6, Qt::SolidLine, Qt::RoundCap));
    p.drawLine(QPointF(1.5, 1.5), QPointF(s - 1.5, s - 1.5));
    p.drawLine(QPointF(s - 1.5, 1.5), QPointF(1.5, s - 1.5));
    return pm;
}

} // namespace

void NotificationView::installAccessibility()
{
    // The static's initializer runs once per process, so the factory is installed a single time
    // however many cards are made.
    static const bool installed = [] {
        QAccessible::installFactory(notificationAccessibleFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

NotificationView::NotificationView(const QString &message, const std::optional<QString> &detail, bool isSuccess,
                                   const QList<NotificationAction> &actions, std::function<void()> onDismiss,
                                   bool increasedContrast, QWidget *parent)
    : QWidget(parent)
    , m_accessibleText(detail ? message + QLatin1Char(' ') + *detail : message)
    , m_isSuccess(isSuccess)
    , m_increasedContrast(increasedContrast)
    , m_onDismiss(std::move(onDismiss))
{
    installAccessibility();
    setAccessibleName(m_accessibleText);

    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(10);

    auto *icon = new QLabel(this);
    const int iconSize = 22;
    icon->setPixmap(StatusSymbol::pixmap(isSuccess ? StatusSymbol::Kind::ok : StatusSymbol::Kind::warning, iconSize,
                                         palette(), devicePixelRatioF()));
    icon->setFixedSize(iconSize, iconSize);
    // The text says it all; the symbol is decoration for screen readers.
    icon->setAccessibleName(QString());
    row->addWidget(icon, 0, Qt::AlignTop);

    auto *column = new QVBoxLayout;
    column->setSpacing(6);
    column->setContentsMargins(0, 0, 0, 0);

    // One label for both texts, so that a screen reader meets them as one sentence.
    const QColor secondary = palette().color(QPalette::PlaceholderText);
    // The label renders rich text, so message and detail are escaped first; otherwise a file name
    // such as "A<b>.pdf" would be read as markup and lose characters.
    QString html = QStringLiteral("<div style=\"font-weight:%1;\">%2</div>")
                       .arg(isSuccess ? 500 : 400)
                       .arg(message.toHtmlEscaped());
    if (detail) {
        html += QStringLiteral("<div style=\"margin-top:2px; font-size:small; color:%1;\">%2</div>")
                    .arg(secondary.name(), detail->toHtmlEscaped());
    }
    auto *text = new QLabel(html, this);
    text->setTextFormat(Qt::RichText);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text->setAccessibleName(m_accessibleText);
    // The card is always 340 wide, so the text's width is known here; the label's own size hints
    // guess a width and would leave blank lines below the text or cut it.
    const int closeColumn = isSuccess ? 0 : 24 + row->spacing();
    // With a card width of 340, a success leaves 340 - 16 - 16 - 22 - 10 = 276 for the text. A
    // failure gives up another 24 + 10 for the close button and its gap, leaving 242.
    const int textWidth = ToastPlacement::width - 16 - 16 - iconSize - row->spacing() - closeColumn;
    // The height follows from that width, so a longer message wraps onto more lines and the card
    // grows downwards.
    text->setFixedSize(textWidth, text->heightForWidth(textWidth));
    column->addWidget(text);

    if (!actions.isEmpty()) {
        auto *buttons = new QHBoxLayout;
        buttons->setSpacing(6);
        for (const NotificationAction &action : actions) {
            auto *button = new QPushButton(action.label, this);
            button->setAccessibleName(action.label);
            // A click works without the button taking the keyboard focus.
            button->setFocusPolicy(Qt::NoFocus);
            QFont small = button->font();
            small.setPointSizeF(small.pointSizeF() * 0.92);
            button->setFont(small);
            // The handler is copied into the connection, so the caller's list needn't outlive the
            // constructor. An action without a handler gets a button that does nothing here.
            connect(button, &QPushButton::clicked, this, [handler = action.handler] {
                if (handler)
                    handler();
            });
            buttons->addWidget(button);
            m_actionButtons.append(button);
        }
        // The stretch takes up the spare width, keeping the buttons together at the start of the
        // line.
        buttons->addStretch(1);
        column->addLayout(buttons);
    }
    row->addLayout(column, 1);

    // A success has no close button, so closeButton() returns null for it and callers must check.
    if (!isSuccess) {
        m_closeButton = new QToolButton(this);
        m_closeButton->setAutoRaise(true);
        m_closeButton->setFocusPolicy(Qt::NoFocus);
        m_closeButton->setIcon(QIcon(closeGlyph(secondary, devicePixelRatioF())));
        m_closeButton->setIconSize(QSize(10, 10));
        // The 24 here is the 24 in the text width above; a wider button would need a narrower
        // text.
        m_closeButton->setMinimumSize(24, 24);
        m_closeButton->setAccessibleName(tr("Dismiss notification"));
        m_closeButton->setToolTip(tr("Dismiss notification"));
        connect(m_closeButton, &QToolButton::clicked, this, [this] {
            if (m_onDismiss)
                m_onDismiss();
        });
        row->addWidget(m_closeButton, 0, Qt::AlignTop);
    }
}

void NotificationView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // A pen 1 wide is centred on its path. Moving the path in by half a unit keeps the whole line
    // inside the widget: on a width of 340 it runs from 0.5 to 339.5 and covers 0 to 340.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath shape;
    // Rounded only where the corners outside can be see-through; otherwise they'd show as
    // patches of background around the border.
    const qreal radius = window()->testAttribute(Qt::WA_TranslucentBackground) ? cornerRadius : 0;
    shape.addRoundedRect(box, radius, radius);
    p.fillPath(shape, palette().color(QPalette::Window));
    QColor border = palette().color(QPalette::WindowText);
    // With increased contrast the border is opaque; otherwise it is the text colour at a fifth of
    // its strength.
    border.setAlphaF(m_increasedContrast ? 1.0 : 0.2);
    p.setPen(QPen(border, 1.0));
    p.drawPath(shape);
}

} // namespace quillane
