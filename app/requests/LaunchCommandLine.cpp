/*
 * Sorts the command line into items to open, Qt options to skip, and requests that end the launch
 * at once. parse() walks the words from left to right and stops at the first help, version or
 * unknown option, so "-x --help" is a usage error while "--help -x" shows the help. The caller
 * then asks answerWithoutRunning(), which prints the answer and gives an exit code, or gives
 * nothing for Action::run.
 */
#include "app/requests/LaunchCommandLine.h"

#include "platform/core/Utf8.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace quillane {

namespace {

bool isOneOf(std::string_view name, const auto &names)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

LaunchCommandLine LaunchCommandLine::parse(int argc, char **argv)
{
    static constexpr std::array<std::string_view, 14> qtOptionsWithValue{
        "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
        "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
        "style",       "stylesheet",         "name",          "title"};
    static constexpr std::array<std::string_view, 5> qtFlags{"reverse", "widgetcount", "nograb", "dograb", "sync"};
    LaunchCommandLine line;
    // argc can be 0, and argv[0] is then null, so a fixed name keeps the first place filled.
    line.arguments.push_back(argc > 0 ? utf8::valid(argv[0]) : std::string("quillane"));
    bool onlyItems = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        // An empty word and a lone "-" are too short to be options and count as items.
        if (onlyItems || arg.size() < 2 || arg.front() != '-') {
            line.arguments.push_back(std::move(arg));
            continue;
        }
        if (arg == "--") {
            onlyItems = true;
            continue;
        }
        if (arg == "-h" || arg == "--help")
            return {Action::help, {}, {}};
        if (arg == "--version")
            return {Action::version, {}, {}};
        const bool hasValue = arg.find('=') != std::string::npos;
        // One or two dashes mean the same: "-style" and "--style=fusion" both give the name
        // "style".
        const std::string_view option = std::string_view(arg).substr(arg.starts_with("--") ? 2 : 1);
        const std::string_view optionName = option.substr(0, option.find('='));
        if (isOneOf(optionName, qtOptionsWithValue)) {
            // "-style fusion" spans two words, so the value is skipped too and not taken for a
            // folder; "-style=fusion" is complete in one.
            if (!hasValue)
                ++i;
            continue;
        }
        // A flag takes no value, so "-sync" is skipped but "-sync=1" falls through to the usage
        // error.
        if (isOneOf(optionName, qtFlags) && !hasValue)
            continue;
        return {Action::usageError, std::move(arg), {}};
    }
    return line;
}

void LaunchCommandLine::printUsage(FILE *to)
{
    std::fputs("Usage: quillane [FOLDER...]\n"
               "       quillane quillane://LINK\n"
               "Writes file notes into your client folders, from the tray.\n"
               "With folders, starts a note for the first one; with a quillane link, opens it; with\n"
               "nothing, brings Quillane forward. A running Quillane is handed the request.\n"
               "\n"
               "Options:\n"
               "  -h, --help     show this help and exit\n"
               "      --version  show the version and exit\n"
               "  --             take every later argument as a folder\n",
               to);
}

std::optional<int> LaunchCommandLine::answerWithoutRunning() const
{
    switch (action) {
    case Action::help:
        printUsage(stdout);
        return 0;
    case Action::version:
        std::printf("quillane %s\n", QUILLANE_VERSION);
        return 0;
    // Goes to stderr with code 2, so a script can tell it from requested help, which goes to
    // stdout with 0.
    case Action::usageError:
        std::fprintf(stderr, "quillane: unknown option %s\n", unknownOption.c_str());
        printUsage(stderr);
        return 2;
    case Action::run:
        break;
    }
    return std::nullopt;
}

} // namespace quillane
