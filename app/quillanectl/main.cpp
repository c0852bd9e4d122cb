// quillanectl: asks the running Quillane (started on demand by the bus) to do one of its intents,
// and prints what it says. Exit status: 0 done, 1 refused or failed, 2 bad usage or a value that
// could not be asked for.

#include "platform/core/VisibleText.h"

#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QTextStream>

#include <cstdio>
#include <optional>
#include <unistd.h>

using quillane::VisibleText;

namespace {

constexpr int kCallTimeoutMs = 120 * 1000;
const QString kService = QStringLiteral("com.quillane.Quillane");
const QString kPath = QStringLiteral("/com/quillane/Intents");
const QString kInterface = QStringLiteral("com.quillane.Intents1");
const QString kNeedsValue = QStringLiteral("com.quillane.Intents1.Error.NeedsValue");

enum Exit { done = 0, failed = 1, usage = 2 };

QTextStream &out()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &err()
{
    static QTextStream s(stderr);
    return s;
}

const char *kUsage = QT_TRANSLATE_NOOP(
    "quillanectl", "Usage: quillanectl [--json] COMMAND [OPTIONS]\n"
                   "\n"
                   "Commands:\n"
                   "  new [--matter FOLDER] [--type NAME] [--text TEXT] [--description TEXT]\n"
                   "      [--duration TEXT] [--no-panel]   open the note panel, or save at once with --no-panel\n"
                   "  append NOTE --text TEXT              add text to a recent note (marked as amended)\n"
                   "  open NOTE                            open a recent note's file\n"
                   "  reveal NOTE                          show a recent note's file in the file manager\n"
                   "  recent                               list the recent notes\n"
                   "  search WORDS...                      find matters by number or name\n"
                   "  open-matter FOLDER                   open the note panel for a matter\n"
                   "  settings                             open the settings window\n"
                   "  notes create --name NAME [--content TEXT] [--folder FOLDER]\n"
                   "  notes append NOTE --content TEXT\n"
                   "\n"
                   "NOTE is a note file's path; FOLDER a matter folder's path.\n"
                   "--json also prints the result as JSON.\n");

// A text from outside, as it is written to the terminal: in a line of a list, as one of its fields,
// and in every message. The application's messages and the user's own arguments carry folder names,
// and a line break in one would start another record, a tab another field (VisibleText).
QString field(const QString &text)
{
    return VisibleText::inTerminal(text);
}

// JSON as it is printed: the JSON writer escapes only the controls below U+0020, and the rest of
// what acts on a terminal, which can stand only inside its strings, is written there as "\u" escapes,
// the same text to any JSON reader.
QString jsonField(const QString &json)
{
    QString written;
    written.reserve(json.size());
    for (const QChar c : json) {
        if (c != u'\n' && VisibleText::actsOnText(c))
            written += QStringLiteral("\\u%1").arg(uint(c.unicode()), 4, 16, QLatin1Char('0'));
        else
            written += c;
    }
    return written;
}

int usageError(const QString &message)
{
    err() << "quillanectl: " << field(message) << "\n" << QCoreApplication::translate("quillanectl", kUsage);
    err().flush();
    return usage;
}

// The options of one command; the rest are operands. `--json` is taken wherever it appears.
struct Arguments
{
    QMap<QString, QString> values;
    QSet<QString> flags;
    QStringList operands;
    bool json = false;
};

// Reads "--name value", "--name=value" and flags the way QCommandLineParser does, so that the value of
// an option is never taken for an option ("--text --json" is the text "--json"). With
// `stopAtOperand`, everything from the first operand on is left to the command it names.
std::optional<Arguments> parseOptions(const QStringList &args, const QStringList &valued, const QStringList &flags,
                                      QString *problem, bool stopAtOperand = false)
{
    QCommandLineParser parser;
    parser.setOptionsAfterPositionalArgumentsMode(stopAtOperand ? QCommandLineParser::ParseAsPositionalArguments
                                                                : QCommandLineParser::ParseAsOptions);
    for (const QString &name : valued)
        parser.addOption(QCommandLineOption(name, QString(), QStringLiteral("value")));
    for (const QString &name : flags)
        parser.addOption(QCommandLineOption(name));
    parser.addOption(QCommandLineOption(QStringLiteral("json")));
    if (!parser.parse(QStringList{QStringLiteral("quillanectl")} + args)) {
        const QStringList unknown = parser.unknownOptionNames();
        const QString &last = args.isEmpty() ? QString() : args.last();
        if (!unknown.isEmpty())
            *problem = QCoreApplication::translate("quillanectl", "unknown option %1%2")
                           .arg(unknown.first().size() == 1 ? QStringLiteral("-") : QStringLiteral("--"),
                                unknown.first());
        else if (last.startsWith(QStringLiteral("--")) && valued.contains(last.mid(2)))
            *problem = QCoreApplication::translate("quillanectl", "%1 needs a value").arg(last);
        else
            *problem = parser.errorText();
        return std::nullopt;
    }
    Arguments parsed;
    for (const QString &name : valued) {
        const QStringList given = parser.values(name);
        if (given.size() > 1) {
            *problem = QCoreApplication::translate("quillanectl", "--%1 given twice").arg(name);
            return std::nullopt;
        }
        if (!given.isEmpty())
            parsed.values.insert(name, given.first());
    }
    for (const QString &name : flags)
        if (parser.isSet(name))
            parsed.flags.insert(name);
    parsed.json = parser.isSet(QStringLiteral("json"));
    parsed.operands = parser.positionalArguments();
    return parsed;
}

QString absolutePath(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

QString activationToken()
{
    const QString token = qEnvironmentVariable("XDG_ACTIVATION_TOKEN");
    return token.isEmpty() ? qEnvironmentVariable("DESKTOP_STARTUP_ID") : token;
}

// The most the intents take of an argument, in UTF-8 bytes: the texts of a note 1 MiB, everything
// else (paths, searches, names of types, durations, tokens) 4 KiB. Larger is refused here as the
// application would refuse it, without sending it.
constexpr qsizetype kMaxText = 1024 * 1024;
constexpr qsizetype kMaxShort = 4096;

qsizetype sizeLimit(const QString &method, const QString &argument)
{
    static const QSet<QString> texts{QStringLiteral("text"), QStringLiteral("description"), QStringLiteral("content"),
                                     QStringLiteral("name")};
    return method != QStringLiteral("MatchingNoteTypes") && texts.contains(argument) ? kMaxText : kMaxShort;
}

// The name of a method's argument at a position, as the application reports it.
QString argumentName(const QString &method, qsizetype position)
{
    static const QMap<QString, QStringList> names{
        {QStringLiteral("AppendToFileNote"), {QStringLiteral("note"), QStringLiteral("text")}},
        {QStringLiteral("OpenFileNote"), {QStringLiteral("note")}},
        {QStringLiteral("RevealFileNote"), {QStringLiteral("note")}},
        {QStringLiteral("OpenMatter"), {QStringLiteral("matter"), QStringLiteral("activationToken")}},
        {QStringLiteral("OpenSettings"), {QStringLiteral("activationToken")}},
        {QStringLiteral("SearchMatters"), {QStringLiteral("query")}},
        {QStringLiteral("NotesAppendText"), {QStringLiteral("note"), QStringLiteral("content")}},
        {QStringLiteral("MatchingNoteTypes"), {QStringLiteral("text")}},
    };
    return names.value(method).value(position, QStringLiteral("argument"));
}

std::optional<QString> oversized(const QString &method, const QVariantList &arguments)
{
    const auto tooLong = [&](const QString &name, const QVariant &value) {
        return value.metaType() == QMetaType::fromType<QString>()
               && value.toString().toUtf8().size() > sizeLimit(method, name);
    };
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QVariant &argument = arguments.at(i);
        if (argument.metaType() == QMetaType::fromType<QVariantMap>()) {
            const QVariantMap map = argument.toMap();
            for (auto it = map.cbegin(); it != map.cend(); ++it)
                if (tooLong(it.key(), it.value()))
                    return it.key();
        } else if (tooLong(argumentName(method, i), argument)) {
            return argumentName(method, i);
        }
    }
    return std::nullopt;
}

QDBusMessage call(const QString &method, const QVariantList &arguments)
{
    if (const auto name = oversized(method, arguments))
        return QDBusMessage::createError(QDBusError::InvalidArgs,
                                         QCoreApplication::translate("quillanectl", "%1 is too long.").arg(*name));
    QDBusMessage message = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    message.setArguments(arguments);
    return QDBusConnection::sessionBus().call(message, QDBus::Block, kCallTimeoutMs);
}

// What a failed call says to the user. When nothing owns the name and the bus could not start the
// application (it has never run here, or its program is gone), the bus's own words mean nothing
// to a user.
QString failureText(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown")
        || name == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner")
        || name.startsWith(QStringLiteral("org.freedesktop.DBus.Error.Spawn.")))
        return QCoreApplication::translate("quillanectl", "Quillane isn't running. Start it first.");
    return reply.errorMessage();
}

bool interactive()
{
    return ::isatty(STDIN_FILENO) && ::isatty(STDOUT_FILENO);
}

// Asks on the terminal for the value the intent needs; the chosen option's id, a typed folder,
// or nothing when there is no terminal or the user gave nothing.
std::optional<QString> askForValue(const QJsonObject &request)
{
    const QString question = request.value(QStringLiteral("question")).toString();
    const QJsonArray options = request.value(QStringLiteral("options")).toArray();
    if (!interactive()) {
        err() << field(question) << "\n";
        err().flush();
        return std::nullopt;
    }
    out() << field(question) << "\n";
    for (qsizetype i = 0; i < options.size(); ++i) {
        const QJsonObject o = options.at(i).toObject();
        out() << "  " << (i + 1) << ") " << field(o.value(QStringLiteral("title")).toString()) << " ("
              << field(o.value(QStringLiteral("folder")).toString()) << ")\n";
    }
    out() << (options.isEmpty() ? QCoreApplication::translate("quillanectl", "Folder: ")
                                : QCoreApplication::translate("quillanectl", "Number or folder: "));
    out().flush();
    QTextStream in(stdin);
    const QString answer = in.readLine().trimmed();
    if (answer.isEmpty())
        return std::nullopt;
    bool isNumber = false;
    const int n = answer.toInt(&isNumber);
    if (isNumber && n >= 1 && n <= options.size())
        return options.at(n - 1).toObject().value(QStringLiteral("id")).toString();
    if (isNumber && !options.isEmpty())
        return std::nullopt;
    // A typed folder is made absolute; a typed search is taken as it is.
    return request.value(QStringLiteral("parameter")).toString() == QStringLiteral("query") ? answer
                                                                                            : absolutePath(answer);
}

void printList(const QJsonArray &items)
{
    for (const QJsonValue &item : items) {
        const QJsonObject o = item.toObject();
        const QString where = o.contains(QStringLiteral("file")) ? o.value(QStringLiteral("file")).toString()
                                                                 : o.value(QStringLiteral("folder")).toString();
        out() << field(o.value(QStringLiteral("title")).toString()) << "\t" << field(where) << "\n";
    }
}

// Prints a reply; for a question, asks it and calls again through `retry` with the answer.
int finish(const QDBusMessage &reply, bool json, const std::function<int(const QString &)> &retry = {})
{
    if (reply.type() == QDBusMessage::ReplyMessage) {
        const QVariantList args = reply.arguments();
        const QString value = args.value(0).toString();
        const QString dialog = args.value(1).toString();
        if (!dialog.isEmpty())
            out() << field(dialog) << "\n";
        const QJsonDocument doc = QJsonDocument::fromJson(value.toUtf8());
        if (json)
            out() << (doc.isNull() ? QStringLiteral("null")
                                   : jsonField(QString::fromUtf8(doc.toJson(QJsonDocument::Indented)).trimmed()))
                  << "\n";
        else if (doc.isArray())
            printList(doc.array());
        out().flush();
        return done;
    }
    if (reply.errorName() == kNeedsValue) {
        const QJsonObject request = QJsonDocument::fromJson(reply.errorMessage().toUtf8()).object();
        if (retry && interactive()) {
            if (const auto answer = askForValue(request))
                return retry(*answer);
            return failed;
        }
        askForValue(request);
        return usage;
    }
    err() << field(failureText(reply)) << "\n";
    err().flush();
    if (reply.errorName() == QStringLiteral("org.freedesktop.DBus.Error.InvalidArgs"))
        return usage;
    return failed;
}

// A note type named by the user, as its id; otherwise the exit status goes to `status`.
std::optional<QString> noteTypeId(const QString &name, int *status)
{
    *status = usage;
    const QDBusMessage reply = call(QStringLiteral("MatchingNoteTypes"), {name});
    if (reply.type() != QDBusMessage::ReplyMessage) {
        *status = finish(reply, false);
        return std::nullopt;
    }
    const QJsonArray types = QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array();
    QJsonArray exact;
    for (const QJsonValue &t : types)
        if (t.toObject().value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0)
            exact.append(t);
    const QJsonArray &chosen = exact.isEmpty() ? types : exact;
    if (chosen.size() == 1)
        return chosen.first().toObject().value(QStringLiteral("id")).toString();
    err() << (chosen.isEmpty()
                  ? QCoreApplication::translate("quillanectl", "No note type is called \u201C%1\u201D.")
                  : QCoreApplication::translate("quillanectl", "More than one note type matches \u201C%1\u201D."))
                 .arg(field(name))
          << "\n";
    return std::nullopt;
}

int newNote(const QStringList &args, bool json)
{
    QString problem;
    const auto a = parseOptions(args,
                                {QStringLiteral("matter"), QStringLiteral("type"), QStringLiteral("text"),
                                 QStringLiteral("description"), QStringLiteral("duration")},
                                {QStringLiteral("no-panel")}, &problem);
    if (!a)
        return usageError(problem);
    json = json || a->json;
    if (!a->operands.isEmpty())
        return usageError(QCoreApplication::translate("quillanectl", "unexpected %1").arg(a->operands.first()));
    QVariantMap parameters;
    if (a->values.contains(QStringLiteral("matter")))
        parameters.insert(QStringLiteral("matter"), absolutePath(a->values.value(QStringLiteral("matter"))));
    if (a->values.contains(QStringLiteral("type"))) {
        int status = usage;
        const auto id = noteTypeId(a->values.value(QStringLiteral("type")), &status);
        if (!id)
            return status;
        parameters.insert(QStringLiteral("noteType"), *id);
    }
    for (const auto &[option, key] : {std::pair{QStringLiteral("text"), QStringLiteral("text")},
                                      std::pair{QStringLiteral("description"), QStringLiteral("description")},
                                      std::pair{QStringLiteral("duration"), QStringLiteral("duration")}})
        if (a->values.contains(option))
            parameters.insert(key, a->values.value(option));
    parameters.insert(QStringLiteral("openPanel"), !a->flags.contains(QStringLiteral("no-panel")));
    parameters.insert(QStringLiteral("activationToken"), activationToken());

    std::function<int(const QString &)> retry = [&](const QString &matter) {
        parameters.insert(QStringLiteral("matter"), matter);
        return finish(call(QStringLiteral("CreateFileNote"), {parameters}), json, retry);
    };
    return finish(call(QStringLiteral("CreateFileNote"), {parameters}), json, retry);
}

int notes(const QStringList &given, bool json)
{
    QString problem;
    const auto sub = parseOptions(given, {}, {}, &problem, true);
    if (!sub)
        return usageError(problem);
    json = json || sub->json;
    const QStringList &args = sub->operands;
    if (args.isEmpty())
        return usageError(QCoreApplication::translate("quillanectl", "notes needs create or append"));
    if (args.first() == QStringLiteral("create")) {
        const auto a = parseOptions(
            args.mid(1), {QStringLiteral("name"), QStringLiteral("content"), QStringLiteral("folder")}, {}, &problem);
        if (!a)
            return usageError(problem);
        json = json || a->json;
        if (!a->operands.isEmpty() || !a->values.contains(QStringLiteral("name")))
            return usageError(QCoreApplication::translate("quillanectl", "notes create needs --name"));
        QVariantMap parameters{{QStringLiteral("name"), a->values.value(QStringLiteral("name"))}};
        if (a->values.contains(QStringLiteral("content")))
            parameters.insert(QStringLiteral("content"), a->values.value(QStringLiteral("content")));
        if (a->values.contains(QStringLiteral("folder")))
            parameters.insert(QStringLiteral("folder"), absolutePath(a->values.value(QStringLiteral("folder"))));
        std::function<int(const QString &)> retry = [&](const QString &folder) {
            parameters.insert(QStringLiteral("folder"), folder);
            return finish(call(QStringLiteral("NotesCreateNote"), {parameters}), json, retry);
        };
        return finish(call(QStringLiteral("NotesCreateNote"), {parameters}), json, retry);
    }
    if (args.first() == QStringLiteral("append")) {
        const auto a = parseOptions(args.mid(1), {QStringLiteral("content")}, {}, &problem);
        if (!a)
            return usageError(problem);
        json = json || a->json;
        if (a->operands.size() != 1 || !a->values.contains(QStringLiteral("content")))
            return usageError(QCoreApplication::translate("quillanectl", "notes append needs NOTE and --content"));
        return finish(call(QStringLiteral("NotesAppendText"),
                           {absolutePath(a->operands.first()), a->values.value(QStringLiteral("content"))}),
                      json);
    }
    return usageError(QCoreApplication::translate("quillanectl", "notes needs create or append"));
}

int run(const QStringList &given)
{
    QString problem;
    // Options before the command: --json and the help; everything from the command on is its own.
    const auto global = parseOptions(given, {}, {QStringLiteral("h"), QStringLiteral("help")}, &problem, true);
    if (!global)
        return usageError(problem);
    if (global->flags.contains(QStringLiteral("h")) || global->flags.contains(QStringLiteral("help"))) {
        out() << QCoreApplication::translate("quillanectl", kUsage);
        return done;
    }
    QStringList args = global->operands;
    if (args.isEmpty())
        return usageError(QCoreApplication::translate("quillanectl", "no command"));
    bool json = global->json;
    const QString command = args.takeFirst();
    // A command's options and operands; --json among them counts as given before the command.
    const auto parse = [&](const QStringList &valued) {
        auto a = parseOptions(args, valued, {}, &problem);
        if (a)
            json = json || a->json;
        return a;
    };
    const auto one = [&](const QString &method, const QString &what) -> int {
        const auto a = parse({});
        if (!a)
            return usageError(problem);
        if (a->operands.size() != 1)
            return usageError(QCoreApplication::translate("quillanectl", "%1 needs %2").arg(command, what));
        return finish(call(method, {absolutePath(a->operands.first())}), json);
    };
    const auto none = [&](const QString &method, const QVariantList &arguments) -> int {
        const auto a = parse({});
        if (!a)
            return usageError(problem);
        if (!a->operands.isEmpty())
            return usageError(QCoreApplication::translate("quillanectl", "%1 takes no arguments").arg(command));
        return finish(call(method, arguments), json);
    };

    if (command == QStringLiteral("new"))
        return newNote(args, json);
    if (command == QStringLiteral("append")) {
        const auto a = parse({QStringLiteral("text")});
        if (!a)
            return usageError(problem);
        if (a->operands.size() != 1 || !a->values.contains(QStringLiteral("text")))
            return usageError(QCoreApplication::translate("quillanectl", "append needs NOTE and --text"));
        return finish(call(QStringLiteral("AppendToFileNote"),
                           {absolutePath(a->operands.first()), a->values.value(QStringLiteral("text"))}),
                      json);
    }
    if (command == QStringLiteral("open"))
        return one(QStringLiteral("OpenFileNote"), QStringLiteral("NOTE"));
    if (command == QStringLiteral("reveal"))
        return one(QStringLiteral("RevealFileNote"), QStringLiteral("NOTE"));
    if (command == QStringLiteral("recent"))
        return none(QStringLiteral("GetRecentFileNotes"), {});
    if (command == QStringLiteral("settings"))
        return none(QStringLiteral("OpenSettings"), {activationToken()});
    if (command == QStringLiteral("open-matter")) {
        const auto a = parse({});
        if (!a)
            return usageError(problem);
        if (a->operands.size() != 1)
            return usageError(QCoreApplication::translate("quillanectl", "open-matter needs FOLDER"));
        return finish(call(QStringLiteral("OpenMatter"), {absolutePath(a->operands.first()), activationToken()}), json);
    }
    if (command == QStringLiteral("search")) {
        const auto a = parse({});
        if (!a)
            return usageError(problem);
        QString query = a->operands.join(u' ');
        // A search that finds nothing says so, and fails as grep does, so that a script can tell.
        const auto searched = [&](const QDBusMessage &reply, const std::function<int(const QString &)> &retry) {
            const int status = finish(reply, json, retry);
            if (status != done || reply.type() != QDBusMessage::ReplyMessage
                || !QJsonDocument::fromJson(reply.arguments().value(0).toString().toUtf8()).array().isEmpty())
                return status;
            err() << QCoreApplication::translate("quillanectl", "No matches") << "\n";
            err().flush();
            return int(failed);
        };
        std::function<int(const QString &)> retry = [&](const QString &answer) {
            return searched(call(QStringLiteral("SearchMatters"), {answer}), {});
        };
        return searched(call(QStringLiteral("SearchMatters"), {query}), retry);
    }
    if (command == QStringLiteral("notes"))
        return notes(args, json);
    return usageError(QCoreApplication::translate("quillanectl", "unknown command %1").arg(command));
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("quillanectl"));
    const int status = run(app.arguments().mid(1));
    out().flush();
    err().flush();
    std::fflush(nullptr);
    // The bus connection's thread may still be winding down while static objects go away, and
    // then writes warnings into the output a script reads; everything is said by now.
    ::_exit(status);
}
