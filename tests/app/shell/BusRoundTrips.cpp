// quillane_bus_round_trips: measures how long the application's main thread keeps a D-Bus call
// waiting. It asks the single-instance object for its description over and over (a call the bus
// hands to the object's own thread, the main thread) until STOP_FILE exists, then prints the
// longest round trip in milliseconds and how many calls were made.
//
//   quillane_bus_round_trips STOP_FILE
//
// Exits 0 after printing "longest MS ms over N calls", 1 when the application never answered.

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cstdio>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillane_bus_round_trips STOP_FILE\n");
        return 2;
    }
    const QString stopFile = QString::fromLocal8Bit(argv[1]);
    QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusMessage call = QDBusMessage::createMethodCall(
        QStringLiteral("com.quillane.Quillane"), QStringLiteral("/com/quillane/Quillane"),
        QStringLiteral("org.freedesktop.DBus.Introspectable"), QStringLiteral("Introspect"));
    qint64 longest = 0;
    int calls = 0;
    int answered = 0;
    while (!QFile::exists(stopFile)) {
        QElapsedTimer roundTrip;
        roundTrip.start();
        const QDBusMessage reply = bus.call(call, QDBus::Block, 60000);
        const qint64 ms = roundTrip.elapsed();
        ++calls;
        if (reply.type() == QDBusMessage::ReplyMessage)
            ++answered;
        if (ms > longest)
            longest = ms;
        // A call every 10 ms: a stall shows within that of its length.
        QThread::msleep(10);
    }
    std::printf("longest %lld ms over %d calls\n", static_cast<long long>(longest), calls);
    return answered > 0 ? 0 : 1;
}
