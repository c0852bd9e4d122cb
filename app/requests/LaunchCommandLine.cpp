#include "app/requests/LaunchCommandLine.h"

namespace quillane {

LaunchCommandLine LaunchCommandLine::parse(int argc, char **argv)
{
    static const QStringList qtOptionsWithValue{QStringLiteral("platform"),
                                                QStringLiteral("platformpluginpath"),
                                                QStringLiteral("platformtheme"),
                                                QStringLiteral("plugin"),
                                                QStringLiteral("qwindowgeometry"),
                                                QStringLiteral("qwindowicon"),
                                                QStringLiteral("qwindowtitle"),
                                                QStringLiteral("session"),
                                                QStringLiteral("display"),
                                                QStringLiteral("geometry"),
                                                QStringLiteral("style"),
                                                QStringLiteral("stylesheet"),
                                                QStringLiteral("name"),
                                                QStringLiteral("title")};
    static const QStringList qtFlags{QStringLiteral("reverse"), QStringLiteral("widgetcount"), QStringLiteral("nograb"),
                                     QStringLiteral("dograb"), QStringLiteral("sync")};
    LaunchCommandLine line;
    line.arguments.append(argc > 0 ? QString::fromLocal8Bit(argv[0]) : QStringLiteral("quillane"));
    bool onlyItems = false;
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (onlyItems || arg.size() < 2 || !arg.startsWith(QLatin1Char('-'))) {
            line.arguments.append(arg);
            continue;
        }
        if (arg == QLatin1String("--")) {
            onlyItems = true;
            continue;
        }
        if (arg == QLatin1String("-h") || arg == QLatin1String("--help"))
            return {Action::help, {}, {}};
        if (arg == QLatin1String("--version"))
            return {Action::version, {}, {}};
        const QString name = arg.mid(arg.startsWith(QLatin1String("--")) ? 2 : 1).section(QLatin1Char('='), 0, 0);
        if (qtOptionsWithValue.contains(name)) {
            if (!arg.contains(QLatin1Char('=')))
                ++i;
            continue;
        }
        if (qtFlags.contains(name) && !arg.contains(QLatin1Char('=')))
            continue;
        return {Action::usageError, arg, {}};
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
    case Action::usageError:
        std::fprintf(stderr, "quillane: unknown option %s\n", qPrintable(unknownOption));
        printUsage(stderr);
        return 2;
    case Action::run:
        break;
    }
    return std::nullopt;
}

} // namespace quillane
