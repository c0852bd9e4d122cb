#pragma once

#include "app/settings/IndustryProfile.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QAbstractButton;
class QLabel;

namespace quillane {

class OnboardingBox;
class OnboardingView;

// The second page: a card per built-in industry profile, the active one checked, and a box with
// the active profile's folder naming and a test on one of the user's folders.
class OnboardingIndustryPage : public QWidget
{
    Q_OBJECT

public:
    explicit OnboardingIndustryPage(OnboardingView &view, QWidget *parent = nullptr);

    QAbstractButton *card(int index) const { return m_cards.value(index); }
    int cardCount() const { return int(m_cards.size()); }
    // The box's texts now: the naming line, the example and the description (or the Simple
    // sentence alone), in order.
    QStringList exampleTexts() const;
    QWidget *folderTest() const { return m_folderTest; }
    OnboardingBox *exampleBox() const { return m_box; }

    static QString namingLine(ParsingPattern::PatternType patternType);
    static QString cardAccessibleName(const IndustryProfile &profile);

private:
    void refresh();
    void rebuildExample();

    QPointer<OnboardingView> m_view;
    QList<QAbstractButton *> m_cards;
    OnboardingBox *m_box = nullptr;
    QWidget *m_exampleContent = nullptr;
    QWidget *m_folderTest = nullptr;
    QList<QLabel *> m_exampleLabels;
    std::optional<bool> m_shownSimple;
};

} // namespace quillane
