#pragma once

#include "app/panel/PanelDateField.h"

namespace quillane {

class ScrollableDatePicker;

// The panel's date field: the scroll-wheel date picker of the editor library (no seconds).
class ScrollableDateField final : public PanelDateField
{
public:
    explicit ScrollableDateField(QWidget *parent);
    QWidget *widget() const override;
    QWidget *focusTarget() const override;
    QDateTime date() const override;
    void setDate(const QDateTime &date) override;
    void setTimeFormat(LayoutConstants::TimeFormat timeFormat) override;

    static PanelDateFieldFactory factory();
    static QString dayLabel(const QDateTime &date, const QDateTime &now);

private:
    ScrollableDatePicker *m_picker;
    bool m_setting = false;
};

} // namespace quillane
