/*
 * Makes an empty file under the first free "Untitled" name in a folder. The folder is checked
 * first; then names are tried from the counter 0 up, each looked at and then written, until one
 * write succeeds. Failures come back as values carrying the folder's last path component, which
 * `description` later turns into translated text.
 */
#include "app/requests/NewFileCreator.h"

#include "app/requests/FolderURL.h"
#include "platform/core/VisibleText.h"

#include <cerrno>

namespace quillane {

namespace {

QString lastPathComponent(const QString &standardizedPath)
{
    // The root ends in its only slash, so the cut below would leave an empty name. Elsewhere
    // "/srv/matters" has its last slash at 4 and gives "matters" from 5 on.
    if (standardizedPath == QLatin1String("/"))
        return standardizedPath;
    return standardizedPath.mid(standardizedPath.lastIndexOf(QLatin1Char('/')) + 1);
}

} // namespace

QString NewFileCreator::CreationError::description() const
{
    switch (kind) {
    case Kind::folderMissing:
        return tr("Couldn't create the file: %1 no longer exists.", "New file error; %1 is the folder's name")
            .arg(VisibleText::of(folderName));
    case Kind::writeFailed:
        // Both values go in with one `arg` call, so a "%2" inside the folder's name isn't taken
        // for the place of the reason.
        return tr("Couldn't create a file in %1. %2", "New file error; the folder's name, then the system's reason")
            .arg(VisibleText::of(folderName), reason);
    }
    return {};
}

QString NewFileCreator::fileName(NewFileType kind, int counter)
{
    const QString extension = kind.storedValue();
    if (counter == 0)
        return QStringLiteral("Untitled.") + extension;
    return QStringLiteral("Untitled %1.%2").arg(counter).arg(extension);
}

QByteArray NewFileCreator::contents(NewFileType kind)
{
    if (kind == NewFileType::richTextFile)
        return QByteArrayLiteral("{\\rtf1\\ansi\\deff0 }");
    return {};
}

Result<QUrl, NewFileCreator::CreationError> NewFileCreator::create(NewFileType kind, const QUrl &folder, FileSystem &fs)
{
    const QString folderPath = FolderURL::standardizedPath(folder);
    const QString folderName = lastPathComponent(folderPath);
    const FileInfo folderInfo = folderPath.isEmpty() ? FileInfo{} : fs.stat(folderPath, true);
    if (!folderInfo.exists || !folderInfo.isDirectory)
        return CreationError::folderMissing(folderName);

    const QByteArray data = contents(kind);
    // The root already ends in a slash; adding another would give "//Untitled.md".
    const QString prefix = folderPath == QLatin1String("/") ? folderPath : folderPath + QLatin1Char('/');
    for (int counter = 0; counter < maxNamesTried; ++counter) {
        const QString candidate = prefix + fileName(kind, counter);
        // Anything at the name counts as taken, a dangling link included.
        if (fs.stat(candidate, false).exists)
            continue;
        const Result<void, FileError> written = fs.writeFile(candidate, data);
        if (written)
            return QUrl::fromLocalFile(candidate);
        // Another program took the name between the look and the write: try the next one.
        if (written.error().domain == FileError::Domain::Posix && written.error().code == EEXIST)
            continue;
        // Only a taken name is worth another try: a different error ends the search at once.
        return CreationError::writeFailed(folderName, written.error().description);
    }
    // Reached when all the names are taken, the last with the counter 9999; the system's text for
    // EEXIST serves as the reason.
    return CreationError::writeFailed(folderName, FileError::posix(EEXIST).description);
}

} // namespace quillane
