/*
 * Shows the built-in industry profiles as a grid of checkable cards above a box that explains how
 * the active profile reads folder names. A click hands the profile to the view; refresh() then
 * takes the active profile from the settings, checks the matching card and brings the box up to
 * date through rebuildExample(). The settings' and the view's change signals lead to the same
 * refresh(), so the settings alone decide what is shown. Cards and profiles are matched by index,
 * so both must keep the order of builtIns().
 */
#include "app/onboarding/OnboardingIndustryPage.h"

#include "app/onboarding/OnboardingBox.h"
#include "app/onboarding/OnboardingSymbol.h"
#include "app/onboarding/OnboardingView.h"
#include "app/settings/AppSettings.h"
#include "app/storage/FolderTest.h"

#include <QAbstractButton>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace quillane {

namespace {

// A profile card: a check (or an empty circle), the name and its tagline, on a rounded box that
// takes the click everywhere.
class ProfileCard final : public QAbstractButton
{
public:
    ProfileCard(const IndustryProfile &profile, OnboardingView &view, QWidget *parent)
        : QAbstractButton(parent), m_view(&view)
    {
        // The base class flips the check on each click by itself, and no button group keeps the
        // cards exclusive; the page's refresh() does that.
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        // The name and tagline are painted, not held in child labels, so assistive tools learn
        // them only from this text.
        setAccessibleName(OnboardingIndustryPage::cardAccessibleName(profile));
        m_name = profile.name;
        m_tagline = OnboardingView::industryTagline(profile.parsingPattern.patternType);
        setMinimumHeight(54);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override { return {200, 54}; }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        const bool contrast = m_view && m_view->increasedContrast();
        QColor fill = palette().color(selected ? QPalette::Highlight : QPalette::WindowText);
        fill.setAlphaF(selected ? 0.12f : 0.04f);
        QColor border = palette().color(selected ? QPalette::Highlight : QPalette::WindowText);
        // An unselected border is a quarter opaque, or fully opaque with increased contrast. A
        // selected one keeps the solid highlight colour in both cases.
        if (!selected)
            border.setAlphaF(contrast ? 1.0f : 0.25f);
        const double width = selected ? 1.5 : 1.0;
        QPainterPath path;
        // A stroke is centred on its path, so the path is inset by half the pen width to keep the
        // border inside the widget: 0.75 px for the 1.5 px selected border.
        path.addRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 12, 12);
        p.fillPath(path, fill);
        p.strokePath(path, QPen(border, width));
        if (hasFocus())
            p.strokePath(path, QPen(palette().color(QPalette::Highlight), 2.5));

        const QRect content = rect().adjusted(12, 9, -12, -9);
        const int iconSize = 18;
        const QColor iconColor = palette().color(selected ? QPalette::Highlight : QPalette::PlaceholderText);
        p.setPen(QPen(iconColor, 1.5));
        // The 18 px icon slot leaves 1 px on either side, which makes the circle 16 px wide.
        const QRectF circle(content.left() + 1, content.top() + 2, iconSize - 2, iconSize - 2);
        if (selected) {
            p.setBrush(iconColor);
            p.drawEllipse(circle);
            QPainterPath tick;
            // The tick's points are fractions of the circle, so it scales with it. At 16 px it
            // starts 4.48 px from the left at mid-height, turns at 7.2 across and 10.88 down, and
            // ends at 11.84 across and 5.28 down.
            tick.moveTo(circle.left() + circle.width() * 0.28, circle.center().y());
            tick.lineTo(circle.left() + circle.width() * 0.45, circle.top() + circle.height() * 0.68);
            tick.lineTo(circle.left() + circle.width() * 0.74, circle.top() + circle.height() * 0.33);
            p.setBrush(Qt::NoBrush);
            p.setPen(QPen(palette().color(QPalette::HighlightedText), 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            p.drawPath(tick);
        } else {
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(circle);
        }

        const int textLeft = content.left() + iconSize + 12;
        QFont nameFont = font();
        nameFont.setWeight(QFont::DemiBold);
        p.setFont(nameFont);
        p.setPen(palette().color(QPalette::WindowText));
        const QFontMetrics nameMetrics(nameFont);
        // drawText() with a point takes the baseline, so the ascent is added to make the text
        // start at the content's top edge.
        p.drawText(QPoint(textLeft, content.top() + nameMetrics.ascent()), m_name);
        // The tagline shrinks to 85 % before it is cut.
        QFont taglineFont = font();
        // For a card 200 px wide the content ends at 187 and the text starts at 42, which leaves
        // 145 px for the tagline.
        const double available = content.right() - textLeft;
        if (QFontMetricsF(taglineFont).horizontalAdvance(m_tagline) > available)
            taglineFont.setPointSizeF(taglineFont.pointSizeF() * 0.85);
        // Measured after the font is settled, because both the baseline and the cut below depend
        // on the size in use.
        const QFontMetrics taglineMetrics(taglineFont);
        p.setFont(taglineFont);
        p.setPen(palette().color(QPalette::PlaceholderText));
        p.drawText(QPoint(textLeft, content.top() + nameMetrics.height() + 2 + taglineMetrics.ascent()),
                   taglineMetrics.elidedText(m_tagline, Qt::ElideRight, int(available)));
    }

private:
    QPointer<OnboardingView> m_view;
    QString m_name;
    QString m_tagline;
};

} // namespace

QString OnboardingIndustryPage::namingLine(ParsingPattern::PatternType patternType)
{
    return tr("Name your %1 folders like this:").arg(FolderTest::folderTerm(patternType));
}

QString OnboardingIndustryPage::cardAccessibleName(const IndustryProfile &profile)
{
    return tr("%1 profile. %2").arg(profile.name, OnboardingView::industryTagline(profile.parsingPattern.patternType));
}

OnboardingIndustryPage::OnboardingIndustryPage(OnboardingView &view, QWidget *parent) : QWidget(parent), m_view(&view)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(8);
    const QList<IndustryProfile> &profiles = IndustryProfile::builtIns();
    for (int i = 0; i < profiles.size(); ++i) {
        auto *card = new ProfileCard(profiles.at(i), view, this);
        // The handler captures its own copy, so it doesn't depend on the list or the loop index
        // later.
        const IndustryProfile profile = profiles.at(i);
        connect(card, &QAbstractButton::clicked, this, [this, profile] {
            if (m_view)
                m_view->selectIndustryProfile(profile, window());
            // The click has already toggled the card. Clicking the active card would leave it
            // unchecked, and a choice that didn't take effect would leave it checked; reading the
            // settings again puts both right.
            refresh();
        });
        // Two cards to a row: index 2 goes to row 1, column 0.
        grid->addWidget(card, i / 2, i % 2);
        m_cards << card;
    }
    grid->setColumnStretch(0, 1);
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    m_box = new OnboardingBox(12, this);
    m_box->setFill({QPalette::Window, 1.0});
    m_box->setContrastBorder(view.increasedContrast());
    // rebuildExample() casts this layout to QVBoxLayout without a check, so its type must stay the
    // same.
    new QVBoxLayout(m_box);
    m_box->layout()->setContentsMargins(14, 14, 14, 14);
    column->addWidget(m_box);

    AppSettings &settings = view.settings();
    connect(&settings, &AppSettings::industryProfileChanged, this, &OnboardingIndustryPage::refresh);
    connect(&view, &OnboardingView::increasedContrastChanged, this, &OnboardingIndustryPage::refresh);
    refresh();
}

void OnboardingIndustryPage::refresh()
{
    if (!m_view)
        return;
    const IndustryProfile active = m_view->settings().industryProfile();
    const QList<IndustryProfile> &profiles = IndustryProfile::builtIns();
    for (int i = 0; i < m_cards.size(); ++i) {
        // Compared by id, so no card is checked when the active profile isn't one of the built-in
        // ones.
        m_cards.at(i)->setChecked(profiles.at(i).id == active.id);
        m_cards.at(i)->update();
    }
    m_box->setContrastBorder(m_view->increasedContrast());
    rebuildExample();
}

void OnboardingIndustryPage::rebuildExample()
{
    // Uses the view without a null check; refresh() has made it before calling here.
    const IndustryProfile profile = m_view->settings().industryProfile();
    // The box has two forms, and the last one built is remembered in m_shownSimple. That is empty
    // at first and an empty optional equals neither true nor false, so the first call always
    // builds.
    const bool simple = profile.parsingPattern.patternType == ParsingPattern::PatternType::simple;
    auto *layout = static_cast<QVBoxLayout *>(m_box->layout());
    // Switching between two reading profiles keeps the folder test, which re-runs by itself.
    if (m_shownSimple == simple && !simple && m_exampleLabels.size() == 3) {
        // The order naming line, example, description is fixed by the build below; these three
        // indexes rely on it.
        m_exampleLabels[0]->setText(namingLine(profile.parsingPattern.patternType));
        m_exampleLabels[1]->setText(profile.parsingPattern.exampleInput);
        m_exampleLabels[2]->setText(profile.parsingPattern.description);
        m_exampleContent->setAccessibleName(exampleTexts().join(QLatin1Char('\n')));
        return;
    }
    m_shownSimple = simple;
    m_exampleLabels.clear();
    // The labels and the folder test are children of the old content and are deleted with it, so
    // the pointers to them are dropped first. Deleting the content also takes it out of the box's
    // layout, and on the first call it is null, which delete ignores.
    m_folderTest = nullptr;
    delete m_exampleContent;
    m_exampleContent = new QWidget(m_box);
    auto *content = new QVBoxLayout(m_exampleContent);
    content->setContentsMargins(0, 0, 0, 0);
    content->setSpacing(10);
    auto secondaryLabel = [this](const QString &text) {
        auto *label = new QLabel(text, m_exampleContent);
        label->setForegroundRole(QPalette::PlaceholderText);
        label->setWordWrap(true);
        label->setTextFormat(Qt::PlainText);
        return label;
    };
    if (simple) {
        QLabel *sentence = secondaryLabel(
            tr("Simple doesn't read folder names: notes are saved in the folder you choose."));
        m_exampleLabels << sentence;
        content->addWidget(sentence);
    } else {
        auto *lines = new QWidget(m_exampleContent);
        auto *linesLayout = new QVBoxLayout(lines);
        linesLayout->setContentsMargins(0, 0, 0, 0);
        linesLayout->setSpacing(4);
        QLabel *naming = secondaryLabel(namingLine(profile.parsingPattern.patternType));
        auto *example = new QLabel(profile.parsingPattern.exampleInput, m_exampleContent);
        example->setTextFormat(Qt::PlainText);
        example->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        QFont mono = example->font();
        mono.setFamily(QStringLiteral("monospace"));
        // The hint lets Qt fall back to another fixed-width font if no family has that name.
        mono.setStyleHint(QFont::Monospace);
        example->setFont(mono);
        QLabel *description = secondaryLabel(profile.parsingPattern.description);
        m_exampleLabels << naming << example << description;
        for (QLabel *label : std::as_const(m_exampleLabels))
            linesLayout->addWidget(label);
        content->addWidget(lines);
        m_exampleContent->setAccessibleName(exampleTexts().join(QLatin1Char('\n')));
        // The factory may be unset and may also return null. m_folderTest stays null in both
        // cases, so callers of folderTest() must allow for that.
        if (m_view->services().makeFolderTest) {
            auto *line = new QFrame(m_exampleContent);
            line->setFrameShape(QFrame::HLine);
            line->setFrameShadow(QFrame::Plain);
            line->setForegroundRole(QPalette::Mid);
            content->addWidget(line);
            m_folderTest = m_view->services().makeFolderTest(m_exampleContent, tr("Try It with a Folder…"),
                                                             tr("Check one of your own folders."));
            if (m_folderTest)
                content->addWidget(m_folderTest);
        }
    }
    layout->addWidget(m_exampleContent);
}

QStringList OnboardingIndustryPage::exampleTexts() const
{
    QStringList texts;
    // Read from the labels and not from the profile, so the result matches what is on screen after
    // either path of rebuildExample().
    for (QLabel *label : m_exampleLabels)
        texts << label->text();
    return texts;
}

} // namespace quillane
