#include "platform/spelling/SpellCheckerLoader.h"

#include "platform/spelling/SpellingPart.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <thread>

namespace quillane {

SpellCheckerLoader::SpellCheckerLoader(Make make) : m_make(std::move(make)) {}

void SpellCheckerLoader::whenReady(QObject *context, Ready ready)
{
    if (m_checker) {
        QTimer::singleShot(0, context, [checker = m_checker, ready = std::move(ready)] { ready(checker); });
        return;
    }
    m_waiters.append(Waiter{context, std::move(ready)});
    if (m_started)
        return;
    m_started = true;
    QCoreApplication *app = QCoreApplication::instance();
    // A thread of its own, which the quit does not wait for as it waits for the pool's: a word list
    // or dictionary on a file system that never answers must not keep the application from ending.
    std::thread([this, make = m_make, app = QPointer<QCoreApplication>(app)] {
        std::shared_ptr<SpellChecker> checker = make();
        // Back to the main thread: the checker is used there only from now on.
        if (app)
            QMetaObject::invokeMethod(
                app, [this, checker] { deliver(checker); }, Qt::QueuedConnection);
    }).detach();
}

void SpellCheckerLoader::deliver(const std::shared_ptr<SpellChecker> &checker)
{
    m_checker = checker;
    const QList<Waiter> waiters = std::exchange(m_waiters, {});
    for (const Waiter &waiter : waiters) {
        if (waiter.context)
            waiter.ready(checker);
    }
}

SpellCheckerLoader &SpellCheckerLoader::system()
{
    // Where the part is looked for is read here, on the main thread; the part is loaded with the
    // dictionary, on the worker.
    static SpellCheckerLoader loader([folders = PartLoader::defaultFolders()] {
        return SpellingPart::makeChecker(QLocale::system().name(), folders);
    });
    return loader;
}

} // namespace quillane
