/*
 * Builds a still miniature of a note window above two lines of tagline text. The constructor
 * assembles the miniature from ordinary widgets and layouts in a separate tree held by m_source,
 * using the small builders in the unnamed namespace. paintPicture then sizes that tree and renders
 * it into a pixmap on m_mockup, the label that sits in the page. A palette change runs the same
 * rendering again on the existing tree, so the tree has to live as long as the page.
 */
#include "app/onboarding/OnboardingWelcomePage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingSymbol.h"

#include <QEvent>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>

namespace quillane {

namespace {

QLabel *text(const QString &value, double points, QWidget *parent, QFont::Weight weight = QFont::Normal,
             bool secondary = false)
{
    auto *label = new QLabel(value, parent);
    // The picture is a miniature: its sizes are device-independent pixels, as drawn on the panel.
    QFont font = label->font();
    // The size is in pixels despite the parameter's name, and setPixelSize takes an int, so a
    // fractional size is rounded: 8.5 becomes 9.
    font.setPixelSize(qRound(points));
    font.setWeight(weight);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    if (secondary)
        label->setForegroundRole(QPalette::PlaceholderText);
    return label;
}

QLabel *symbol(const QString &name, int size, const QColor &color, QWidget *parent)
{
    auto *label = new QLabel(parent);
    label->setPixmap(OnboardingSymbol::pixmap(name, size, color, 2.0));
    label->setFixedSize(size, size);
    return label;
}

QWidget *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    // A plain frame draws its line in the widget's foreground role, which is why setting that role
    // to Mid below is enough to colour it.
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setFixedHeight(1);
    line->setForegroundRole(QPalette::Mid);
    return line;
}

// A field row of the picture: label, a drawn field (a picker shows its chevron), a caption.
QWidget *mockupField(const QString &label, const QString &value, bool picker, std::optional<int> width,
                     const std::optional<QString> &caption, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(6);
    QLabel *name = text(label, 9, row, QFont::Medium, true);
    // The same fixed width in each row lines the fields up: with the spacing of 6, each one starts
    // 58 pixels from the row's left edge.
    name->setFixedWidth(52);
    name->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->addWidget(name);

    auto *field = new OnboardingBox(5, row);
    field->setFill({QPalette::Base, 1.0});
    field->setBorder({QPalette::WindowText, 0.25, 0.5});
    field->setFixedHeight(20);
    // With a width, the field is fixed and the stretch at the end of the row takes what is left:
    // at 130 the field ends 188 pixels in. Without one, the field itself has the stretch factor
    // and fills the row.
    if (width)
        field->setFixedWidth(*width);
    auto *fieldLayout = new QHBoxLayout(field);
    fieldLayout->setContentsMargins(7, 0, 7, 0);
    fieldLayout->setSpacing(4);
    fieldLayout->addWidget(text(value, 9, field));
    fieldLayout->addStretch(1);
    if (picker)
        fieldLayout->addWidget(
            symbol(QStringLiteral("chevron"), 7, row->palette().color(QPalette::PlaceholderText), field));
    layout->addWidget(field, width ? 0 : 1);
    if (caption)
        layout->addWidget(text(*caption, 8, row, QFont::Normal, true));
    if (width)
        layout->addStretch(1);
    return row;
}

} // namespace

// Written separately from the texts drawn in the constructor, so a change to the example there has
// to be repeated here.
QString OnboardingWelcomePage::pictureLabel()
{
    return tr("Picture of the note panel: a telephone attendance for SMITH John, Estate of, saving to Correspondence");
}

OnboardingWelcomePage::~OnboardingWelcomePage() = default;

OnboardingWelcomePage::OnboardingWelcomePage(OnboardingView &, QWidget *parent) : QWidget(parent)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(20);

    m_mockup = new QLabel(this);
    m_mockup->setAccessibleName(pictureLabel());
    m_mockup->setFocusPolicy(Qt::NoFocus);
    // The shadow is set on the label, not on the source tree, so it is not part of the pixmap and
    // does not count in the picture's size.
    auto *shadow = new QGraphicsDropShadowEffect(m_mockup);
    // The alpha is truncated: 0.14 * 255 is 35.7, which gives 35.
    shadow->setColor(QColor(0, 0, 0, int(0.14 * 255)));
    shadow->setBlurRadius(18);
    shadow->setOffset(0, 8);
    m_mockup->setGraphicsEffect(shadow);

    auto *picture = new OnboardingBox(12);
    // The tree has no parent, so this pointer is its only owner.
    m_source.reset(picture);
    picture->setAttribute(Qt::WA_DontShowOnScreen);
    picture->setFixedWidth(300);
    picture->setFill({QPalette::Window, 1.0});
    picture->setBorder({QPalette::WindowText, 0.25, 1.0});
    picture->setClipsChildren(true);
    auto *pictureLayout = new QVBoxLayout(picture);
    pictureLayout->setContentsMargins(0, 0, 0, 0);
    pictureLayout->setSpacing(0);
    const QColor accent = palette().color(QPalette::Highlight);
    const QColor secondary = palette().color(QPalette::PlaceholderText);

    auto *header = new OnboardingBox(0, picture);
    header->setFill({QPalette::WindowText, 0.05});
    auto *headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(14, 10, 14, 10);
    headerRow->setSpacing(8);
    headerRow->addWidget(symbol(QStringLiteral("document"), 15, accent, header));
    // These nested layouts start without an owner and get one when they are added below. The
    // labels are given the header as parent from the start.
    auto *headerText = new QVBoxLayout;
    headerText->setSpacing(2);
    auto *titleRow = new QHBoxLayout;
    titleRow->setSpacing(6);
    titleRow->addWidget(text(tr("New File Note"), 11, header, QFont::DemiBold));
    QLabel *badge = text(QStringLiteral("013456"), 8, header, QFont::Medium, true);
    // Starts from the badge's own font so that its 8 pixel size and medium weight are kept. The
    // style hint guides the choice of a fallback if no family has that name.
    QFont mono = badge->font();
    mono.setStyleHint(QFont::Monospace);
    mono.setFamily(QStringLiteral("monospace"));
    badge->setFont(mono);
    badge->setContentsMargins(5, 1, 5, 1);
    badge->setStyleSheet(QStringLiteral("QLabel { border-radius: 6px; background: rgba(128,128,128,0.16); }"));
    titleRow->addWidget(badge);
    titleRow->addStretch(1);
    auto *locationRow = new QHBoxLayout;
    locationRow->setSpacing(4);
    locationRow->addWidget(symbol(QStringLiteral("folder"), 8, secondary, header));
    locationRow->addWidget(text(tr("SMITH John – Estate of › Correspondence"), 9, header, QFont::Normal, true));
    locationRow->addStretch(1);
    headerText->addLayout(titleRow);
    headerText->addLayout(locationRow);
    headerRow->addLayout(headerText, 1);
    pictureLayout->addWidget(header);
    pictureLayout->addWidget(divider(picture));

    auto *fields = new QWidget(picture);
    auto *fieldsLayout = new QVBoxLayout(fields);
    fieldsLayout->setContentsMargins(14, 10, 14, 10);
    fieldsLayout->setSpacing(7);
    fieldsLayout->addWidget(mockupField(tr("Type"), tr("Telephone Attendance"), true, 130, {}, fields));
    // The first empty braces mean no fixed width, so this field stretches; the second mean no
    // caption.
    fieldsLayout->addWidget(mockupField(tr("Description"), tr("with Jane Smith, re Probate"), false, {}, {}, fields));
    // Nothing computes the 2 units from the 12 minutes, so the two texts have to be changed
    // together.
    fieldsLayout->addWidget(
        mockupField(tr("Duration"), QStringLiteral("12"), false, 50, tr("min · bills as 2 units"), fields));
    auto *body = new OnboardingBox(7, fields);
    body->setFill({QPalette::Base, 1.0});
    body->setBorder({QPalette::Highlight, 1.0, 1.5});
    // The layout's margins of 8 above and below leave at most 40 pixels for the wrapped text,
    // which a longer translation has to fit.
    body->setFixedHeight(56);
    auto *bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(8, 8, 8, 8);
    QLabel *bodyText = text(tr("Called Jane re the grant of probate. She will drop the original will in on Thursday."),
                            9, body);
    bodyText->setWordWrap(true);
    bodyText->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    bodyLayout->addWidget(bodyText, 1, Qt::AlignTop);
    fieldsLayout->addWidget(body);
    pictureLayout->addWidget(fields);
    pictureLayout->addWidget(divider(picture));

    auto *footer = new OnboardingBox(0, picture);
    footer->setFill({QPalette::WindowText, 0.05});
    auto *footerRow = new QHBoxLayout(footer);
    footerRow->setContentsMargins(14, 8, 14, 8);
    footerRow->setSpacing(6);
    footerRow->addWidget(text(tr("PDF"), 9, footer, QFont::Normal, true));
    footerRow->addStretch(1);
    // Cancel and Save are labels, not buttons. Their corner radius of 10 is half the height of 20,
    // which gives fully round ends.
    QLabel *cancel = text(tr("Cancel"), 9, footer);
    cancel->setAlignment(Qt::AlignCenter);
    cancel->setFixedSize(48, 20);
    cancel->setStyleSheet(QStringLiteral("QLabel { border-radius: 10px; background: rgba(128,128,128,0.16); }"));
    QLabel *save = text(tr("Save"), 9, footer, QFont::Medium);
    save->setAlignment(Qt::AlignCenter);
    save->setFixedSize(42, 20);
    // A style sheet needs a literal colour, so the accent goes in as text: red 0, green 120, blue
    // 215 becomes #0078d7.
    save->setStyleSheet(
        QStringLiteral("QLabel { border-radius: 10px; color: white; background: %1; }").arg(accent.name()));
    footerRow->addWidget(cancel);
    footerRow->addWidget(save);
    pictureLayout->addWidget(footer);

    column->addWidget(m_mockup, 0, Qt::AlignHCenter);
    // Must come after the last part is added, since it measures and draws the tree as it stands.
    paintPicture();

    auto *tagline = new QLabel(tr("No more opening a word processor. No more navigating folders.") + QLatin1Char('\n')
                                   + tr("Just drop a note and get back to work."),
                               this);
    tagline->setAlignment(Qt::AlignHCenter);
    tagline->setForegroundRole(QPalette::PlaceholderText);
    tagline->setTextFormat(Qt::PlainText);
    m_tagline = tagline;
    column->addWidget(tagline);
}

void OnboardingWelcomePage::paintPicture()
{
    // A tree without a parent inherits nothing from the page, so palette and font are handed over
    // each time. The labels keep the sizes and weights set on them.
    m_source->setPalette(palette());
    m_source->setFont(font());
    // Polishing comes before measuring because style sheets can change size hints. The tree is
    // never shown, so the layout is activated by hand instead of waiting for the event loop.
    m_source->ensurePolished();
    m_source->adjustSize();
    if (QLayout *layout = m_source->layout())
        layout->activate();
    const qreal ratio = devicePixelRatioF();
    // The pixmap is allocated in physical pixels: at a ratio of 2, the 300 wide picture gets 600.
    // Setting the ratio before rendering lets the tree still draw in its own coordinates.
    QPixmap pixmap(m_source->size() * ratio);
    pixmap.setDevicePixelRatio(ratio);
    // A new pixmap has undefined contents. Leaving out the window background flag in the render
    // call keeps what the widgets do not cover transparent.
    pixmap.fill(Qt::transparent);
    m_source->render(&pixmap, QPoint(), QRegion(), QWidget::DrawChildren);
    m_mockup->setPixmap(pixmap);
    m_mockup->setFixedSize(m_source->size());
}

// The m_source test covers a palette change that arrives before the constructor has made the tree.
// Repainting sets the palette on the tree, not on this page, so it does not lead back here.
void OnboardingWelcomePage::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // Dark and light palettes each get a picture in their own colours.
    if (event->type() == QEvent::PaletteChange && m_source)
        paintPicture();
}

} // namespace quillane
