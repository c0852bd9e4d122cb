#pragma once

#include "tests/support/TestSupport.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QStringList>

#include <memory>

namespace quillane {

// One finished run of a program: its exit status and what it printed.
struct CtlRun
{
    int exitCode = -1;
    QString out;
    QString err;

    // Runs the program without blocking the event loop, so a service in this process can answer it.
    static CtlRun run(const QString &program, const QStringList &arguments, int timeoutMs = 60000,
                      const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(environment);
        process.setProgram(program);
        process.setArguments(arguments);
        process.start();
        CtlRun result;
        if (!process.waitForStarted(10000))
            return result;
        const bool finished = testsupport::waitUntil([&] { return process.state() == QProcess::NotRunning; },
                                                     timeoutMs);
        if (!finished) {
            process.kill();
            process.waitForFinished(5000);
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        result.out = QString::fromUtf8(process.readAllStandardOutput());
        result.err = QString::fromUtf8(process.readAllStandardError());
        return result;
    }

    // quillanectl, built beside the tests.
    static CtlRun ctl(const QStringList &arguments) { return run(QStringLiteral(QUILLANECTL_PATH), arguments); }
};

} // namespace quillane
