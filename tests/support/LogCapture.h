/*
 * Collects Qt log messages by swapping in its own message handler for the object's lifetime and
 * putting the earlier one back at the end. Qt takes a plain function, so the handler reaches the
 * object through one static pointer: keep only one capture alive at a time.
 */
#pragma once

#include <QMutex>
#include <QStringList>

#include <QtGlobal>

// Collects the messages logged while it lives, so a test can check what was (and was not)
// reported.
class LogCapture
{
public:
    LogCapture()
    {
        instance() = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        instance() = nullptr;
    }

    QStringList messages() const
    {
        QMutexLocker locker(&m_mutex);
        return m_messages;
    }
    void clear()
    {
        QMutexLocker locker(&m_mutex);
        m_messages.clear();
    }
    bool contains(const QString &fragment) const
    {
        // Works on the copy from messages(), which takes the non-recursive mutex, so don't lock it
        // here too.
        for (const QString &m : messages())
            if (m.contains(fragment))
                return true;
        return false;
    }

private:
    static LogCapture *&instance()
    {
        static LogCapture *current = nullptr;
        return current;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        if (LogCapture *self = instance()) {
            QMutexLocker locker(&self->m_mutex);
            self->m_messages.append(message);
        }
    }

    mutable QMutex m_mutex;
    QStringList m_messages;
    QtMessageHandler m_previous = nullptr;
};
