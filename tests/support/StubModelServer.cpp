// A stand-in for a local chat-completions model server, for tests only. It listens on 127.0.0.1
// on a port the system picks (or the one QUILLANE_STUB_PORT names), prints "PORT <n>" once it
// listens, and answers from a script:
//
//   stub_model_server SCRIPT.json RECORD.jsonl [CERT.pem KEY.pem]
//
// With a certificate and key it speaks HTTPS, as a remote model server would.
// The script is {"models": [entry...], "completions": [entry...]}; each request to
// /v1/models or /v1/chat/completions takes the next entry of its list (the last one repeats).
// An entry: {"status": 200, "body": "text" | {json}, "delayMs": 0, "drop": false,
// "bytes": 0, "contentType": "application/json", "headers": {name: value}, "bodyBase64": "",
// "raw": "", "trickleMs": 0, "announcedLength": 0}. "drop" closes the connection without an
// answer; "bytes" sends that many bytes of filler as the body, as fast as the client reads;
// "bodyBase64" is a body of any bytes (invalid UTF-8 too); "raw" is written as it is, with no
// HTTP at all; "trickleMs" sends the body in chunked encoding, one byte every so many
// milliseconds, and never ends it; "announcedLength" claims that Content-Length and trickles.
// Every request is appended to RECORD as one JSON line: method, path, authorization, body.
#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cstdio>

namespace {

QJsonObject g_script;
QHash<QString, int> g_next;
QString g_recordPath;

QJsonObject nextEntry(const QString &list)
{
    const QJsonArray entries = g_script.value(list).toArray();
    if (entries.isEmpty())
        return QJsonObject{{QStringLiteral("status"), 404}, {QStringLiteral("body"), QStringLiteral("no script")}};
    const int i = g_next.value(list);
    g_next[list] = i + 1;
    return entries.at(qMin(i, int(entries.size()) - 1)).toObject();
}

void record(const QByteArray &method, const QByteArray &path, const QByteArray &authorization, const QByteArray &body)
{
    QFile f(g_recordPath);
    if (!f.open(QIODevice::Append))
        return;
    const QJsonObject line{{QStringLiteral("method"), QString::fromLatin1(method)},
                           {QStringLiteral("path"), QString::fromLatin1(path)},
                           {QStringLiteral("authorization"), QString::fromLatin1(authorization)},
                           {QStringLiteral("body"), QString::fromUtf8(body)}};
    f.write(QJsonDocument(line).toJson(QJsonDocument::Compact) + '\n');
}

// Streams `remaining` filler bytes, topping the socket up as it drains.
void sendFiller(QTcpSocket *socket, qint64 remaining)
{
    auto left = std::make_shared<qint64>(remaining);
    auto pump = [socket, left] {
        static const QByteArray chunk(64 * 1024, 'a');
        while (*left > 0 && socket->bytesToWrite() < 4 * chunk.size()) {
            const qint64 n = qMin<qint64>(*left, chunk.size());
            socket->write(chunk.constData(), n);
            *left -= n;
        }
        if (*left == 0)
            socket->disconnectFromHost();
    };
    QObject::connect(socket, &QTcpSocket::bytesWritten, socket, pump);
    pump();
}

// Sends one byte of `body` (over and over) every `intervalMs` until the client goes away; in
// chunked encoding unless a length was announced.
void trickle(QTcpSocket *socket, const QByteArray &body, int intervalMs, bool chunked)
{
    auto *timer = new QTimer(socket);
    auto next = std::make_shared<qsizetype>(0);
    const QByteArray source = body.isEmpty() ? QByteArray("{") : body;
    QObject::connect(timer, &QTimer::timeout, socket, [socket, source, next, chunked] {
        const char c = source.at(*next % source.size());
        ++*next;
        socket->write(chunked ? QByteArray("1\r\n") + c + "\r\n" : QByteArray(1, c));
    });
    timer->start(intervalMs);
}

void answer(QTcpSocket *socket, const QJsonObject &entry)
{
    if (entry.value(QStringLiteral("drop")).toBool()) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    if (entry.contains(QStringLiteral("raw"))) {
        socket->write(entry.value(QStringLiteral("raw")).toString().toLatin1());
        socket->disconnectFromHost();
        return;
    }
    const int status = entry.value(QStringLiteral("status")).toInt(200);
    const QJsonValue bodyValue = entry.value(QStringLiteral("body"));
    QByteArray body = bodyValue.isString() ? bodyValue.toString().toUtf8()
                                           : QJsonDocument(bodyValue.toObject()).toJson(QJsonDocument::Compact);
    if (entry.contains(QStringLiteral("bodyBase64")))
        body = QByteArray::fromBase64(entry.value(QStringLiteral("bodyBase64")).toString().toLatin1());
    const qint64 filler = qint64(entry.value(QStringLiteral("bytes")).toDouble());
    const QString type = entry.value(QStringLiteral("contentType")).toString(QStringLiteral("application/json"));
    QByteArray head = "HTTP/1.1 " + QByteArray::number(status) + " Scripted\r\nContent-Type: " + type.toLatin1()
                      + "\r\nConnection: close\r\n";
    const QJsonObject headers = entry.value(QStringLiteral("headers")).toObject();
    for (auto it = headers.begin(); it != headers.end(); ++it)
        head += it.key().toLatin1() + ": " + it.value().toString().toLatin1() + "\r\n";
    const int trickleMs = entry.value(QStringLiteral("trickleMs")).toInt();
    if (trickleMs > 0) {
        const qint64 announced = qint64(entry.value(QStringLiteral("announcedLength")).toDouble());
        head += announced > 0 ? "Content-Length: " + QByteArray::number(announced) + "\r\n\r\n"
                              : QByteArray("Transfer-Encoding: chunked\r\n\r\n");
        socket->write(head);
        trickle(socket, body, trickleMs, announced <= 0);
        return;
    }
    if (filler > 0 && entry.value(QStringLiteral("noLength")).toBool())
        head += "\r\n"; // the body ends when the connection closes
    else if (filler > 0)
        head += "Content-Length: " + QByteArray::number(filler) + "\r\n\r\n";
    else
        head += "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
    socket->write(head);
    if (filler > 0) {
        sendFiller(socket, filler);
    } else {
        socket->disconnectFromHost();
    }
}

void serve(QTcpSocket *socket)
{
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, buffer] {
        buffer->append(socket->readAll());
        const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        const QList<QByteArray> lines = buffer->left(headEnd).split('\n');
        const QList<QByteArray> request = lines.value(0).trimmed().split(' ');
        qint64 length = 0;
        QByteArray authorization;
        for (const QByteArray &line : lines.mid(1)) {
            const qsizetype colon = line.indexOf(':');
            const QByteArray name = line.left(colon).trimmed().toLower();
            if (name == "content-length")
                length = line.mid(colon + 1).trimmed().toLongLong();
            else if (name == "authorization")
                authorization = line.mid(colon + 1).trimmed();
        }
        if (buffer->size() < headEnd + 4 + length)
            return;
        const QByteArray body = buffer->mid(headEnd + 4, length);
        buffer->clear();
        QObject::disconnect(socket, &QTcpSocket::readyRead, nullptr, nullptr);

        const QByteArray path = request.value(1);
        record(request.value(0), path, authorization, body);
        QString list;
        if (path.endsWith("/models"))
            list = QStringLiteral("models");
        else if (path.endsWith("/chat/completions"))
            list = QStringLiteral("completions");
        const QJsonObject entry = nextEntry(list);
        const int delay = entry.value(QStringLiteral("delayMs")).toInt();
        QPointer<QTcpSocket> guard(socket);
        QTimer::singleShot(delay, socket, [guard, entry] {
            if (guard)
                answer(guard, entry);
        });
    });
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s SCRIPT.json RECORD.jsonl\n", argv[0]);
        return 2;
    }
    QFile scriptFile(QString::fromLocal8Bit(argv[1]));
    if (!scriptFile.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read the script\n");
        return 2;
    }
    g_script = QJsonDocument::fromJson(scriptFile.readAll()).object();
    g_recordPath = QString::fromLocal8Bit(argv[2]);

    std::unique_ptr<QTcpServer> server;
    if (argc >= 5) {
        QFile certFile(QString::fromLocal8Bit(argv[3]));
        QFile keyFile(QString::fromLocal8Bit(argv[4]));
        if (!certFile.open(QIODevice::ReadOnly) || !keyFile.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "cannot read the certificate or key\n");
            return 2;
        }
        QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
        tls.setLocalCertificate(QSslCertificate(certFile.readAll(), QSsl::Pem));
        tls.setPrivateKey(QSslKey(keyFile.readAll(), QSsl::Rsa, QSsl::Pem));
        tls.setPeerVerifyMode(QSslSocket::VerifyNone); // clients show no certificate
        auto ssl = std::make_unique<QSslServer>();
        ssl->setSslConfiguration(tls);
        server = std::move(ssl);
    } else {
        server = std::make_unique<QTcpServer>();
    }
    QTcpServer *listener = server.get();
    QObject::connect(listener, &QTcpServer::pendingConnectionAvailable, listener, [listener] {
        while (QTcpSocket *socket = listener->nextPendingConnection())
            serve(socket);
    });
    if (!listener->listen(QHostAddress::LocalHost, quint16(qEnvironmentVariableIntValue("QUILLANE_STUB_PORT")))) {
        std::fprintf(stderr, "cannot listen\n");
        return 1;
    }
    std::printf("PORT %d\n", int(listener->serverPort()));
    std::fflush(stdout);
    return app.exec();
}
