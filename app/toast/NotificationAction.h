#pragma once

#include <QString>

#include <functional>

namespace quillane {

// One button of a toast: its title and what it does. The toast closes after the handler ran.
struct NotificationAction
{
    QString label;
    std::function<void()> handler;
};

} // namespace quillane
