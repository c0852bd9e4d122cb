#pragma once

#include "app/intents/IntentEnvironment.h"
#include "app/intents/IntentOutcome.h"
#include "app/intents/IntentWorkers.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QThread>
#include <QVariantMap>

#include <functional>

namespace quillane {

// The intents and queries for scripts and launchers, on the running instance's bus name at
// "/com/quillane/Intents", interface "com.quillane.Intents1". Each intent method answers
// (s value, s dialog): the value as JSON ("null" when none) and the sentence for the user. A
// failure is the error "com.quillane.Intents1.Error.<Case>" whose message is the text the user
// reads; a missing value is "com.quillane.Intents1.Error.NeedsValue" whose message is JSON:
// {"parameter", "question", "options": [matter, ...]}. Queries answer one JSON text.
//
// Any program of the user can call, so every argument is checked as outside input: matter and
// note ids go through their queries first (a matter must lie in the matters folder or be a
// recent one; a note must be a recent note), paths must be absolute without "..", texts are at
// most 1 MiB, paths, ids, searches and the other short values at most 4 KiB. Once on a bus, calls
// arrive on a thread of the service's own, where they are read and checked: an oversized or bad
// argument is refused there and never costs the main thread anything. Work runs on workers and each
// reply is sent when it is done, so the main thread never waits for a save. The workers run in
// lanes by the file system a call looks into (the one its path leads to, links on the local disk
// followed): calls held by a share that stopped answering hold their lane and no other, and one that
// finds its lane full is answered "Busy".
class IntentsService : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.quillane.Intents1")
public:
    static constexpr const char *kObjectPath = "/com/quillane/Intents";
    static constexpr const char *kInterface = "com.quillane.Intents1";
    static constexpr qsizetype kMaxTextBytes = 1024 * 1024;
    static constexpr qsizetype kMaxShortText = 4096;
    static constexpr int kMaxIds = 256;

    // Without a parent: the service moves to a thread of its own when it is offered on a bus.
    explicit IntentsService(IntentEnvironment environment);
    // How long the service waits, as it goes, for the calls in progress.
    static constexpr int kEndingGraceMs = 500;

    // Waits for the calls in progress, serving their hops to the main thread meanwhile, for at most
    // kEndingGraceMs: a call held by a share that doesn't answer would otherwise never let it go.
    ~IntentsService() override;

    // Offers the object on the connection (whose name the caller owns). False when the path is taken.
    bool registerOn(QDBusConnection bus);

    // "com.quillane.Intents1.Error." + the case.
    static QString errorName(const QString &caseName);

public slots:
    // parameters: matter (s, a folder path), noteType (s, a note type id), text, description,
    // duration (s), openPanel (b, default true), activationToken (s).
    Q_SCRIPTABLE QString CreateFileNote(const QVariantMap &parameters, QString &dialog);
    Q_SCRIPTABLE QString AppendToFileNote(const QString &note, const QString &text, QString &dialog);
    Q_SCRIPTABLE QString OpenFileNote(const QString &note, QString &dialog);
    Q_SCRIPTABLE QString RevealFileNote(const QString &note, QString &dialog);
    Q_SCRIPTABLE QString GetRecentFileNotes(QString &dialog);
    Q_SCRIPTABLE QString SearchMatters(const QString &query, QString &dialog);
    Q_SCRIPTABLE QString OpenMatter(const QString &matter, const QString &activationToken, QString &dialog);
    Q_SCRIPTABLE QString OpenSettings(const QString &activationToken, QString &dialog);
    // parameters: name (s), content (s), folder (s, a matter folder path), attachments (as).
    Q_SCRIPTABLE QString NotesCreateNote(const QVariantMap &parameters, QString &dialog);
    Q_SCRIPTABLE QString NotesAppendText(const QString &note, const QString &content, QString &dialog);

    Q_SCRIPTABLE QString SuggestedMatters();
    Q_SCRIPTABLE QString MatterEntities(const QStringList &ids);
    Q_SCRIPTABLE QString FileNoteEntities(const QStringList &ids);
    Q_SCRIPTABLE QString MatchingFileNotes(const QString &text);
    Q_SCRIPTABLE QString NoteTypes();
    Q_SCRIPTABLE QString MatchingNoteTypes(const QString &text);

private:
    // Runs the work on a worker of `lane` (IntentWorkers) and sends what it makes as the reply to the
    // current call.
    void serve(const QString &lane, std::function<QDBusMessage(const QDBusMessage &request)> work);
    void serveIntent(const QString &lane, std::function<IntentOutcome()> perform);
    void serveQuery(const QString &lane, std::function<QJsonValue()> query);
    // Answers the current call with InvalidArgs; the return value is what the slot returns.
    QString refuse(const QString &message);

    IntentEnvironment m_environment;
    // Where the calls arrive once the service is on a bus.
    QThread m_door;
    // Calls that outlast the service are left behind on their threads.
    IntentWorkers m_workers;
    QDBusConnection m_bus;
};

} // namespace quillane
