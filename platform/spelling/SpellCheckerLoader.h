#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QList>
#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

namespace quillane {

// Makes one spell checker, on a worker thread since loading a dictionary takes long enough to
// be seen, and shares it with everything that asks for it afterwards. Main thread only.
class SpellCheckerLoader
{
public:
    using Make = std::function<std::unique_ptr<SpellChecker>()>;
    using Ready = std::function<void(std::shared_ptr<SpellChecker>)>;

    explicit SpellCheckerLoader(Make make);

    // How long the application object's end waits for a checker still being made. Until the
    // making is over the exit must not start: it finalizes and unloads the libraries the making
    // runs in. Past it the making is taken to wait for a file system that does not answer, which
    // must not keep the application from ending.
    static constexpr std::chrono::milliseconds endWait{1000};

    // Calls `ready` with the checker on a later turn of the main thread's event loop, once it is
    // made; never when `context` is gone by then. The first call starts the making.
    void whenReady(QObject *context, Ready ready);

    // The enchant checker for the user's locale, shared by the whole application; the spelling part
    // is loaded when it is first asked for.
    static SpellCheckerLoader &system();

private:
    struct Waiter
    {
        QPointer<QObject> context;
        Ready ready;
    };
    void deliver(const std::shared_ptr<SpellChecker> &checker);

    Make m_make;
    std::shared_ptr<SpellChecker> m_checker;
    QList<Waiter> m_waiters;
    bool m_started = false;
};

} // namespace quillane
