#include "platform/spelling/SpellCheckerLoader.h"

#include "platform/spelling/SpellingPart.h"

#include <QCoreApplication>
#include <QLocale>
#include <QTimer>

#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace quillane {

namespace {

// A thread that makes a checker, and whether all it has left to do is to end.
struct Maker
{
    struct Making
    {
        std::mutex mutex;
        std::condition_variable over;
        bool done = false;
    };
    std::thread thread;
    std::shared_ptr<Making> making = std::make_shared<Making>();
};

// Never destroyed, nor the threads in it: one that a file system holds past the end's wait is left
// running, and destroying its thread would end the program. Main thread only.
std::vector<Maker> &makers()
{
    static auto *makers = new std::vector<Maker>;
    return *makers;
}

// Runs as the application object goes, before the exit finalizes the libraries a maker runs in
// (enchant and the providers it loaded, their static objects among them). Each maker that is done
// within the wait is joined, so that the end of its thread is over too.
void waitForMakers()
{
    const auto deadline = std::chrono::steady_clock::now() + SpellCheckerLoader::endWait;
    std::vector<Maker> &list = makers();
    for (auto maker = list.begin(); maker != list.end();) {
        std::unique_lock lock(maker->making->mutex);
        if (!maker->making->over.wait_until(lock, deadline, [&] { return maker->making->done; })) {
            ++maker;
            continue;
        }
        lock.unlock();
        maker->thread.join();
        maker = list.erase(maker);
    }
}

} // namespace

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
    // The application object's end waits a while for it all the same (waitForMakers).
    static const bool waited = (qAddPostRoutine(&waitForMakers), true);
    Q_UNUSED(waited);
    Maker maker;
    maker.thread = std::thread([this, make = m_make, app = QPointer<QCoreApplication>(app), making = maker.making] {
        std::unique_ptr<SpellChecker> made = make();
        // Back to the main thread: the checker is used there only from now on, and freed there.
        // Freed here, it would unload enchant's providers while the exit may be running their
        // static objects' destructors.
        if (app)
            QMetaObject::invokeMethod(
                app, [this, checker = std::shared_ptr<SpellChecker>(std::move(made))] { deliver(checker); },
                Qt::QueuedConnection);
        else
            static_cast<void>(made.release()); // no application to hand it to: kept to the end
        const std::lock_guard lock(making->mutex);
        making->done = true;
        making->over.notify_all();
    });
    makers().push_back(std::move(maker));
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
