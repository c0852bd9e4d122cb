#pragma once

#include <QCoreApplication>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace quillane {

// Opens a note chosen among the desktop's search results. The identifier comes from outside the
// application (any program on the session bus can send one), so only a note the index holds, and
// only a regular PDF or Markdown file, is ever opened.
class NoteSearchContinuation
{
    Q_DECLARE_TR_FUNCTIONS(NoteSearchContinuation)

public:
    struct Environment
    {
        std::function<bool(const QString &path)> isIndexedNote;
        std::function<bool(const QUrl &file)> openFile;
        std::function<void(const QUrl &file)> revealFile;
        std::function<void(const QUrl &folder)> revealFolder;
        std::function<void(const QString &message)> showFailureToast;
    };

    NoteSearchContinuation() = delete;

    // Whether the result was handled. A note whose file is gone reveals the folder it was saved in
    // with a toast, or says it can't be found.
    static bool continueSearchResult(const QString &identifier, const Environment &environment);

    // The same without waiting for the index, which may be busy for a while: `isIndexedNoteLater`
    // answers on any thread, and the rest continues on `context`'s thread while `context` lives
    // and no later result has been chosen (the environment's own `isIndexedNote` is not asked).
    // Main thread only.
    static void continueSearchResultLater(
        const QString &identifier, Environment environment,
        const std::function<void(const QString &path, std::function<void(bool)> done)> &isIndexedNoteLater,
        QObject *context);

private:
    // What is known of a result's file, looked at where a share that stops answering holds no one up.
    struct FileLook
    {
        bool exists = false;
        bool isRegularFile = false;
        bool folderExists = false;
        // False when no thread could be had to look: nothing is known of the file.
        bool answered = true;
    };
    static std::optional<QString> admittedPath(const QString &identifier, const Environment &environment);
    static FileLook lookAt(const QString &path);
    static bool continueWith(const QString &path, const FileLook &look, const Environment &environment);
};

} // namespace quillane
