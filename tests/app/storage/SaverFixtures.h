#pragma once

#include "app/storage/FileNoteManager.h"
#include "app/storage/NoteSaveRoles.h"
#include "app/storage/RecentNote.h"
#include "tests/support/TestSupport.h"
#include "tests/support/fakes/FakeFileSystem.h"

#include <QList>
#include <QMap>
#include <QMutex>
#include <QString>

#include <gtest/gtest.h>

namespace quillane {

// The steps of a save that the saver keeps to itself, for tests that need one alone.
struct FileNoteManagerProbe
{
    // The core of the save, given its outputs (both may be missing, which `save` never allows).
    static SaveResult writeNote(FileNoteManager &manager, const std::optional<QByteArray> &pdfData,
                                const std::optional<QString> &markdownText, const FileNote &note,
                                const QString &folderPath, OutputFormat outputFormat,
                                const std::optional<ExistingNoteReplacement> &existingNote, bool indexInSpotlight)
    {
        std::optional<FileNoteManager::AmendedNote> amended;
        if (existingNote)
            amended = FileNoteManager::AmendedNote{standardizedPath(existingNote->primaryFileURL),
                                                   existingNote->outputFormat, existingNote->expectedFiles};
        return manager.writeNote(pdfData, markdownText, note, folderPath, outputFormat, amended, indexInSpotlight);
    }

    // Places the Markdown file of a pair before its PDF.
    static void placeMarkdownFirst(FileNoteManager &manager) { manager.m_markdownFirst = true; }
};

} // namespace quillane

namespace saverfixtures {

using namespace quillane;

// Stand-ins for the three services around a save, recording what they were given.
struct RecordingRoles : BookmarkStoring, RecentNotesRecording, NoteSpotlightIndexing
{
    struct Indexed
    {
        QUrl fileURL;
        QString noteTypeName;
        std::optional<QString> matterNumber, clientName;
        QString fallbackTitle;
        std::optional<QString> noteDescription;
        QString bodyText;
        std::optional<QString> authorName, firmName;
        QDateTime createdAt;
    };

    std::optional<QUrl> accessToGive;
    QList<QUrl> started, stopped;
    QList<RecentNote> recorded;
    QList<PendingSave> pending;
    QList<Indexed> indexed;
    QMutex mutex;

    std::optional<QUrl> startAccessing(const QUrl &location, const QString &) override
    {
        QMutexLocker l(&mutex);
        started.append(location);
        return accessToGive;
    }
    void stopAccessing(const QUrl &location) override
    {
        QMutexLocker l(&mutex);
        stopped.append(location);
    }
    void record(const RecentNote &note) override
    {
        QMutexLocker l(&mutex);
        recorded.append(note);
    }
    void recordPending(const PendingSave &save) override
    {
        QMutexLocker l(&mutex);
        pending.append(save);
    }
    void index(const QUrl &fileURL, const QString &noteTypeName, const std::optional<QString> &matterNumber,
               const std::optional<QString> &clientName, const QString &fallbackTitle,
               const std::optional<QString> &noteDescription, const QString &bodyText,
               const std::optional<QString> &authorName, const std::optional<QString> &firmName,
               const QDateTime &createdAt) override
    {
        QMutexLocker l(&mutex);
        indexed.append({fileURL, noteTypeName, matterNumber, clientName, fallbackTitle, noteDescription, bodyText,
                        authorName, firmName, createdAt});
    }
};

DocumentSettingsSnapshot documentSettings();

// A note for 8 January 2026 in `folder`, matter "013456 - SMITH John - Estate of".
FileNote makeNote(const QString &folder, const QString &description = QStringLiteral("Call with agent"),
                  const QString &body = QStringLiteral("Spoke to the agent."),
                  const NoteType &type = NoteType::telephoneAttendance());

// A PDF writer that needs no fonts: a small, valid PDF carrying the body text in its content.
SavePdfWriter fakePdfWriter();
// The writer that fails as the real one would.
SavePdfWriter failingPdfWriter(std::optional<QString> reason);

// A manager over the given roles and file system, with the fake PDF writer.
FileNoteManager makeManager(RecordingRoles &roles, FileSystem &fs = FileSystem::real());

// A matter folder to save into, the services around the save, and a file system that can be
// told to fail.
class SaveFolderTest : public ::testing::Test
{
protected:
    testsupport::TempDir tmp;
    QString folder = tmp.mkdir(QStringLiteral("013456 - SMITH John - Estate of"));
    RecordingRoles roles;
    FakeFileSystem fs;
};

// Every visible file of a folder (not hidden ones) with its contents.
QMap<QString, QByteArray> folderContents(const QString &folder);
// The names of the folder's hidden entries.
QStringList hiddenEntries(const QString &folder);

QByteArray readFile(const QString &path);

} // namespace saverfixtures
