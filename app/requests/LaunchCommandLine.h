#pragma once

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace quillane {

// What the program's command line asks for. Qt's own display options (-platform, -style, ...) go to
// the GUI application and are not taken for items. Plain C++: the launcher reads its line before any
// Qt library is loaded, and the application reads it with the same rules.
struct LaunchCommandLine
{
    enum class Action { run, help, version, usageError };
    Action action = Action::run;
    std::string unknownOption;
    // The program's name first, then what LaunchRequest reads, as the bytes given: a name that isn't
    // UTF-8 is LaunchRequest's to refuse, not something to turn into another name here.
    std::vector<std::string> arguments;

    static LaunchCommandLine parse(int argc, char **argv);
    static void printUsage(FILE *to);
    // Help, the version and a usage error are answered here, before any instance is looked for;
    // the exit code, or nothing when the line asks to run.
    std::optional<int> answerWithoutRunning() const;
};

} // namespace quillane
