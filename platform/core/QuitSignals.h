#pragma once

#include <QList>
#include <QObject>

class QSocketNotifier;

namespace quillane {

// Turns the signals with which a session or a terminal ends the program (SIGTERM at logout,
// SIGHUP when a terminal closes) into a Qt signal on the thread that made this object, so that
// the program can quit in order (write what the user typed, let a save finish) instead of dying
// where it stands. The handler only writes the signal's number into a pipe of its own; the
// notifier on the other end reads it once the event loop runs, so a signal that arrives before
// then is served as soon as it does.
//
// One at a time in a process: while it lives, it owns the dispositions of its signals, and gives
// back the ones it found when it goes. A signal ignored when it is made (nohup) stays ignored.
class QuitSignals : public QObject
{
    Q_OBJECT

public:
    explicit QuitSignals(QList<int> signalNumbers, QObject *parent = nullptr);
    ~QuitSignals() override;

    // False when the pipe or a handler could not be set up; the signals then keep their old effect.
    bool isActive() const { return m_active; }

signals:
    // Once for every signal received, in the order received.
    void received(int signalNumber);

private:
    void drain();

    QList<int> m_signals;
    QSocketNotifier *m_notifier = nullptr;
    bool m_active = false;
};

} // namespace quillane
