/*
 * Answers the desktop's search box over D-Bus, for GNOME Shell and KRunner alike, with saved notes
 * and matters. handleMessage checks a call's signature, reduces its terms to bounded, distinct
 * words and passes them to findThenReply, which asks the matter and note searches and replies once
 * both have answered. The reported results are kept in m_reported, which GetResultMetas reads, so
 * a search has to come before its descriptions. A chosen result is looked up as a matter first and
 * otherwise handed on as a note. Search and lookup answers are brought to the main thread before
 * they touch the service's state, so that state needs no lock.
 */
#include "app/shell/DesktopSearchService.h"

#include "app/storage/RecentNote.h"

#include <QCoreApplication>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QLocale>
#include <QPointer>
#include <QSet>

#include <algorithm>
#include <memory>

namespace quillane {

namespace {

// handleMessage compares incoming calls with these two names. They must stay equal to the
// interface names written out in introspect's XML.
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

// The macro specialises a Qt template at global scope, which is why the namespace is closed before
// it and opened again after it.
Q_DECLARE_METATYPE(quillane::RunnerMatch)
Q_DECLARE_METATYPE(quillane::RunnerAction)

namespace quillane {

namespace {

// The order and types of the members written here make up the wire signature (sssida{sv}) that
// introspect declares for Match. Changing a member means changing both operators and the XML
// together.
QDBusArgument &operator<<(QDBusArgument &argument, const RunnerMatch &match)
{
    argument.beginStructure();
    argument << match.id << match.text << match.iconName << match.type << match.relevance << match.properties;
    argument.endStructure();
    return argument;
}

// The service only sends matches, but qDBusRegisterMetaType needs a reading operator as well as a
// writing one. It must read in the order the other writes.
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

// QtDBus can't marshal a custom type inside a QVariant until it is registered. The list types need
// their own registration, because the replies carry lists.
void registerTypes()
{
    // A static local is initialised once, so further services made later skip the registration.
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

// A missing matter or an invalid date leaves its part out together with the dash, so a note with
// neither gets an empty subtitle.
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

// Everything that doesn't end in ".md", in upper or lower case, gets the PDF icon.
QString iconFor(const FileNoteEntity &note)
{
    return note.fileURL.path().endsWith(QLatin1String(".md"), Qt::CaseInsensitive) ? QStringLiteral("text-markdown")
                                                                                   : QStringLiteral("application-pdf");
}

DesktopSearchService::Result resultFor(const FileNoteEntity &note)
{
    return {note.id, note.title, subtitle(note), iconFor(note)};
}

// "013456 SMITH John — Estate of", as the notes name their matter; the folder's name when its name
// says nothing.
DesktopSearchService::Result resultFor(const MatterEntity &matter)
{
    QString name = joinedMatterNumberAndClient(matter.matterNumber, matter.clientName);
    const QString type = matter.matterType ? matter.matterType->trimmed() : QString();
    // The dash goes in only between two non-empty parts: without a number and client, a type
    // "Estate" stands alone as the name.
    if (!type.isEmpty())
        name = name.isEmpty() ? type : name + QStringLiteral(" \u2014 ") + type;
    if (name.isEmpty())
        name = matter.title();
    return {matter.id, name, matter.subtitle(), QStringLiteral("folder")};
}

// Overload resolution picks the resultFor that fits T. The order of the hits is kept, and later
// decides what is cut off and how KRunner ranks them.
template <typename T>
QList<DesktopSearchService::Result> resultsFor(const QList<T> &found)
{
    QList<DesktopSearchService::Result> results;
    for (const T &one : found)
        results.append(resultFor(one));
    return results;
}

// Runs on the main thread, where the service lives; the index answers on a thread of its own.
void onMainThread(std::function<void()> work)
{
    // Queued even when the caller is already on the main thread, so the work never runs inside the
    // call that asked for it. By then the service may be gone, which is why the callers hold it
    // through a QPointer.
    QMetaObject::invokeMethod(QCoreApplication::instance(), std::move(work), Qt::QueuedConnection);
}

// At most `length` characters from the start, never half a surrogate pair.
QStringView cut(QStringView text, qsizetype length)
{
    if (text.size() <= length)
        return text;
    // With length 3, "ab" followed by an emoji has four code units; the third is the first half of
    // the pair, so the length drops to 2 and "ab" remains. The length must be at least 1 when the
    // text is longer than it.
    if (text.at(length - 1).isHighSurrogate())
        --length;
    return text.first(length);
}

// Collects the words of requests up to the limit, each once.
class Words
{
public:
    bool full() const { return m_words.size() >= DesktopSearchService::maxWords; }

    // Splits at whitespace. For "  SMITH estate" the first word runs from 2 to 7 and the second
    // from 8 to 14. An overlong word is cut and its rest skipped, not taken as another word.
    // Blanks at the end leave start equal to i and add nothing.
    void add(QStringView text)
    {
        qsizetype i = 0;
        while (i < text.size() && !full()) {
            while (i < text.size() && text.at(i).isSpace())
                ++i;
            const qsizetype start = i;
            while (i < text.size() && !text.at(i).isSpace())
                ++i;
            if (i > start)
                addWord(cut(text.sliced(start, i - start), DesktopSearchService::maxWordLength));
        }
    }

    // Empties the collector by moving the list out, so it is the last call on it.
    QStringList take() { return std::move(m_words); }

private:
    void addWord(QStringView word)
    {
        // A word of punctuation alone matches nothing in the index.
        if (std::none_of(word.begin(), word.end(), [](QChar c) { return c.isLetterOrNumber(); }))
            return;
        // Duplicates are found by the folded form, but the first spelling is what gets searched:
        // "Smith SMITH" gives "Smith". Words arrive here already cut, so two long ones that differ
        // only past the cut count as one.
        const QString folded = word.toString().toCaseFolded();
        if (m_seen.contains(folded))
            return;
        m_seen.insert(folded);
        m_words.append(word.toString());
    }

    // In the order of first appearance. The loop in add stops at full(), which keeps this within
    // maxWords.
    QStringList m_words;
    QSet<QString> m_seen;
};

// The arguments must be exactly the method's: anything else is refused with a D-Bus error, never
// read as something it is not.
bool hasSignature(const QDBusMessage &message, const QString &signature)
{
    // A match also guarantees that the arguments exist, which the args.at() calls in handleMessage
    // rely on.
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
    // Registered for this one path, without child paths, which is why introspect can ignore the
    // path it is given. ApplicationShell::terminate unregisters the same objectPath.
    return connection.registerVirtualObject(QString::fromLatin1(objectPath), this);
}

// One term may hold several words: "smith estate" and "2024" give three. At most maxWords terms
// are looked at, even if some yield no word, so a huge list costs little.
QStringList DesktopSearchService::searchWords(const QStringList &terms)
{
    Words words;
    for (qsizetype i = 0; i < terms.size() && i < maxWords && !words.full(); ++i)
        words.add(cut(terms.at(i), maxWordLength));
    return words.take();
}

QStringList DesktopSearchService::searchWords(const QString &query)
{
    Words words;
    // Enough for every word at its longest with a blank before it.
    words.add(cut(query, maxWords * (maxWordLength + 1)));
    return words.take();
}

// Searches matters and notes side by side and sends one reply for both. The send function turns
// the final results into the reply's arguments, which is how the two interfaces share this path
// with their different formats.
void DesktopSearchService::findThenReply(const QDBusMessage &message, const QDBusConnection &connection,
                                         const QStringList &words, int limit,
                                         std::function<QList<QVariant>(const QList<Result> &)> send)
{
    // Nothing worth searching for is answered at once with an empty result. What was remembered
    // from the last search stays.
    if (words.isEmpty()) {
        connection.send(message.createReply(send({})));
        return;
    }
    // The handler returns before the searches have answered. The message is copied into the
    // closure below, since the late reply is made from it.
    message.setDelayedReply(true);
    // Both answers are gathered on the main thread; the reply goes once the second is in.
    struct Gathered
    {
        // An absent value means the search hasn't answered yet, an empty list that it found
        // nothing. The reply waits for the first and not for the second.
        std::optional<QList<Result>> matters;
        std::optional<QList<Result>> notes;
    };
    auto gathered = std::make_shared<Gathered>();
    QPointer<DesktopSearchService> self(this);
    // Runs after each answer, in whichever order they come; the first run finds the other half
    // absent and returns. If the service is gone, nothing is sent.
    auto replyWhenComplete = [self, message, connection, limit, gathered, send = std::move(send)] {
        if (!self || !gathered->matters || !gathered->notes)
            return;
        // Matters come first, and the limit applies to the joined list: with a limit of 5, four
        // matters and three notes become four matters and one note. Each search is asked for the
        // full limit because the other may find nothing.
        QList<Result> results = *gathered->matters + *gathered->notes;
        if (results.size() > limit)
            results.resize(limit);
        // Remembered before the reply leaves, so a GetResultMetas that follows finds them, and
        // after the cut, so only results really reported are described.
        self->remember(results);
        connection.send(message.createReply(send(results)));
    };
    const QString text = words.join(QLatin1Char(' '));
    // Without a matter search, its half counts as answered and empty; otherwise the reply would
    // never be complete.
    if (m_environment.searchMatters)
        m_environment.searchMatters(text, limit, [gathered, replyWhenComplete](const QList<MatterEntity> &matters) {
            onMainThread([gathered, replyWhenComplete, results = resultsFor(matters)] {
                gathered->matters = results;
                replyWhenComplete();
            });
        });
    else
        gathered->matters.emplace();
    // Unlike searchMatters, this function must be set. The hits are converted inside the callback,
    // so the queued work doesn't depend on the list it was passed.
    m_environment.search(text, limit, [gathered, replyWhenComplete](const QList<FileNoteEntity> &notes) {
        onMainThread([gathered, replyWhenComplete, results = resultsFor(notes)] {
            gathered->notes = results;
            replyWhenComplete();
        });
    });
}

// Replaces the earlier results instead of adding to them, which keeps the map as small as one
// reply. Both interfaces share it, so the search that finishes last decides what GetResultMetas
// can describe.
void DesktopSearchService::remember(const QList<Result> &results)
{
    m_reported.clear();
    for (const Result &result : results)
        m_reported.insert(result.identifier, result);
}

// The argument types here must agree with the signatures handleMessage checks and with what the
// streaming operators write.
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

// True means the call was dealt with, including by an error reply or by one that follows later.
// False tells QtDBus that no method here matched.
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
    auto identifiers = [](const QList<Result> &results) {
        QStringList ids;
        for (const Result &result : results)
            ids.append(result.identifier);
        // The whole list is one argument of type "as", not one argument for each identifier.
        return QList<QVariant>{ids};
    };
    // The desktop waits for nothing once it has its answer: what a choice sets off comes after.
    auto activateLater = [this](const QString &identifier) {
        // An identifier doesn't say whether it names a matter or a note, so the matter lookup
        // decides. The choice doesn't depend on m_reported, so a result from an earlier search can
        // still be opened.
        QPointer<DesktopSearchService> self(this);
        auto open = [self, identifier](const std::optional<MatterEntity> &matter) {
            if (!self)
                return;
            // A matter that was found still goes to activate when no openMatter is set.
            if (matter && self->m_environment.openMatter)
                self->m_environment.openMatter(matter->folderURL);
            else
                self->m_environment.activate(identifier);
        };
        // Without a lookup every identifier is taken as a note's. It is still queued, so the
        // opening doesn't run inside the handler.
        if (!m_environment.findMatter) {
            onMainThread([open] { open(std::nullopt); });
            return;
        }
        m_environment.findMatter(identifier, [open](const std::optional<MatterEntity> &matter) {
            onMainThread([open, matter] { open(matter); });
        });
    };

    // A call without an interface is matched by member name alone; the two interfaces share none.
    if (interface == QLatin1String(gnomeInterface) || interface.isEmpty()) {
        if (member == QLatin1String("GetInitialResultSet")) {
            if (!hasSignature(message, QStringLiteral("as")))
                return refuse();
            findThenReply(message, connection, searchWords(args.at(0).toStringList()), gnomeShellResults, identifiers);
            return true;
        }
        if (member == QLatin1String("GetSubsearchResultSet")) {
            if (!hasSignature(message, QStringLiteral("asas")))
                return refuse();
            // The previous results are ignored and the full search runs again with the new terms,
            // which are the second argument.
            findThenReply(message, connection, searchWords(args.at(1).toStringList()), gnomeShellResults, identifiers);
            return true;
        }
        if (member == QLatin1String("GetResultMetas")) {
            if (!hasSignature(message, QStringLiteral("as")))
                return refuse();
            // Only results this provider itself reported are described; anything else is unknown here.
            QList<QVariantMap> metas;
            // Keeps the order asked for. Unknown identifiers are left out, so the answer may be
            // shorter than the request.
            for (const QString &identifier : args.at(0).toStringList()) {
                const auto known = m_reported.constFind(identifier);
                if (known == m_reported.constEnd())
                    continue;
                metas.append(QVariantMap{{QStringLiteral("id"), known->identifier},
                                         {QStringLiteral("name"), known->name},
                                         {QStringLiteral("description"), known->description},
                                         {QStringLiteral("gicon"), known->iconName}});
            }
            return reply({QVariant::fromValue(metas)});
        }
        if (member == QLatin1String("ActivateResult")) {
            if (!hasSignature(message, QStringLiteral("sasu")))
                return refuse();
            // The reply goes out before the choice is acted on, so the desktop isn't held up while
            // a file or panel opens. The terms and the timestamp aren't used.
            reply({});
            activateLater(args.at(0).toString());
            return true;
        }
        if (member == QLatin1String("LaunchSearch")) {
            if (!hasSignature(message, QStringLiteral("asu")))
                return refuse();
            reply({});
            // Optional: without it the call is still answered and nothing opens.
            if (m_environment.launchSearch) {
                QPointer<DesktopSearchService> self(this);
                const QStringList terms = searchWords(args.at(0).toStringList());
                QMetaObject::invokeMethod(
                    this,
                    [self, terms] {
                        if (self)
                            self->m_environment.launchSearch(terms);
                    },
                    Qt::QueuedConnection);
            }
            return true;
        }
    }
    if (interface == QLatin1String(runnerInterface) || interface.isEmpty()) {
        if (member == QLatin1String("Actions")) {
            // The empty list keeps its element type, so the reply still has the signature a(sss)
            // that introspect declares.
            return reply({QVariant::fromValue(QList<RunnerAction>{})});
        }
        if (member == QLatin1String("Match")) {
            if (!hasSignature(message, QStringLiteral("s")))
                return refuse();
            findThenReply(message, connection, searchWords(args.at(0).toString()), runnerResults,
                          [](const QList<Result> &results) {
                              QList<RunnerMatch> matches;
                              double relevance = 1.0;
                              for (const Result &result : results) {
                                  // 70 is KRunner's "possible match" category; later results rank a
                                  // little lower.
                                  matches.append({result.identifier, result.name, result.iconName, 70, relevance,
                                                  QVariantMap{{QStringLiteral("subtext"), result.description}}});
                                  // The first three results get 1.0, 0.98 and 0.96. The floor of
                                  // 0.1 keeps a long list from reaching zero or below.
                                  relevance = std::max(0.1, relevance - 0.02);
                              }
                              return QList<QVariant>{QVariant::fromValue(matches)};
                          });
            return true;
        }
        if (member == QLatin1String("Run")) {
            if (!hasSignature(message, QStringLiteral("ss")))
                return refuse();
            reply({});
            // The action id is ignored, as Actions offers none: running a match just opens it, as
            // ActivateResult does.
            activateLater(args.at(0).toString());
            return true;
        }
    }
    return false;
}

} // namespace quillane
