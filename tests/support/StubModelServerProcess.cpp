/*
 * Starts the stub server as a child process and exchanges data with it through a temporary folder:
 * the script goes in as one file and the requests come back in another, which requests() reads
 * afresh on each call. The constructor blocks until the server prints its port. If the server
 * can't be started, m_port stays 0, which is how callers learn that it isn't running.
 */
#include "tests/support/StubModelServerProcess.h"

#include <QFile>
#include <QJsonDocument>

#include <csignal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace testsupport {

StubModelServerProcess::StubModelServerProcess(const QString &program, const QJsonObject &script,
                                               const QString &certificate, const QString &key, int port)
    : m_tls(!certificate.isEmpty())
{
    const QString scriptPath = m_dir.filePath(QStringLiteral("script.json"));
    QFile f(scriptPath);
    if (!f.open(QIODevice::WriteOnly))
        return;
    f.write(QJsonDocument(script).toJson());
    f.close();
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    if (port > 0) {
        // Setting an environment replaces the inherited one, so start from a copy of it.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QUILLANE_STUB_PORT"), QString::number(port));
        m_process.setProcessEnvironment(environment);
    }
    QStringList arguments{scriptPath, m_dir.filePath(QStringLiteral("requests.jsonl"))};
    if (m_tls)
        arguments << certificate << key;
    m_process.start(program, arguments);
    if (!m_process.waitForStarted(10000))
        return;
    // Waits for a whole line or for the server to exit, as it does when it can't listen; the line
    // read is then empty and the port stays 0.
    while (m_process.state() == QProcess::Running && !m_process.canReadLine())
        m_process.waitForReadyRead(10000);
    const QByteArray line = m_process.readLine().trimmed();
    if (line.startsWith("PORT "))
        m_port = line.mid(5).toInt();
}

StubModelServerProcess::~StubModelServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        ::kill(pid_t(m_process.processId()), SIGTERM);
        m_process.waitForFinished(5000);
    }
}

QString StubModelServerProcess::baseURL() const
{
    return QStringLiteral("%1://127.0.0.1:%2/v1")
        .arg(m_tls ? QStringLiteral("https") : QStringLiteral("http"))
        .arg(m_port);
}

int StubModelServerProcess::freePort()
{
    // Plain sockets: the helpers link no Qt Network.
    const int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return 0;
    // sin_port is left at 0, so the system picks a free port and getsockname() reads back which
    // one, in network byte order.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), length) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(s);
    return port;
}

QList<QJsonObject> StubModelServerProcess::requests() const
{
    QList<QJsonObject> out;
    QFile f(m_dir.filePath(QStringLiteral("requests.jsonl")));
    // The server creates this file with its first request, so until then the list is empty.
    if (!f.open(QIODevice::ReadOnly))
        return out;
    while (!f.atEnd()) {
        const QByteArray line = f.readLine().trimmed();
        if (!line.isEmpty())
            out << QJsonDocument::fromJson(line).object();
    }
    return out;
}

} // namespace testsupport
