/*
 * Hands a callable to the application object's thread and blocks until it has run.
 */
#include "app/intents/MainThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace quillane {

void runOnMainThread(const std::function<void()> &work)
{
    QCoreApplication *app = QCoreApplication::instance();
    // Blocking on a call queued to the current thread would deadlock.
    if (!app || QThread::currentThread() == app->thread()) {
        work();
        return;
    }
    QMetaObject::invokeMethod(
        app, [&work] { work(); }, Qt::BlockingQueuedConnection);
}

} // namespace quillane
