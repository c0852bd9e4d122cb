#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace testsupport {

// Runs the stub model server (tests/support/StubModelServer.cpp) with a script and reads back what
// it was asked. The server is ended by its process id when the object goes.
class StubModelServerProcess
{
public:
    // `program` is the stub's executable; `script` as the stub describes it. With a certificate
    // and key (PEM files) the stub speaks HTTPS. It listens on `port`, or on one the system picks.
    StubModelServerProcess(const QString &program, const QJsonObject &script, const QString &certificate = QString(),
                           const QString &key = QString(), int port = 0);
    ~StubModelServerProcess();

    bool isRunning() const { return m_port > 0; }
    int port() const { return m_port; }
    // http://127.0.0.1:<port>/v1, or https:// with a certificate.
    QString baseURL() const;
    // A port on this computer that nothing listens on now, for a server to be started on later.
    static int freePort();
    // One object per request received: method, path, authorization, body.
    QList<QJsonObject> requests() const;

private:
    QTemporaryDir m_dir;
    QProcess m_process;
    int m_port = 0;
    bool m_tls = false;
};

} // namespace testsupport
