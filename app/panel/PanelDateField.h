#pragma once

#include "Vellumcraft/LayoutConstants.h"

#include <QDateTime>

#include <functional>
#include <memory>

class QWidget;

namespace quillane {

// What the panel needs of its date-and-time control (no seconds); given through a factory like
// the body editor.
class PanelDateField
{
public:
    virtual ~PanelDateField() = default;
    virtual QWidget *widget() const = 0;
    // Where Ctrl+D puts the keyboard focus.
    virtual QWidget *focusTarget() const = 0;
    virtual QDateTime date() const = 0;
    virtual void setDate(const QDateTime &date) = 0;
    // The clock the time is shown on: the setting "Time format", as every other time the user sees.
    virtual void setTimeFormat(LayoutConstants::TimeFormat) {}
    std::function<void(const QDateTime &)> onDateChanged;
};

using PanelDateFieldFactory = std::function<std::unique_ptr<PanelDateField>(QWidget *parent)>;
// The short name of the note's day ("Today", "Thu 8 Jan").
using PanelDayLabeler = std::function<QString(const QDateTime &date, const QDateTime &now)>;

} // namespace quillane
