#pragma once

#include "platform/desktop/DistributedNotificationCenter.h"

#include <QMap>
#include <QPointer>
#include <QStringList>

namespace quillane {

// An in-process centre for tests: post() runs the matching observers at once, in registration order,
// and is remembered so tests can see what was sent.
class FakeDistributedNotificationCenter final : public DistributedNotificationCenter
{
public:
    bool post(const QString &name) override;
    ObserverToken addObserver(const QString &name, QObject *context, std::function<void()> action) override;
    void removeObserver(ObserverToken token) override;

    QStringList posted() const { return m_posted; }
    // Live registrations for the name (a destroyed context no longer counts).
    int observerCount(const QString &name) const;

private:
    struct Observer
    {
        QString name;
        QPointer<QObject> context;
        std::function<void()> action;
    };
    ObserverToken m_nextToken = 1;
    QMap<ObserverToken, Observer> m_observers;
    QStringList m_posted;
};

} // namespace quillane
