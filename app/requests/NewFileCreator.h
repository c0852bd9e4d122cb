#pragma once

#include "Vellumcraft/NewFileType.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QString>
#include <QUrl>

namespace quillane {

// Makes the empty text, Markdown and RTF files the file-manager helper asks for: "Untitled.md", else
// "Untitled 1.md", "Untitled 2.md" and so on, never replacing anything that is there.
class NewFileCreator
{
    Q_DECLARE_TR_FUNCTIONS(NewFileCreator)

public:
    NewFileCreator() = delete;

    // Why no file was made; the description names the folder and the reason.
    struct CreationError
    {
        enum class Kind { folderMissing, writeFailed };
        Kind kind = Kind::writeFailed;
        QString folderName; // the folder's last path component
        QString reason;     // writeFailed: the system's description of the failure

        static CreationError folderMissing(const QString &folderName) { return {Kind::folderMissing, folderName, {}}; }
        static CreationError writeFailed(const QString &folderName, const QString &reason)
        {
            return {Kind::writeFailed, folderName, reason};
        }

        QString description() const;
        bool operator==(const CreationError &) const = default;
    };

    // How many names are tried before giving up: a folder that already holds this many untitled
    // files of a kind is more likely a fault than a wish for one more.
    static constexpr int maxNamesTried = 10000;

    // Creates the file in `folder` and gives its URL.
    static Result<QUrl, CreationError> create(NewFileType kind, const QUrl &folder,
                                              FileSystem &fs = FileSystem::real());

    // "Untitled.txt" and "Untitled 3.txt" for the counter 0 and 3.
    static QString fileName(NewFileType kind, int counter);
    // Empty, except for RTF, which needs a minimal document to open as one.
    static QByteArray contents(NewFileType kind);
};

} // namespace quillane
