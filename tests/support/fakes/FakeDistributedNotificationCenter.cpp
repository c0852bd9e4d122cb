/*
 * Delivers a post synchronously, on the caller's thread, to observers kept in a map by token.
 * Tokens count up from 1, so the map's order is the order of registration, and 0 means a refused
 * registration.
 */
#include "tests/support/fakes/FakeDistributedNotificationCenter.h"

namespace quillane {

bool FakeDistributedNotificationCenter::post(const QString &name)
{
    if (!isValidName(name))
        return false;
    m_posted.append(name);
    // Copied first: an observer may add or remove registrations while it runs.
    const auto observers = m_observers;
    for (auto it = observers.cbegin(); it != observers.cend(); ++it) {
        // The live map is asked again before each call, so an observer that an earlier one removed
        // is skipped, and one added meanwhile waits for the next post.
        if (it->name == name && it->context && m_observers.contains(it.key()) && it->action)
            it->action();
    }
    return true;
}

DistributedNotificationCenter::ObserverToken
FakeDistributedNotificationCenter::addObserver(const QString &name, QObject *context, std::function<void()> action)
{
    if (!isValidName(name) || !context)
        return 0;
    const ObserverToken token = m_nextToken++;
    m_observers.insert(token, Observer{name, context, std::move(action)});
    return token;
}

void FakeDistributedNotificationCenter::removeObserver(ObserverToken token)
{
    m_observers.remove(token);
}

int FakeDistributedNotificationCenter::observerCount(const QString &name) const
{
    int count = 0;
    for (const Observer &o : m_observers) {
        if (o.name == name && o.context)
            ++count;
    }
    return count;
}

} // namespace quillane
