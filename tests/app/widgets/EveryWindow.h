#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QTimer>

#include <functional>
#include <memory>

class QWidget;

namespace testsupport {

class TempDir;

// A window built afresh, and whatever keeps it alive.
struct BuiltWindow
{
    QWidget *root = nullptr;
    std::shared_ptr<void> owner;
};
using WindowBuilder = std::function<BuiltWindow()>;

// Every window the application builds, each named and made by the program's own controllers: the
// note panel (a Telephone Attendance, so every row shows, over a restored draft, so its banner's
// "Discard Draft…" shows too), each section of the settings window and each page of the welcome
// guide. The panel's drafts file lies in `dir`.
QList<QPair<QString, WindowBuilder>> everyWindow(const TempDir &dir);

// Closes the popups and dialogs a control opens (some run an event loop of their own) and notes
// that one came up.
class PopupWatch
{
public:
    PopupWatch();
    bool seen() const { return m_seen; }
    void closeOpen();

private:
    QTimer m_timer;
    bool m_seen = false;
};

} // namespace testsupport
