/*
 * Turns notes into prompts for a language model, chooses between the model on this computer and a
 * remote one, and hands cleaned or checked answers back. Each operation builds its prompt once and
 * gives send() a function that can issue the request on either route, so a failed remote request
 * can be repeated here with the same words. The statuses are shared state: refreshAvailability()
 * publishes them and currentRoute() reads them, so send() refreshes before it picks a route. A
 * fallback sets m_privateCloudFailed, which nothing in the class resets, so later requests stay
 * off the remote route.
 */
#include "app/assistant/NoteAssistant.h"

#include "app/assistant/FirstResult.h"
#include "app/assistant/ModelServerPart.h"
#include "app/assistant/RawMetadataSuggestion.h"
#include "app/settings/AppSettings.h"

#include "Vellumcraft/TextUtils.h"

#include <QLoggingCategory>
#include <QMetaObject>

namespace quillane {

Q_LOGGING_CATEGORY(lcNoteAssistant, "com.quillane.NoteAssistant")

namespace {

// Stands on its own line before and after the user's text in each prompt, so the model can tell
// the text from the labels around it.
const QString kFence = QStringLiteral("\"\"\"");

// Puts the preamble shared by all four operations in front of the task's own rules. Nothing is
// inserted between the two, which is why each task text starts with a newline.
QString instructions(const char *task)
{
    return QStringLiteral(
               "You help a professional (for example a lawyer) keep file notes: the formal written record of a "
               "call, meeting or piece of work that is kept on a client's file. Only use information in the "
               "note; never invent facts, names, or dates.")
           + QString::fromUtf8(task);
}

// Failures that say nothing about the remote route itself, so trying again here would only repeat them.
bool isRetryable(AssistantRoute route, const NoteAssistantError &error)
{
    // Only the remote route has another to fall back on; a failure on this computer is final.
    if (route != AssistantRoute::privateCloud)
        return false;
    switch (error.kind()) {
    case NoteAssistantError::unavailable:
    case NoteAssistantError::failed:
    case NoteAssistantError::rateLimited:
    case NoteAssistantError::network:
    case NoteAssistantError::quotaReached:
    case NoteAssistantError::timedOut:
        return true;
    // The remaining kinds concern the text or the answer (too long, declined, unsupported
    // language, empty), so they go to the caller without a second request.
    default:
        return false;
    }
}

// True when the text has more than `limit` characters; stops counting once it knows.
bool exceedsCharacters(const QString &text, int limit)
{
    // A character here is a grapheme, which takes at least one UTF-16 unit, so a string of no more
    // than `limit` units can't be over and needs no segmentation.
    if (text.size() <= limit)
        return false;
    // The prefix is shorter than the text only when something follows the first `limit` graphemes.
    // With a limit of 80, 81 plain letters are over, while 80 letters that each carry a combining
    // accent (160 units) are not.
    return text::graphemePrefix(text, limit).size() < text.size();
}

bool isLineBreak(QChar c)
{
    return text::isWhitespaceOrNewline(c.unicode()) && !text::isBlankOrTab(c.unicode());
}

// Marks that a model may wrap around its answer. They are dropped only at the ends, so an
// apostrophe inside the line stays: **"Call with client"** becomes Call with client.
bool isDescriptionTrim(QChar c)
{
    static const QString trimmed = QStringLiteral("\"'\u201C\u201D\u2018\u2019`*");
    return text::isBlankOrTab(c.unicode()) || trimmed.contains(c);
}

QString trimmedBy(const QString &s, const std::function<bool(QChar)> &drop)
{
    // The second loop stops at `start`, so a string made up wholly of dropped characters gives an
    // empty result, not a negative length.
    qsizetype start = 0;
    qsizetype end = s.size();
    while (start < end && drop(s.at(start)))
        ++start;
    while (end > start && drop(s.at(end - 1)))
        --end;
    return s.mid(start, end - start);
}

} // namespace

// The client and the timers are held by reference and must outlive the assistant. `policy` must be
// callable already, because the first refresh asks it. That refresh runs before anyone can connect
// to the new object, so its signals reach no one and the owner reads the first state through the
// getters.
NoteAssistant::NoteAssistant(LanguageModelClient &client, PolicyFunction policy, TimerFactory &timers, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_policy(std::move(policy))
    , m_timers(timers)
    , m_availability(AssistantAvailability::checking())
    , m_onDeviceStatus(AssistantAvailability::checking())
{
    connect(&m_client, &LanguageModelClient::availabilityMayHaveChanged, this, &NoteAssistant::refreshAvailability);
    refreshAvailability();
}

NoteAssistant &NoteAssistant::shared()
{
    // Never destroyed: network objects must not outlive the application object in static teardown.
    static NoteAssistant *assistant = [] {
        // The settings are read inside the function, so a changed server or model is picked up
        // without making a new client. release() is needed because the assistant keeps only a
        // reference: the temporary pointer would otherwise delete the client at the end of this
        // statement.
        LanguageModelClient *client = ModelServerPart::makeClient([] {
                                          const AppSettings &settings = AppSettings::shared();
                                          return ModelServerConfiguration{settings.aiServerURL(), settings.aiModel(),
                                                                          settings.aiRemoteServerURL()};
                                      }).release();
        return new NoteAssistant(*client, [] { return AppSettings::shared().aiComputePolicy(); });
    }();
    return *assistant;
}

// Asks the client for both statuses, publishes them, then derives the combined one. Slots
// connected directly to the two status signals run before the combined value is updated, so
// availability() still gives them the previous one.
void NoteAssistant::refreshAvailability()
{
    m_onDeviceStatus = m_client.onDeviceAvailability();
    emit onDeviceStatusChanged();

    // An empty status stays empty. One the client does give is replaced after a fallback, whatever
    // it says, which keeps currentRoute() off the remote server.
    auto remote = m_client.privateCloudAvailability();
    if (remote && m_privateCloudFailed)
        remote = AssistantAvailability::unavailableBecause(
            tr("The remote model server isn't available to Quillane", "Assistant availability"));
    m_privateCloudStatus = remote;
    emit privateCloudStatusChanged();

    // The on-device status is the base, and an available remote server overrides it only where the
    // policy allows remote requests. With just the remote server available, preferOnDevice gives
    // available, while onDeviceOnly keeps the reason this computer can't serve.
    AssistantAvailability combined = m_onDeviceStatus;
    if (m_policy() != AIComputePolicy::onDeviceOnly && m_privateCloudStatus && m_privateCloudStatus->isAvailable())
        combined = AssistantAvailability::available;
    if (!(combined == m_availability)) {
        m_availability = combined;
        emit availabilityChanged();
    }
}

void NoteAssistant::checkAvailabilityAgain()
{
    // Forgetting comes first, or the refresh could read the old answers again.
    // m_privateCloudFailed is left as it is, so asking again doesn't reopen the remote route after
    // a fallback.
    m_client.forgetAvailability();
    refreshAvailability();
}

std::optional<AssistantRoute> NoteAssistant::currentRoute() const
{
    const bool here = m_onDeviceStatus.isAvailable();
    const bool remote = m_privateCloudStatus && m_privateCloudStatus->isAvailable();
    // The policy only decides when the remote server goes first; each case that breaks falls
    // through to the on-device check. With only this computer available, preferPrivateCloud still
    // gives onDevice; with only the remote server available, onDeviceOnly gives no route.
    switch (m_policy()) {
    case AIComputePolicy::onDeviceOnly:
        break;
    case AIComputePolicy::preferOnDevice:
        if (!here && remote)
            return AssistantRoute::privateCloud;
        break;
    case AIComputePolicy::preferPrivateCloud:
        if (remote)
            return AssistantRoute::privateCloud;
        break;
    }
    if (here)
        return AssistantRoute::onDevice;
    return std::nullopt;
}

bool NoteAssistant::fallBackToOnDevice()
{
    qCInfo(lcNoteAssistant) << "Remote model server request failed; staying on this computer for this launch";
    // Set before the refresh, which reads it to publish the remote server as unavailable. It stays
    // set even when no retry follows.
    m_privateCloudFailed = true;
    refreshAvailability();
    // The policy is asked again because it may have changed while the request was out; the
    // on-device status is the one just refreshed.
    return m_policy() != AIComputePolicy::onDeviceOnly && m_onDeviceStatus.isAvailable();
}

// Wraps a completion so that it is dropped once its receiver is destroyed. `hadReceiver` tells a
// receiver that has gone from one that was never given: with the QPointer alone, a call with a
// null receiver, as quickDescription() makes to describe(), would never be answered.
template <typename T>
NoteAssistant::Completion<T> NoteAssistant::guarded(QObject *receiver, Completion<T> completion)
{
    const bool hadReceiver = receiver != nullptr;
    QPointer<QObject> guard(receiver);
    return [hadReceiver, guard, completion = std::move(completion)](Result<T, NoteAssistantError> answer) {
        if (hadReceiver && !guard)
            return;
        completion(std::move(answer));
    };
}

// Reports a failure found before any request was made. Queuing it lets the operation return its
// task before the completion runs. The assistant is the context object, so if it is destroyed
// first, Qt discards the call.
template <typename T>
void NoteAssistant::failLater(Completion<T> completion, const NoteAssistantError &error)
{
    QMetaObject::invokeMethod(
        this, [completion = std::move(completion), error] { completion(error); }, Qt::QueuedConnection);
}

// Runs one operation on the current route, with at most one repeat on this computer after a remote
// failure that isRetryable() accepts. `finish` gets a single answer: the missing route, the first
// result, or the result of the repeat.
template <typename T>
void NoteAssistant::send(const std::shared_ptr<AssistantTask> &task, Sender<T> sender, Completion<T> finish)
{
    refreshAvailability();
    const std::optional<AssistantRoute> route = currentRoute();
    if (!route) {
        // Without a route the combined status is the on-device one, so the error carries the
        // reason this computer can't serve, fresh from the refresh above.
        failLater(std::move(finish), NoteAssistantError::unavailableBecause(m_availability));
        return;
    }
    // The answer may come after the assistant is destroyed; then there is no retry, and `finish`
    // still gets the error.
    QPointer<NoteAssistant> self(this);
    // The answer holds the task until it comes, and the task lets go of the finished request, so
    // neither outlives the operation.
    auto onAnswer = [self, task, sender, finish, route = *route](Result<T, NoteAssistantError> answer) {
        task->setRequest(nullptr);
        // A request ended by its own caller says nothing about the route; it is neither retried
        // nor counted against the remote server.
        if (!answer.ok() && !task->isCancelled() && self && isRetryable(route, answer.error())
            && self->fallBackToOnDevice()) {
            // fallBackToOnDevice() is the last test above because it marks the remote server as
            // failed, which a cancelled request or a declined text must not do. The repeat answers
            // straight to `finish`, not to onAnswer, so it can't start another. The caller's task
            // takes the new request in place of the old.
            task->setRequest(sender(AssistantRoute::onDevice, finish));
            return;
        }
        finish(std::move(answer));
    };
    task->setRequest(sender(*route, std::move(onAnswer)));
}

std::shared_ptr<AssistantTask> NoteAssistant::suggestMetadata(const QString &noteText, const QList<NoteType> &noteTypes,
                                                              const std::optional<MatterContext> &context,
                                                              QObject *receiver,
                                                              Completion<MetadataSuggestion> completion)
{
    auto task = std::make_shared<AssistantTask>();
    auto finish = guarded<MetadataSuggestion>(receiver, std::move(completion));
    const QString trimmed = text::trimmedWhitespaceAndNewlines(noteText);
    if (trimmed.isEmpty()) {
        failLater(std::move(finish), NoteAssistantError::nothingToWorkWith);
        return task;
    }
    // Trimming comes first, so surrounding blank lines don't use up the limit. A note that is too
    // long is cut here, where expand() would refuse it.
    const QString prompt = suggestPrompt(truncateForPrompt(trimmed, inputLimit), noteTypes, context);
    // Captured as a plain pointer, so the sender depends on the client and not on the assistant.
    LanguageModelClient *client = &m_client;
    Sender<RawMetadataSuggestion> sender = [client, prompt](AssistantRoute route,
                                                            Completion<RawMetadataSuggestion> done) {
        return client->generateMetadata(suggestInstructions(), prompt, route, std::move(done));
    };
    send<RawMetadataSuggestion>(task, sender, [finish, noteTypes](MetadataAnswer answer) {
        if (!answer.ok()) {
            finish(answer.error());
            return;
        }
        // Checked against the same note types the prompt offered, since a model can answer with a
        // name that isn't among them.
        MetadataSuggestion suggestion = answer.value().validated(noteTypes);
        // Either a description or a note type is enough. With neither, the answer counts as empty,
        // whatever else the model filled in.
        if (suggestion.description.isEmpty() && !suggestion.noteTypeID) {
            finish(NoteAssistantError(NoteAssistantError::emptyResult));
            return;
        }
        finish(std::move(suggestion));
    });
    return task;
}

// Sends the text as it comes, neither trimmed nor cut. The answer goes straight to the caller, so
// one made up only of blanks arrives as a success.
std::shared_ptr<AssistantTask> NoteAssistant::tidy(const QString &text, QObject *receiver,
                                                   Completion<QString> completion)
{
    auto task = std::make_shared<AssistantTask>();
    const QString prompt = tidyPrompt(text);
    LanguageModelClient *client = &m_client;
    send<QString>(
        task,
        [client, prompt](AssistantRoute route, Completion<QString> done) {
            return client->generateText(tidyInstructions(), prompt, route,
                                        ModelGuardrails::permissiveContentTransformations, std::move(done));
        },
        guarded<QString>(receiver, std::move(completion)));
    return task;
}

std::shared_ptr<AssistantTask> NoteAssistant::expand(const QString &points, const QString &noteTypeName,
                                                     const std::optional<MatterContext> &context, QObject *receiver,
                                                     Completion<QString> completion)
{
    auto task = std::make_shared<AssistantTask>();
    auto finish = guarded<QString>(receiver, std::move(completion));
    // Points over the limit are refused, not cut, because the instructions ask for every point to
    // be covered. After trimming, 6,000 characters pass and 6,001 fail.
    const auto checked = checkLength(points, inputLimit);
    if (!checked.ok()) {
        failLater(std::move(finish), checked.error());
        return task;
    }
    const QString prompt = pointsPrompt(checked.value(), noteTypeName, context);
    LanguageModelClient *client = &m_client;
    send<QString>(
        task,
        [client, prompt](AssistantRoute route, Completion<QString> done) {
            return client->generateText(expandInstructions(), prompt, route,
                                        ModelGuardrails::permissiveContentTransformations, std::move(done));
        },
        [finish](TextAnswer answer) {
            // This runs once send() has settled the route, so a blank answer becomes emptyResult
            // without a second request.
            if (!answer.ok())
                finish(answer.error());
            else
                finish(requireText(answer.value()));
        });
    return task;
}

// An overlong note is cut by describePrompt(). An empty one isn't caught here; quickDescription()
// tests for it before calling.
std::shared_ptr<AssistantTask> NoteAssistant::describe(const QString &noteText, QObject *receiver,
                                                       Completion<QString> completion)
{
    auto task = std::make_shared<AssistantTask>();
    const QString prompt = describePrompt(noteText);
    LanguageModelClient *client = &m_client;
    send<QString>(
        task,
        [client, prompt](AssistantRoute route, Completion<QString> done) {
            return client->generateText(describeInstructions(), prompt, route,
                                        ModelGuardrails::permissiveContentTransformations, std::move(done));
        },
        guarded<QString>(receiver, std::move(completion)));
    return task;
}

void NoteAssistant::quickDescription(const QString &noteText, qint64 deadlineMs, QObject *receiver,
                                     std::function<void(std::optional<QString>)> completion)
{
    const bool hadReceiver = receiver != nullptr;
    QPointer<QObject> guard(receiver);
    // Kept behind std::function: inlined into the queued call below, the empty optional handed on
    // reads to GCC's optimiser as a QString that may be uninitialised (-Wmaybe-uninitialized in a
    // Release build).
    const std::function<void(std::optional<QString>)> finish =
        [hadReceiver, guard, completion = std::move(completion)](std::optional<QString> description) {
            if (hadReceiver && !guard)
                return;
            completion(std::move(description));
        };
    // Uses the status as last published, without a refresh. The empty answer is queued, so the
    // completion runs after this call has returned here too.
    if (!m_availability.isAvailable()) {
        QMetaObject::invokeMethod(
            this, [finish] { finish(std::nullopt); }, Qt::QueuedConnection);
        return;
    }
    QPointer<NoteAssistant> self(this);
    firstResult<QString>(
        m_timers, deadlineMs,
        [self, noteText](Completion<QString> done) -> std::shared_ptr<AssistantTask> {
            const QString trimmed = text::trimmedWhitespaceAndNewlines(noteText);
            if (!self || trimmed.isEmpty()) {
                auto task = std::make_shared<AssistantTask>();
                // Queued on the application object because the assistant may be the very thing
                // that has gone.
                QMetaObject::invokeMethod(
                    QCoreApplication::instance(),
                    [done] { done(NoteAssistantError(NoteAssistantError::nothingToWorkWith)); }, Qt::QueuedConnection);
                return task;
            }
            // No receiver is passed because `finish` already watches the caller's; this inner
            // answer has to reach `done` in any case.
            return self->describe(trimmed, nullptr, [done](TextAnswer answer) {
                if (!answer.ok()) {
                    done(answer.error());
                    return;
                }
                // Cleaning can leave nothing, for example from a placeholder. That becomes an
                // error here, and the caller sees it as no description.
                const QString cleaned = cleanDescription(answer.value());
                if (cleaned.isEmpty())
                    done(NoteAssistantError(NoteAssistantError::emptyResult));
                else
                    done(cleaned);
            });
        },
        finish);
}

// --- Pure rules -------------------------------------------------------------------------------------

Result<QString, NoteAssistantError> NoteAssistant::checkLength(const QString &text, int limit)
{
    // Both tests use the trimmed text, so surrounding blank lines don't count towards the limit.
    // Success carries that trimmed text, which the caller should use in place of its own.
    const QString trimmed = text::trimmedWhitespaceAndNewlines(text);
    if (trimmed.isEmpty())
        return NoteAssistantError(NoteAssistantError::nothingToWorkWith);
    if (exceedsCharacters(trimmed, limit))
        return NoteAssistantError::textTooLongOver(limit);
    return trimmed;
}

// Turns a blank answer into emptyResult and gives any other back trimmed, with no limit on its
// length.
Result<QString, NoteAssistantError> NoteAssistant::requireText(const QString &answer)
{
    const QString trimmed = text::trimmedWhitespaceAndNewlines(answer);
    if (trimmed.isEmpty())
        return NoteAssistantError(NoteAssistantError::emptyResult);
    return trimmed;
}

// Reduces an answer to one line of at most 80 characters; an empty result means it held nothing
// usable. The wrapping marks go before the full stop, so "Call with client." in quotes loses the
// quotes first and ends as Call with client.
QString NoteAssistant::cleanDescription(const QString &input)
{
    QString line;
    qsizetype start = 0;
    // Finds the first line that isn't blank. Stepping to end + 1 skips the break, and after the
    // last line it passes the size and ends the loop. A two-character line ending only adds an
    // empty line, which is skipped.
    while (start <= input.size()) {
        qsizetype end = start;
        while (end < input.size() && !isLineBreak(input.at(end)))
            ++end;
        line = text::trimmedBlanksAndTabs(input.mid(start, end - start));
        if (!line.isEmpty())
            break;
        start = end + 1;
    }

    QString s = trimmedBy(line, isDescriptionTrim);
    // A full stop set off by a blank ("… re lease .") goes with its blank: a description ends in
    // neither.
    while (!s.isEmpty() && (s.back() == QLatin1Char('.') || text::isBlankOrTab(s.back().unicode())))
        s.chop(1);
    // Tested after trimming, so quotes or a full stop around a placeholder don't hide it.
    if (RawMetadataSuggestion::isPlaceholder(s))
        return {};
    if (!exceedsCharacters(s, 80))
        return s;

    const QString first80 = text::graphemePrefix(s, 80);
    // Prefers to cut at the last blank, provided more than 40 characters remain. A last blank
    // after 70 characters gives those 70; one after 12, before a long unbroken word, would lose
    // too much, so all 80 are kept.
    const qsizetype blank = first80.lastIndexOf(QLatin1Char(' '));
    QString cut = first80;
    if (blank >= 0 && text::graphemeCount(first80.left(blank)) > 40)
        cut = trimmedBy(first80.left(blank),
                        [](QChar c) { return text::isBlankOrTab(c.unicode()) || QStringLiteral(",;:-").contains(c); });
    // The cut can fall just after the end of a sentence or before a blank, which the whole answer
    // hid: a description ends in neither.
    while (!cut.isEmpty() && (cut.back().isSpace() || cut.back() == QLatin1Char('.')))
        cut.chop(1);
    return cut;
}

// Shortens text for a prompt and marks the cut with a blank and an ellipsis. The mark is added on
// top, so the result can be two characters over `limit`.
QString NoteAssistant::truncateForPrompt(const QString &text, int limit)
{
    if (!exceedsCharacters(text, limit))
        return text;
    const QString head = text::graphemePrefix(text, limit);
    // Split into graphemes so that the index counts the same characters as `limit` and the cut
    // can't fall inside one.
    const QStringList characters = text::graphemes(head);
    for (qsizetype i = characters.size() - 1; i >= 0; --i) {
        if (!characters.at(i).isEmpty() && characters.at(i).at(0).isSpace()) {
            // Only the last blank is considered, and only in the final quarter. With a limit of
            // 6,000, a blank at index 5,990 is where the text ends; if the last one is at 4,500 or
            // earlier, all 6,000 characters stay.
            if (i > limit * 3 / 4)
                return characters.mid(0, i).join(QString()) + QStringLiteral(" \u2026");
            break;
        }
    }
    return head + QStringLiteral(" \u2026");
}

std::optional<QString> NoteAssistant::contextLine(const std::optional<MatterContext> &context)
{
    if (!context)
        return std::nullopt;
    // Only the values that are set appear, in this order: a number 123 and a type lease give
    // "File: matter 123, matter type lease." With none set there is no line at all, so the prompt
    // gets no bare label.
    QStringList parts;
    if (context->matterNumber)
        parts << QStringLiteral("matter ") + *context->matterNumber;
    if (context->clientName)
        parts << QStringLiteral("client ") + *context->clientName;
    if (context->matterType)
        parts << QStringLiteral("matter type ") + *context->matterType;
    if (parts.isEmpty())
        return std::nullopt;
    return QStringLiteral("File: ") + parts.join(QStringLiteral(", ")) + QLatin1Char('.');
}

// Expects text already cut to length, as suggestMetadata() passes it. The note types go in by
// their exact names because the model is told to answer with one of them.
QString NoteAssistant::suggestPrompt(const QString &cutNoteText, const QList<NoteType> &noteTypes,
                                     const std::optional<MatterContext> &context)
{
    QStringList lines;
    if (const auto line = contextLine(context))
        lines << *line;
    QStringList names;
    for (const NoteType &type : noteTypes)
        names << type.name();
    lines << QStringLiteral("Note types: ") + names.join(QStringLiteral("; ")) + QLatin1Char('.');
    lines << QStringLiteral("Note:") << kFence << cutNoteText << kFence;
    return lines.join(QLatin1Char('\n'));
}

QString NoteAssistant::tidyPrompt(const QString &text)
{
    return QStringList{QStringLiteral("Dictated text:"), kFence, text, kFence}.join(QLatin1Char('\n'));
}

// `points` should have passed checkLength(); nothing is trimmed or cut here.
QString NoteAssistant::pointsPrompt(const QString &points, const QString &noteTypeName,
                                    const std::optional<MatterContext> &context)
{
    QStringList lines;
    if (const auto line = contextLine(context))
        lines << *line;
    lines << QStringLiteral("Note type: ") + noteTypeName + QLatin1Char('.') << QStringLiteral("Points:") << kFence
          << points << kFence;
    return lines.join(QLatin1Char('\n'));
}

// Cuts the note itself, before the fences are added, so the closing one is kept.
QString NoteAssistant::describePrompt(const QString &noteText)
{
    return QStringList{QStringLiteral("Note:"), kFence, truncateForPrompt(noteText, inputLimit), kFence}.join(
        QLatin1Char('\n'));
}

const QString &NoteAssistant::suggestInstructions()
{
    // The "none", "unknown" and empty answers give the model a way out where the note is silent,
    // so it needn't invent a value.
    static const QString s = instructions(
        "\nFrom the note, suggest:\n"
        "- summary: a short description of the note in file-note style, at most 80 characters, no full stop, for "
        "example \"Telephone call with client re settlement date\" or \"Meeting with agent re contract amendments\". "
        "Use Australian English spelling.\n"
        "- noteType: the exact name of the best-fitting note type from the list given, or \"none\" if none clearly "
        "fits.\n"
        "- durationMinutes: only if the note states how long it took; otherwise leave it empty.\n"
        "- attendees: names of people present, only if the note names them.\n"
        "- counterparty: the other person on a telephone call, only if named.\n"
        "- callDirection: \"outgoing\" if the author made the call (for example \"Rang Jane\", \"Called the agent\", "
        "\"Phoned client\"), \"incoming\" if the other person called the author (for example \"Jane rang\", \"Call "
        "from the agent\"), otherwise \"unknown\".");
    return s;
}

const QString &NoteAssistant::tidyInstructions()
{
    // Asks for the rewritten text only, because tidy() passes the reply on unfiltered.
    static const QString s = instructions(
        "\nRewrite dictated text as clean file-note prose: correct punctuation and sentence case, Australian English "
        "spelling, remove filler words and false starts. Keep every fact, name, number and date exactly as given and "
        "add nothing. Keep Markdown bullet points and numbered lists if present. Reply with the rewritten text only.");
    return s;
}

const QString &NoteAssistant::expandInstructions()
{
    // expand() only trims the reply, so this wording alone keeps out greetings and headings.
    static const QString s = instructions(
        "\nExpand the author's terse points into a clear, professional file note in the first person, past tense, "
        "Australian English spelling. Cover every point, in order, and add nothing that is not in the points: no "
        "greetings, sign-offs, headings or placeholders. Keep numbers, names and dates exactly as given. Reply with "
        "the note text only; Markdown bullets are fine where the points are a list.");
    return s;
}

const QString &NoteAssistant::describeInstructions()
{
    // The 80 characters and the missing full stop match what cleanDescription() enforces when the
    // model doesn't comply.
    static const QString s = instructions(
        "\nWrite a short description of the note for its file name, in file-note style, at most 80 characters, no "
        "full stop, for example \"Telephone call with client re settlement date\". Use Australian English spelling. "
        "Reply with the description only.");
    return s;
}

} // namespace quillane
