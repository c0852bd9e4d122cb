#pragma once

#include "platform/spelling/SpellChecker.h"

#include <QList>
#include <QObject>
#include <QPointer>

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
