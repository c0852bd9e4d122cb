#include "app/shell/DesktopSearchService.h"

#include "app/storage/RecentNote.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLocale>

namespace quillane {

namespace {

constexpr auto gnomeInterface = "org.gnome.Shell.SearchProvider2";
constexpr auto runnerInterface = "org.kde.krunner1";

// One match as KRunner's D-Bus runners report it: (id, text, icon, type, relevance, properties).
struct RunnerMatch
{
    QString id;
    QString text;
    QString iconName;
    int type = 0;
    double relevance = 0;
    QVariantMap properties;
};

// One action of a runner: (id, text, icon).
struct RunnerAction
{
    QString id;
    QString text;
    QString iconName;
};

} // namespace

} // namespace quillane

Q_DECLARE_METATYPE(quillane::RunnerMatch)
Q_DECLARE_METATYPE(quillane::RunnerAction)

namespace quillane {

namespace {

QDBusArgument &operator<<(QDBusArgument &argument, const RunnerMatch &match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RunnerMatch &match)
{
    argument.beginStructure();
    argument >> match.id >> match.text >> match.iconName >> match.type >> match.relevance >> match.properties;
    argument.endStructure();
    return argument;
}

QDBusArgument &operator<<(QDBusArgument &argument, const RunnerAction &action)
{
    argument.beginStructure();
    argument << action.id << action.text << action.iconName;
    argument.endStructure();
    return argument;
}

const QDBusArgument &operator>>(const QDBusArgument &argument, RunnerAction &action)
{
    argument.beginStructure();
    argument >> action.id >> action.text >> action.iconName;
    argument.endStructure();
    return argument;
}

void registerTypes()
{
    static const bool registered = [] {
        qDBusRegisterMetaType<RunnerMatch>();
        qDBusRegisterMetaType<QList<RunnerMatch>>();
        qDBusRegisterMetaType<RunnerAction>();
        qDBusRegisterMetaType<QList<RunnerAction>>();
        qDBusRegisterMetaType<QList<QVariantMap>>();
        return true;
    }();
    Q_UNUSED(registered);
}

QString subtitle(const FileNoteEntity &note)
{
    QStringList parts;
    if (note.matter) {
        const QString matter = joinedMatterNumberAndClient(note.matter->matterNumber, note.matter->clientName);
        if (!matter.isEmpty())
            parts.append(matter);
    }
    if (note.date.isValid())
        parts.append(QLocale().toString(note.date.date(), QLocale::ShortFormat));
    return parts.join(QStringLiteral(" — "));
}

QString iconFor(const FileNoteEntity &note)
{
    return note.fileURL.path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ? QStringLiteral("text-markdown")
                                                                                   : QStringLiteral("application-pdf");
}

// The arguments must be exactly the method's: anything else is refused with a D-Bus error, never
// read as something it is not.
bool hasSignature(const QDBusMessage &message, const QString &signature)
{
    return message.signature() == signature;
}

} // namespace

DesktopSearchService::DesktopSearchService(Environment environment, QObject *parent)
    : QDBusVirtualObject(parent), m_environment(std::move(environment))
{
    registerTypes();
}

bool DesktopSearchService::registerOn(QDBusConnection connection)
{
    return connection.registerVirtualObject(QString::fromLatin1(objectPath), this);
}

QStringList DesktopSearchService::resultIdentifiers(const QStringList &terms)
{
    QStringList words;
    for (const QString &term : terms) {
        const QString trimmed = term.trimmed();
        if (!trimmed.isEmpty())
            words.append(trimmed);
    }
    QStringList identifiers;
    if (words.isEmpty())
        return identifiers;
    // What was reported last is what the desktop may ask to describe next.
    m_reported.clear();
    for (const FileNoteEntity &note : m_environment.search(words.join(QLatin1Char(' ')))) {
        identifiers.append(note.id);
        m_reported.insert(note.id, note);
        if (identifiers.size() == maxResults)
            break;
    }
    return identifiers;
}

QString DesktopSearchService::introspect(const QString &) const
{
    return QStringLiteral(R"xml(<interface name="org.gnome.Shell.SearchProvider2">
  <method name="GetInitialResultSet"><arg type="as" name="terms" direction="in"/><arg type="as" name="results" direction="out"/></method>
  <method name="GetSubsearchResultSet"><arg type="as" name="previous_results" direction="in"/><arg type="as" name="terms" direction="in"/><arg type="as" name="results" direction="out"/></method>
  <method name="GetResultMetas"><arg type="as" name="identifiers" direction="in"/><arg type="aa{sv}" name="metas" direction="out"/></method>
  <method name="ActivateResult"><arg type="s" name="identifier" direction="in"/><arg type="as" name="terms" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
  <method name="LaunchSearch"><arg type="as" name="terms" direction="in"/><arg type="u" name="timestamp" direction="in"/></method>
</interface>
<interface name="org.kde.krunner1">
  <method name="Actions"><arg type="a(sss)" name="matches" direction="out"/></method>
  <method name="Match"><arg type="s" name="query" direction="in"/><arg type="a(sssida{sv})" name="matches" direction="out"/></method>
  <method name="Run"><arg type="s" name="matchId" direction="in"/><arg type="s" name="actionId" direction="in"/></method>
</interface>
)xml");
}

bool DesktopSearchService::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    const QString interface = message.interface();
    const QString member = message.member();
    const QList<QVariant> args = message.arguments();
    auto reply = [&](const QList<QVariant> &values) {
        connection.send(message.createReply(values));
        return true;
    };
    auto refuse = [&] {
        connection.send(
            message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("Wrong arguments for %1").arg(member)));
        return true;
    };

    // A call without an interface is matched by member name alone; the two interfaces share none.
    if (interface == QLatin1String(gnomeInterface) || interface.isEmpty()) {
        if (member == QLatin1String("GetInitialResultSet")) {
            if (!hasSignature(message, QStringLiteral("as")))
                return refuse();
            return reply({resultIdentifiers(args.at(0).toStringList())});
        }
        if (member == QLatin1String("GetSubsearchResultSet")) {
            if (!hasSignature(message, QStringLiteral("asas")))
                return refuse();
            return reply({resultIdentifiers(args.at(1).toStringList())});
        }
        if (member == QLatin1String("GetResultMetas")) {
            if (!hasSignature(message, QStringLiteral("as")))
                return refuse();
            // Only notes this provider itself reported are described; anything else is unknown here.
            QList<QVariantMap> metas;
            for (const QString &identifier : args.at(0).toStringList()) {
                const auto known = m_reported.constFind(identifier);
                if (known == m_reported.constEnd())
                    continue;
                metas.append(QVariantMap{{QStringLiteral("id"), known->id},
                                         {QStringLiteral("name"), known->title},
                                         {QStringLiteral("description"), subtitle(*known)},
                                         {QStringLiteral("gicon"), iconFor(*known)}});
            }
            return reply({QVariant::fromValue(metas)});
        }
        if (member == QLatin1String("ActivateResult")) {
            if (!hasSignature(message, QStringLiteral("sasu")))
                return refuse();
            m_environment.activate(args.at(0).toString());
            return reply({});
        }
        if (member == QLatin1String("LaunchSearch")) {
            if (!hasSignature(message, QStringLiteral("asu")))
                return refuse();
            if (m_environment.launchSearch)
                m_environment.launchSearch(args.at(0).toStringList());
            return reply({});
        }
    }
    if (interface == QLatin1String(runnerInterface) || interface.isEmpty()) {
        if (member == QLatin1String("Actions")) {
            return reply({QVariant::fromValue(QList<RunnerAction>{})});
        }
        if (member == QLatin1String("Match")) {
            if (!hasSignature(message, QStringLiteral("s")))
                return refuse();
            QList<RunnerMatch> matches;
            double relevance = 1.0;
            for (const QString &identifier : resultIdentifiers(args.at(0).toString().split(QLatin1Char(' ')))) {
                const FileNoteEntity &note = m_reported[identifier];
                // 70 is KRunner's "possible match" category; later results rank a little lower.
                matches.append({note.id, note.title, iconFor(note), 70, relevance,
                                QVariantMap{{QStringLiteral("subtext"), subtitle(note)}}});
                relevance = std::max(0.1, relevance - 0.02);
            }
            return reply({QVariant::fromValue(matches)});
        }
        if (member == QLatin1String("Run")) {
            if (!hasSignature(message, QStringLiteral("ss")))
                return refuse();
            m_environment.activate(args.at(0).toString());
            return reply({});
        }
    }
    return false;
}

} // namespace quillane
