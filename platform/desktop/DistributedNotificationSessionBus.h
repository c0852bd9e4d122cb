#pragma once

#include "platform/desktop/DistributedNotificationCenter.h"

#include <QHash>
#include <QMutex>
#include <QPointer>

namespace quillane {

// Distributed notifications as payload-free signals on the D-Bus session bus. Any process of the user
// may send them, so receivers treat a signal only as a hint to re-read state they validate themselves.
class DistributedNotificationSessionBus final : public DistributedNotificationCenter
{
public:
    DistributedNotificationSessionBus() = default;
    ~DistributedNotificationSessionBus() override;

    bool post(const QString &name) override;
    ObserverToken addObserver(const QString &name, QObject *context, std::function<void()> action) override;
    void removeObserver(ObserverToken token) override;

private:
    QMutex m_mutex;
    ObserverToken m_nextToken = 1;
    // The receiving object of each registration; it lives on the context's thread.
    QHash<ObserverToken, QPointer<QObject>> m_receivers;
};

} // namespace quillane
