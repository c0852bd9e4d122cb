#pragma once

#include "app/panel/PanelDateField.h"

class QDateTimeEdit;

namespace quillane {

// A date-and-time edit without seconds, used until the scroll-wheel picker is wired in through
// the same seam.
class StandInDateField final : public PanelDateField
{
public:
    explicit StandInDateField(QWidget *parent);
    QWidget *widget() const override;
    QWidget *focusTarget() const override;
    QDateTime date() const override;
    void setDate(const QDateTime &date) override;

    static PanelDateFieldFactory factory();
    // "Today", "Yesterday", else the locale's short date.
    static QString dayLabel(const QDateTime &date, const QDateTime &now);

private:
    QDateTimeEdit *m_edit;
    bool m_setting = false;
};

} // namespace quillane
