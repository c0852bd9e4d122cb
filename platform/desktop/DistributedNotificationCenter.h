#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace quillane {

// Notifications that cross processes of the same user and carry nothing but their name: "look at the
// app group, something is waiting there". On the desktop they are D-Bus session-bus signals; tests
// use FakeDistributedNotificationCenter.
//
// A name such as "com.quillane.newNoteRequest" maps to the signal "newNoteRequest" of the interface
// "com.quillane" on the object path "/com/quillane": everything up to the last dot is the interface
// (at least two elements), the rest is the member.
class DistributedNotificationCenter
{
public:
    using ObserverToken = quint64;

    virtual ~DistributedNotificationCenter() = default;

    // Sends the notification to every observer of the session, this process included. False when the
    // name is not valid or the session bus can't be reached.
    virtual bool post(const QString &name) = 0;

    // Calls `action` on the thread of `context` each time the notification arrives, from any sender,
    // until the token is removed or `context` is destroyed. Gives 0 when the name is invalid or the
    // registration failed.
    virtual ObserverToken addObserver(const QString &name, QObject *context, std::function<void()> action) = 0;
    // Forgets the registration; an unknown or zero token is ignored.
    virtual void removeObserver(ObserverToken token) = 0;

    // The session-bus centre shared by the whole process.
    static DistributedNotificationCenter &shared();

    // Whether the name can be carried (see the mapping above).
    static bool isValidName(const QString &name);
    // The parts of the signal a name maps to; empty texts for an invalid name.
    struct SignalAddress
    {
        QString path;
        QString interface;
        QString member;
    };
    static SignalAddress signalAddress(const QString &name);
};

} // namespace quillane
