/*
 * Answers D-Bus calls for intents and queries from worker threads. A slot runs the arguments
 * through a Checker and either returns refuse(), which sends an error, or picks a lane and hands a
 * lambda to serveIntent() or serveQuery(). Both go through serve(), which sends the one reply for
 * the request; the empty string a slot returns is never sent, because the reply is marked as
 * delayed on either path. registerOn() moves the object to its own thread, and the destructor
 * fetches it back before waiting for the workers.
 */
#include "app/intents/IntentsService.h"

#include "Vellumcraft/TextUtils.h"
#include "app/intents/AppendToFileNoteIntent.h"
#include "app/intents/CreateFileNoteIntent.h"
#include "app/intents/FileNoteQuery.h"
#include "app/intents/GetRecentFileNotesIntent.h"
#include "app/intents/IntentNoteService.h"
#include "app/intents/MatterQuery.h"
#include "app/intents/NoteTypeQuery.h"
#include "app/intents/NotesAppendTextIntent.h"
#include "app/intents/NotesCreateNoteIntent.h"
#include "app/intents/OpenFileNoteIntent.h"
#include "app/intents/OpenMatterIntent.h"
#include "app/intents/OpenQuillaneSettingsIntent.h"
#include "app/intents/RevealFileNoteIntent.h"
#include "app/intents/SearchMattersIntent.h"
#include "platform/core/MountPoints.h"
#include "platform/core/PathBound.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLoggingCategory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcIntentsService, "com.quillane.IntentsService", QtInfoMsg)

// The lane of a call that looks into `path`: the file system's it leads to. A matter linked from the
// local disk into a share is held by the share, and must not hold the local disk's calls with it.
QString laneOf(const QString &path)
{
    // The path must have passed Checker::path(): cleanPath() removes ".." as mere text, which
    // after a link can name another folder than the file system would.
    return MountPoints::reachedBy(QDir::cleanPath(path));
}

// The lane of the calls that look into the matters folder and the recent matters, wherever they lie.
// No mount point has this name.
QString severalPlacesLane()
{
    return QStringLiteral("several places");
}

// A QJsonDocument holds an array or an object, so any other value, a bare string or number
// included, comes out as "null".
QString jsonText(const QJsonValue &value)
{
    if (value.isArray())
        return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    if (value.isObject())
        return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
    return QStringLiteral("null");
}

// Keeps the order of the list. An empty list gives an empty array, which jsonText() writes as "[]"
// and not as "null".
template <typename Entity>
QJsonArray jsonArray(const QList<Entity> &entities)
{
    QJsonArray array;
    for (const Entity &e : entities)
        array.append(e.toJson());
    return array;
}

// What the caller sent, checked; the first problem wins.
class Checker
{
public:
    // Once set, the later checks leave it alone, so a slot can run its checks in a row and look
    // here once at the end.
    std::optional<QString> problem;

    void text(const QString &what, const QString &value, qsizetype maxBytes = IntentsService::kMaxTextBytes)
    {
        if (problem)
            return;
        // The limit counts UTF-8 bytes, not characters: with 4096 bytes, 2048 letters of two bytes
        // each still pass and one more is too long.
        if (value.contains(QChar(0)))
            problem = IntentsService::tr("%1 must not contain NUL characters.").arg(what);
        else if (value.toUtf8().size() > maxBytes)
            problem = IntentsService::tr("%1 is too long.").arg(what);
    }

    void path(const QString &what, const QString &value)
    {
        text(what, value, maxPathBytes);
        if (problem)
            return;
        // Whole segments are compared, so "/a/..b" passes while "/a/../b" and "/a/.." do not. An
        // empty path fails for want of the leading slash.
        const QStringList parts = value.split(u'/');
        if (!value.startsWith(u'/') || parts.contains(QStringLiteral("..")))
            problem = IntentsService::tr("%1 must be an absolute path without \u201C..\u201D.").arg(what);
    }

    // The ids an entity query is asked for: a bounded list of short texts.
    void ids(const QStringList &values)
    {
        // 256 ids pass and 257 do not; an empty list passes too. Ids are not checked as paths,
        // only as short texts, and the query decides which of them it knows.
        if (!problem && values.size() > IntentsService::kMaxIds)
            problem = IntentsService::tr("Too many ids.");
        for (const QString &id : values)
            text(QStringLiteral("id"), id, IntentsService::kMaxShortText);
    }
};

// The intents that name a note or a matter folder refuse it the same way when it is not there.
Result<MatterEntity, IntentFailure> existingMatter(const IntentEnvironment &environment, const QString &matter)
{
    // Called from the lambdas the workers run, not from the slots themselves, so that a slow
    // folder holds up a worker and not the thread on which calls arrive.
    const QList<MatterEntity> found = MatterQuery(environment).entitiesFor({matter});
    if (found.isEmpty())
        return IntentFailure(QuillaneIntentError::of(QuillaneIntentError::Kind::matterFolderMissing));
    return found.first();
}

// The caller builds the intent beforehand, but it is performed only when the query knows the note.
// The entity found is not passed on, since the intent already has the note's path.
template <typename Intent>
IntentOutcome performOnExistingNote(const IntentEnvironment &environment, const QString &note, const Intent &intent)
{
    if (FileNoteQuery(environment).entitiesFor({note}).isEmpty())
        return IntentFailure(QuillaneIntentError::of(QuillaneIntentError::Kind::noteNotFound));
    return intent.perform(environment);
}

// Notes need their own loop because their JSON comes from a static function of the query, while
// jsonArray() calls toJson() on the entity.
QJsonArray fileNotesJson(const QList<FileNoteEntity> &notes)
{
    QJsonArray array;
    for (const FileNoteEntity &e : notes)
        array.append(FileNoteQuery::toJson(e));
    return array;
}

// Nothing comes back when the key is absent, when its value is no string or when an earlier check
// failed, so callers must look at check.problem before they take it for "not given". A key with an
// empty text does give a value. maxBytes has no effect on a path, which has its own bound.
std::optional<QString> optionalString(const QVariantMap &map, const QString &key, Checker &check, bool isPath = false,
                                      qsizetype maxBytes = IntentsService::kMaxTextBytes)
{
    if (check.problem || !map.contains(key))
        return std::nullopt;
    const QVariant v = map.value(key);
    // The type must match exactly, because toString() would quietly turn a number such as 5 into
    // "5".
    if (v.metaType() != QMetaType::fromType<QString>()) {
        check.problem = IntentsService::tr("\u201C%1\u201D must be a string.").arg(key);
        return std::nullopt;
    }
    const QString s = v.toString();
    if (isPath)
        check.path(key, s);
    else
        check.text(key, s, maxBytes);
    // The text is returned even if it has just failed its check; check.problem is what stops the
    // caller from using it.
    return s;
}

} // namespace

// QDBusConnection has no default constructor, so the member starts from a mere name. registerOn()
// replaces it with the bus it is given.
IntentsService::IntentsService(IntentEnvironment environment)
    : m_environment(std::move(environment)), m_bus(QStringLiteral("unset"))
{
    // QThread passes the object's name to the system thread as it starts, so the name has to be
    // set before registerOn() starts it.
    m_door.setObjectName(QStringLiteral("Intents calls"));
}

IntentsService::~IntentsService()
{
    // The object leaves the bus first, so that no new calls come in while the rest is wound up.
    if (m_bus.isConnected())
        m_bus.unregisterObject(QString::fromLatin1(kObjectPath));
    if (m_door.isRunning()) {
        // Calls that arrived before the object left the bus are handed to the workers first.
        QThread *here = QThread::currentThread();
        // An object can be moved only from the thread it lives on, so the move is queued there,
        // behind the calls already posted. It has to come before quit(), as nothing would serve it
        // once the event loop has ended. The destructor must not run on m_door itself: the
        // blocking call would then wait for its own thread.
        QMetaObject::invokeMethod(
            this, [this, here] { moveToThread(here); }, Qt::BlockingQueuedConnection);
        // A QThread must not be destroyed while it runs, hence the wait.
        m_door.quit();
        m_door.wait();
    }
    // The workers may be waiting for the main thread; keep serving it until they are done. A call
    // that looks into a share whose server stopped answering never is: past the grace, its thread
    // is left to the kernel and the process ends without it.
    const QDeadlineTimer grace(kEndingGraceMs);
    // Waiting and event handling take turns of about 5 ms each, so a worker's request to the main
    // thread is soon served. This holds only if the destructor runs on the main thread.
    while (!m_workers.waitForDone(5)) {
        if (grace.hasExpired()) {
            // After this return the destructor of m_workers refuses the calls still queued, whose
            // callers get the busy error. Those already running go on with their own copies of the
            // environment, request and connection.
            qCWarning(lcIntentsService, "Leaving %d calls behind that don't end", m_workers.activeCount());
            return;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
}

bool IntentsService::registerOn(QDBusConnection bus)
{
    m_bus = bus;
    if (!m_door.isRunning()) {
        // The move comes before the registration, so that no call is ever delivered on the
        // caller's thread. It must be made from the thread the object lives on, and is skipped
        // when the service has moved already.
        m_door.start();
        moveToThread(&m_door);
    }
    const bool ok = m_bus.registerObject(QString::fromLatin1(kObjectPath), this,
                                         QDBusConnection::ExportScriptableSlots);
    // After a failure the thread stays up; a later attempt uses it again, and the destructor ends
    // it.
    if (!ok)
        qCWarning(lcIntentsService, "Could not offer the intents: %s", qUtf8Printable(m_bus.lastError().message()));
    return ok;
}

QString IntentsService::errorName(const QString &caseName)
{
    return QString::fromLatin1(kInterface) + QStringLiteral(".Error.") + caseName;
}

QString IntentsService::refuse(const QString &message)
{
    // sendErrorReply() also marks the reply as delayed, so the empty string returned below is not
    // sent as a second answer. It needs the context of the current call and works only while the
    // slot is running.
    sendErrorReply(QDBusError::InvalidArgs, message);
    return QString();
}

void IntentsService::serve(const QString &lane, std::function<QDBusMessage(const QDBusMessage &)> work)
{
    // message() and connection() are valid only while the slot runs, so both are copied here for
    // the worker. Without the delayed reply, Qt would answer with the slot's return value at once.
    setDelayedReply(true);
    const QDBusMessage request = message();
    QDBusConnection bus = connection();
    // One of the two lambdas runs for a request, so it gets one reply. Neither captures the
    // service, which may be gone by then. start() can also refuse an older call than the current
    // one, which is why each lambda answers its own copy of the request.
    m_workers.start(
        lane, [request, bus, work = std::move(work)]() mutable { bus.send(work(request)); },
        [request, bus]() mutable {
            const QuillaneIntentError busy = QuillaneIntentError::of(QuillaneIntentError::Kind::busy);
            bus.send(request.createErrorReply(errorName(busy.caseName()), busy.errorDescription()));
        });
}

void IntentsService::serveIntent(const QString &lane, std::function<IntentOutcome()> perform)
{
    serve(lane, [perform = std::move(perform)](const QDBusMessage &request) {
        const IntentOutcome outcome = perform();
        // Success has two arguments, the value as JSON and the dialog; they match the return value
        // and the output parameter in the slot's signature.
        if (outcome)
            return request.createReply({jsonText(outcome.value().value), outcome.value().dialog});
        const IntentFailure &failure = outcome.error();
        if (const QuillaneIntentError *error = failure.error())
            return request.createErrorReply(errorName(error->caseName()), error->errorDescription());
        // A failure has to carry one of the two: when error() is null, valueRequest() must be set,
        // since it is dereferenced here.
        const IntentValueRequest &ask = *failure.valueRequest();
        const QJsonObject question{{QStringLiteral("parameter"), ask.parameter},
                                   {QStringLiteral("question"), ask.question},
                                   {QStringLiteral("options"), jsonArray(ask.options)}};
        return request.createErrorReply(errorName(QStringLiteral("NeedsValue")),
                                        QString::fromUtf8(QJsonDocument(question).toJson(QJsonDocument::Compact)));
    });
}

// A query has no failure of its own: ids it doesn't know can only show in the JSON it returns, and
// the one error sent from here is the busy reply of a refused call.
void IntentsService::serveQuery(const QString &lane, std::function<QJsonValue()> query)
{
    serve(lane,
          [query = std::move(query)](const QDBusMessage &request) { return request.createReply(jsonText(query())); });
}

// The unnamed last parameter is there for the signature: a non-const reference declares the second
// output on the bus, while the dialog itself is sent by serveIntent().
QString IntentsService::CreateFileNote(const QVariantMap &parameters, QString &)
{
    static const QSet<QString> known{QStringLiteral("matter"),         QStringLiteral("noteType"),
                                     QStringLiteral("text"),           QStringLiteral("description"),
                                     QStringLiteral("duration"),       QStringLiteral("openPanel"),
                                     QStringLiteral("activationToken")};
    // Unknown keys are refused, not ignored, so that a misspelt "notetype" is reported. The key
    // has not been through any length check, so at most 64 characters of it are quoted.
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (!known.contains(it.key()))
            return refuse(tr("Unknown parameter \u201C%1\u201D.").arg(it.key().left(64)));
    Checker check;
    CreateFileNoteIntent intent;
    // The matter and the type stay outside the intent for now, because both have to be looked up
    // on the worker first.
    const auto matter = optionalString(parameters, QStringLiteral("matter"), check, true);
    const auto noteType = optionalString(parameters, QStringLiteral("noteType"), check, false, kMaxShortText);
    intent.text = optionalString(parameters, QStringLiteral("text"), check);
    intent.noteDescription = optionalString(parameters, QStringLiteral("description"), check);
    intent.duration = optionalString(parameters, QStringLiteral("duration"), check, false, kMaxShortText);
    intent.activationToken =
        optionalString(parameters, QStringLiteral("activationToken"), check, false, kMaxShortText).value_or(QString());
    // Without the key, openPanel keeps the default the intent gives it.
    if (!check.problem && parameters.contains(QStringLiteral("openPanel"))) {
        const QVariant v = parameters.value(QStringLiteral("openPanel"));
        if (v.metaType() != QMetaType::fromType<bool>())
            check.problem = tr("\u201CopenPanel\u201D must be a boolean.");
        else
            intent.openPanel = v.toBool();
    }
    std::optional<QUuid> typeId;
    if (!check.problem && noteType) {
        typeId = QUuid::fromString(*noteType);
        // fromString() gives the null id for malformed text, so this test catches both that and
        // the null id itself.
        if (typeId->isNull())
            check.problem = tr("\u201CnoteType\u201D must be a note type id.");
    }
    if (check.problem)
        return refuse(*check.problem);

    // The lambda captures this local copy; naming m_environment inside it would capture the
    // service, which the work can outlast.
    const IntentEnvironment environment = m_environment;
    // With no matter given, the intent may have to look in more than one place, so no single file
    // system's lane fits.
    const QString lane = matter ? laneOf(*matter) : severalPlacesLane();
    serveIntent(lane, [environment, intent, matter, typeId]() mutable -> IntentOutcome {
        if (matter) {
            auto found = existingMatter(environment, *matter);
            if (!found)
                return found.error();
            intent.matter = std::move(found).value();
        }
        if (typeId) {
            // Unlike a missing matter, an id that matches no type does not end the call: noteType
            // stays unset and perform() decides what to do.
            const QList<NoteTypeEntity> types = NoteTypeQuery(environment).entitiesFor({*typeId});
            if (!types.isEmpty())
                intent.noteType = types.first();
        }
        return intent.perform(environment);
    });
    return QString();
}

QString IntentsService::AppendToFileNote(const QString &note, const QString &text, QString &)
{
    Checker check;
    // The note is checked first, so its problem is the one reported when both arguments are bad.
    // An empty text passes.
    check.path(QStringLiteral("note"), note);
    check.text(QStringLiteral("text"), text);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(laneOf(note), [environment, note, text] {
        return performOnExistingNote(environment, note, AppendToFileNoteIntent{note, text});
    });
    return QString();
}

QString IntentsService::OpenFileNote(const QString &note, QString &)
{
    Checker check;
    check.path(QStringLiteral("note"), note);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    // laneOf() runs here on the arrival thread, after the check, and only the lookup of the note
    // is left to the worker.
    serveIntent(laneOf(note),
                [environment, note] { return performOnExistingNote(environment, note, OpenFileNoteIntent{note}); });
    return QString();
}

QString IntentsService::RevealFileNote(const QString &note, QString &)
{
    Checker check;
    check.path(QStringLiteral("note"), note);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(laneOf(note),
                [environment, note] { return performOnExistingNote(environment, note, RevealFileNoteIntent{note}); });
    return QString();
}

QString IntentsService::GetRecentFileNotes(QString &)
{
    const IntentEnvironment environment = m_environment;
    // There are no arguments to check, and the recent notes are the application's own record, so
    // no file system's lane is needed.
    serveIntent(IntentWorkers::ownLane(), [environment] { return GetRecentFileNotesIntent{}.perform(environment); });
    return QString();
}

QString IntentsService::SearchMatters(const QString &query, QString &)
{
    Checker check;
    check.text(QStringLiteral("query"), query, kMaxShortText);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(severalPlacesLane(), [environment, query]() -> IntentOutcome {
        // A query of blanks alone, such as "  ", splits into no words and is answered with
        // NeedsValue for "query" and an empty list of options. The test sits inside the lambda so
        // that serveIntent() can word that reply.
        if (splitOnWhitespace(query).isEmpty())
            return IntentFailure(IntentValueRequest{QStringLiteral("query"), SearchMattersIntent::question(), {}});
        return SearchMattersIntent{query}.perform(environment);
    });
    return QString();
}

QString IntentsService::OpenMatter(const QString &matter, const QString &activationToken, QString &)
{
    Checker check;
    check.path(QStringLiteral("matter"), matter);
    // A D-Bus argument can't be left out, so a caller without a token sends an empty text, which
    // passes.
    check.text(QStringLiteral("activationToken"), activationToken, kMaxShortText);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(laneOf(matter), [environment, matter, activationToken]() -> IntentOutcome {
        auto found = existingMatter(environment, matter);
        if (!found)
            return found.error();
        // The intent gets the entity the query found and not the path as it was sent.
        return OpenMatterIntent{std::move(found).value(), activationToken}.perform(environment);
    });
    return QString();
}

QString IntentsService::OpenSettings(const QString &activationToken, QString &)
{
    Checker check;
    check.text(QStringLiteral("activationToken"), activationToken, kMaxShortText);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(IntentWorkers::ownLane(), [environment, activationToken] {
        return OpenQuillaneSettingsIntent{activationToken}.perform(environment);
    });
    return QString();
}

QString IntentsService::NotesCreateNote(const QVariantMap &parameters, QString &)
{
    static const QSet<QString> known{QStringLiteral("name"), QStringLiteral("content"), QStringLiteral("folder"),
                                     QStringLiteral("attachments")};
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it)
        if (!known.contains(it.key()))
            return refuse(tr("Unknown parameter \u201C%1\u201D.").arg(it.key().left(64)));
    Checker check;
    NotesCreateNoteIntent intent;
    const auto name = optionalString(parameters, QStringLiteral("name"), check);
    intent.content = optionalString(parameters, QStringLiteral("content"), check);
    const auto folder = optionalString(parameters, QStringLiteral("folder"), check, true);
    // name is also empty after a failed check, so the problem is tested first to keep the earlier
    // message. An empty text counts as given.
    if (!check.problem && !name)
        check.problem = tr("\u201Cname\u201D is required.");
    if (!check.problem && parameters.contains(QStringLiteral("attachments"))) {
        const QVariant v = parameters.value(QStringLiteral("attachments"));
        if (v.metaType() != QMetaType::fromType<QStringList>())
            check.problem = tr("\u201Cattachments\u201D must be a list of strings.");
        else
            intent.attachments = v.toStringList();
    }
    if (check.problem)
        return refuse(*check.problem);
    // Any call without a name was refused above, so the value is there to be read.
    intent.name = *name;
    const IntentEnvironment environment = m_environment;
    const QString lane = folder ? laneOf(*folder) : severalPlacesLane();
    serveIntent(lane, [environment, intent, folder]() mutable -> IntentOutcome {
        // With attachments the folder is not looked up and stays unset in the intent, so the
        // answer is whatever perform() makes of the attachments, even if the folder is missing.
        if (folder && intent.attachments.isEmpty()) {
            auto found = existingMatter(environment, *folder);
            if (!found)
                return found.error();
            intent.folder = std::move(found).value();
        }
        return intent.perform(environment);
    });
    return QString();
}

QString IntentsService::NotesAppendText(const QString &note, const QString &content, QString &)
{
    Checker check;
    check.path(QStringLiteral("note"), note);
    check.text(QStringLiteral("content"), content);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveIntent(laneOf(note), [environment, note, content] {
        // The text comes first and the note second, the other way round from
        // AppendToFileNoteIntent.
        return performOnExistingNote(environment, note, NotesAppendTextIntent{content, note});
    });
    return QString();
}

QString IntentsService::SuggestedMatters()
{
    const IntentEnvironment environment = m_environment;
    serveQuery(severalPlacesLane(), [environment] { return jsonArray(MatterQuery(environment).suggestedEntities()); });
    return QString();
}

QString IntentsService::MatterEntities(const QStringList &ids)
{
    Checker check;
    check.ids(ids);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    // The ids can name folders on different file systems, so the call can't go by the lane of any
    // one of them.
    serveQuery(severalPlacesLane(),
               [environment, ids] { return jsonArray(MatterQuery(environment).entitiesFor(ids)); });
    return QString();
}

QString IntentsService::FileNoteEntities(const QStringList &ids)
{
    Checker check;
    check.ids(ids);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    // Notes are looked up among the recent ones, so unlike matters they are served from the lane
    // of the application's own records.
    serveQuery(IntentWorkers::ownLane(),
               [environment, ids] { return fileNotesJson(FileNoteQuery(environment).entitiesFor(ids)); });
    return QString();
}

QString IntentsService::MatchingFileNotes(const QString &text)
{
    Checker check;
    // An empty text passes, and what it matches is up to the query; the same goes for
    // MatchingNoteTypes().
    check.text(QStringLiteral("text"), text, kMaxShortText);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveQuery(IntentWorkers::ownLane(),
               [environment, text] { return fileNotesJson(FileNoteQuery(environment).entitiesMatching(text)); });
    return QString();
}

QString IntentsService::NoteTypes()
{
    const IntentEnvironment environment = m_environment;
    serveQuery(IntentWorkers::ownLane(), [environment] { return jsonArray(NoteTypeQuery(environment).allEntities()); });
    return QString();
}

QString IntentsService::MatchingNoteTypes(const QString &text)
{
    Checker check;
    check.text(QStringLiteral("text"), text, kMaxShortText);
    if (check.problem)
        return refuse(*check.problem);
    const IntentEnvironment environment = m_environment;
    serveQuery(IntentWorkers::ownLane(),
               [environment, text] { return jsonArray(NoteTypeQuery(environment).entitiesMatching(text)); });
    return QString();
}

} // namespace quillane
