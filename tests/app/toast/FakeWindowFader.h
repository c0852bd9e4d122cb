#pragma once

#include "app/toast/WindowFader.h"

#include <QList>
#include <QWidget>

#include <utility>

namespace quillane {

// Fades that end when the test says so.
class FakeWindowFader final : public WindowFader
{
public:
    struct Fade
    {
        QWidget *window;
        double to;
        int durationMs;
        std::function<void()> done;
    };

    void fade(QWidget *window, double to, int durationMs, std::function<void()> done) override
    {
        fades.append({window, to, durationMs, std::move(done)});
    }
    // Ends every fade begun so far, in order, setting the opacity each reached.
    void finishAll()
    {
        const QList<Fade> pending = std::exchange(fades, {});
        for (const Fade &f : pending) {
            f.window->setWindowOpacity(f.to);
            if (f.done)
                f.done();
        }
    }

    QList<Fade> fades;
};

} // namespace quillane
