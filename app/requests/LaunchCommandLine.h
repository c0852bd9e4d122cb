#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

namespace quillane {

// What the program's command line asks for. Qt's own display options (-platform, -style, ...) go to
// the GUI application and are not taken for items.
struct LaunchCommandLine
{
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    QString unknownOption;
    QStringList arguments; // the program's name first, then what LaunchRequest reads

    static LaunchCommandLine parse(int argc, char **argv);
    static void printUsage(FILE *to);
    // Help, the version and a usage error are answered here, before any instance is looked for;
    // the exit code, or nothing when the line asks to run.
    std::optional<int> answerWithoutRunning() const;
};

} // namespace quillane
