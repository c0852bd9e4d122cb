/*
 * Runs LaunchCommandLine::parse over a table of argument lists and checks the action, the option
 * reported as unknown and, for a run, the arguments kept. Each row passes through parsed(), which
 * lays the strings out as the argc and argv a main function receives.
 */
#include "app/requests/LaunchCommandLine.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quillane;

namespace {

// The strings are taken by value so that argv can point at writable characters that parse may
// change without touching the table. They end with this call, so a result that held on to the
// pointers would dangle.
LaunchCommandLine parsed(std::vector<std::string> args)
{
    std::vector<char *> argv;
    for (std::string &arg : args)
        argv.push_back(arg.data());
    // As in main, argv ends with a null pointer that the count leaves out.
    argv.push_back(nullptr);
    return LaunchCommandLine::parse(int(args.size()), argv.data());
}

TEST(LaunchCommandLineTest, OptionsAreAnsweredQtsOwnSkippedAndTheRestKept)
{
    using Action = LaunchCommandLine::Action;
    struct Case
    {
        std::vector<std::string> args;
        Action action;
        std::vector<std::string> arguments; // what is kept, after the program's name
        std::string unknownOption = {};
    };
    // The first option that settles the outcome wins: "--help -x" is help, while "-x --version" is
    // a usage error that names "-x".
    const Case cases[] = {
        {{"quillane"}, Action::run, {}},
        {{"quillane", "-", "/m", "quillane://new"}, Action::run, {"-", "/m", "quillane://new"}},
        // Qt's display options, with their values in the next argument or after "=".
        {{"quillane", "-platform", "xcb", "/m", "--style=fusion", "-reverse", "-sync"}, Action::run, {"/m"}},
        {{"quillane", "/m", "-display"}, Action::run, {"/m"}},
        {{"quillane", "--", "-h", "--version", "-platform"}, Action::run, {"-h", "--version", "-platform"}},
        // Bytes that aren't UTF-8 are kept as given, for the launch request to refuse.
        {{"quillane", "/m/a\xFF"}, Action::run, {"/m/a\xFF"}},
        {{"quillane", "/m", "-h"}, Action::help, {}},
        {{"quillane", "--help", "-x"}, Action::help, {}},
        {{"quillane", "-x", "--version"}, Action::usageError, {}, "-x"},
        {{"quillane", "--version"}, Action::version, {}},
        {{"quillane", "-reverse=1"}, Action::usageError, {}, "-reverse=1"},
        {{"quillane", "-Platform", "xcb"}, Action::usageError, {}, "-Platform"},
    };
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &arg : c.args)
            line += arg + ' ';
        const LaunchCommandLine parsedLine = parsed(c.args);
        EXPECT_EQ(parsedLine.action, c.action) << line;
        EXPECT_EQ(parsedLine.unknownOption, c.unknownOption) << line;
        if (c.action == Action::run) {
            // Stops the test here on an empty list, since front() and begin() + 1 below need at
            // least one element.
            ASSERT_FALSE(parsedLine.arguments.empty()) << line;
            EXPECT_EQ(parsedLine.arguments.front(), "quillane");
            EXPECT_EQ(std::vector<std::string>(parsedLine.arguments.begin() + 1, parsedLine.arguments.end()),
                      c.arguments)
                << line;
        }
    }
}

} // namespace
