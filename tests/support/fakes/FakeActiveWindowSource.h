#pragma once

#include "platform/desktop/ActiveWindowSource.h"

#include <QList>
#include <QMutex>

namespace quillane {

// A desktop that tests arrange by hand.
class FakeActiveWindowSource final : public ActiveWindowSource
{
    Q_OBJECT
public:
    using ActiveWindowSource::ActiveWindowSource;

    DesktopWindow activeWindow() const override;
    QList<DesktopWindow> windowsFrontToBack() const override;
    // Given, and the window asked to activate, unless `userMovedOn`.
    void giveKeyboardUnlessUserMovedOn(QWindow &window, quint32 asOf, std::function<void(bool given)> done) override;
    bool userMovedOn = false;

    // Makes the window active (and the front one), announcing the change as the real source would.
    void activate(const DesktopWindow &window);
    // Sets the open windows, front first, without any announcement.
    void setWindows(const QList<DesktopWindow> &frontToBack);

private:
    mutable QMutex m_mutex; // lookups read from their worker thread
    DesktopWindow m_active;
    QList<DesktopWindow> m_windows;
};

} // namespace quillane
