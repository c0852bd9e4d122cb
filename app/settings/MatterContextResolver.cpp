/*
 * Finds the matter folder for a starting place, picks the folder a note is saved in and reads the
 * matter's details from the folder name. resolve() reduces a URL to an existing folder and hands
 * it to makeContext(), which runs findMatterFolder() first, since both saveFolder() and the name
 * parser work on its result. Paths are handled as text split at slashes, and the disk is consulted
 * only for existence, directory listings and link targets. When no folder qualifies as a matter,
 * the starting folder takes that role, and when no subfolder qualifies, the matter folder itself
 * receives the note.
 */
#include "app/settings/MatterContextResolver.h"

#include "app/settings/AppSettings.h"
#include "app/settings/MatterMetadataParser.h"

#include "Vellumcraft/TextUtils.h"
#include "platform/core/Logging.h"
#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QMetaObject>
#include <QSet>

#include <memory>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcResolver, "com.quillane.MatterContextResolver")

// Top folders of a volume, where no matter folder lives. The walk stops below them so that it
// never reads a user's or a mount's folder as a matter.
const QSet<QString> &systemFolderNames()
{
    // Entries must be lower case, because the walk lowers a parent's name before looking it up
    // here.
    static const QSet<QString> names{
        QStringLiteral("users"),  QStringLiteral("volumes"), QStringLiteral("applications"), QStringLiteral("library"),
        QStringLiteral("system"), QStringLiteral("private"), QStringLiteral("var"),          QStringLiteral("usr"),
        QStringLiteral("bin"),    QStringLiteral("etc"),     QStringLiteral("home"),         QStringLiteral("media"),
        QStringLiteral("mnt"),    QStringLiteral("run"),
    };
    return names;
}

// The root keeps its slash as its name. A path without a slash comes back whole, since
// lastIndexOf() gives -1 and the cut then starts at 0.
QString folderName(const QString &path)
{
    if (path == QLatin1String("/"))
        return path;
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// "/Clients/013456" gives "/Clients", and "/Clients" gives "/". The root is its own parent, which
// the upward walk uses as a stop sign; a path without a slash has an empty parent.
QString parentFolder(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    if (slash < 0)
        return QString();
    if (slash == 0)
        return QStringLiteral("/");
    return path.left(slash);
}

QString appendComponent(const QString &folder, const QString &name)
{
    return folder.endsWith(QLatin1Char('/')) ? folder + name : folder + QLatin1Char('/') + name;
}

// Case folding alone would keep an accented letter stored as one code point apart from the same
// letter stored as base plus accent; the normal form makes them equal.
QString foldedName(const QString &name)
{
    return text::nfc(text::caseFolded(name));
}

// Also true for a link that leads to a directory, which is why callers in saveFolder() ask
// liesInside() as well.
bool isDirectory(const QString &path)
{
    return QFileInfo(path).isDir();
}

// Whether a folder found below the matter folder really lies inside it. A link named like the
// subfolder may lead into another client's matter, and notes filed there would be misfiled.
bool liesInside(const QString &folder, const QString &matterFolder)
{
    // canonicalFilePath() resolves links and is empty for an item that does not exist, so a folder
    // that vanished meanwhile counts as not inside.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    const QString canonicalMatter = QFileInfo(matterFolder).canonicalFilePath();
    if (canonical.isEmpty() || canonicalMatter.isEmpty())
        return false;
    // The closing slash keeps siblings apart: without it "/c/0134567" would pass as lying inside
    // "/c/013456". It also rules out a link that leads back to the matter folder itself.
    const QString prefix = canonicalMatter.endsWith(QLatin1Char('/')) ? canonicalMatter
                                                                      : canonicalMatter + QLatin1Char('/');
    if (canonical.startsWith(prefix))
        return true;
    qCWarning(lcResolver, "Not saving in %s: it leads out of the matter folder to %s",
              qUtf8Printable(logging::privatePath(folder)), qUtf8Printable(logging::privatePath(canonical)));
    return false;
}

QString cleanedAbsolute(const QString &path)
{
    if (path.isEmpty())
        return path;
    // Cleaning drops trailing slashes and resolves ".." as text, without following links. A slash
    // left at the end would make folderName() return an empty name.
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

} // namespace

MatterContextResolver::Configuration::Configuration(const AppSettings &settings)
    : correspondenceFolderName(settings.correspondenceFolderName())
    , subfolderNames(settings.subfolderNames())
    , folderDetectionMethod(settings.folderDetectionMethod())
    , subfolderMode(settings.subfolderMode())
    , enableMatterParsing(settings.enableMatterParsing())
    , parsingPatternType(settings.industryProfile().parsingPattern.patternType)
{
}

QStringList MatterContextResolver::Configuration::subfolderList() const
{
    if (!subfolderNames.isEmpty())
        return subfolderNames;
    return {correspondenceFolderName};
}

bool MatterContextResolver::Configuration::operator==(const Configuration &o) const
{
    return correspondenceFolderName == o.correspondenceFolderName && subfolderNames == o.subfolderNames
           && folderDetectionMethod == o.folderDetectionMethod && subfolderMode == o.subfolderMode
           && enableMatterParsing == o.enableMatterParsing && parsingPatternType == o.parsingPatternType;
}

MatterContextResolver::MatterContextResolver(Configuration configuration) : m_configuration(std::move(configuration)) {}

bool MatterContextResolver::isUsableSubfolderName(const QString &name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..")
           && !name.contains(QLatin1Char('/')) && !name.contains(QChar(u'\0'));
}

std::optional<MatterContext> MatterContextResolver::resolve(const QUrl &url) const
{
    if (!url.isLocalFile())
        return std::nullopt;
    const QString path = cleanedAbsolute(url.toLocalFile());
    const QFileInfo info(path);
    if (path.isEmpty() || !info.exists())
        return std::nullopt;
    // A file is resolved from the folder that holds it.
    const QString start = info.isDir() ? path : parentFolder(path);
    return makeContext(start);
}

void MatterContextResolver::resolveAsync(const QUrl &url, const Configuration &configuration,
                                         std::function<void(std::optional<MatterContext>)> completion)
{
    // Shared ownership keeps the resolver and its copy of the settings alive until the work is
    // done, even after the caller's configuration is gone.
    auto resolver = std::make_shared<const MatterContextResolver>(configuration);
    QCoreApplication *app = QCoreApplication::instance();
    // Without an application object there is no main event loop to deliver an answer, so the work
    // and the completion run right here, before returning.
    if (!app) {
        completion(resolver->resolve(url));
        return;
    }
    // A thread of its own for each: a folder on a share that stops answering keeps its thread for
    // good, and must neither hold up other resolutions nor the quit, which waits for the pools.
    // Each caller waits for its own answer, so none stands for another; one that gets no thread
    // finds no folder.
    runOnOwnThread(
        {QString(), url.toLocalFile()}, [resolver, url] { return resolver->resolve(url); }, app,
        [completion = std::move(completion)](std::optional<MatterContext> result) { completion(std::move(result)); },
        std::optional<MatterContext>());
}

MatterContext MatterContextResolver::makeContext(const QString &startingFolder) const
{
    const QString matterFolder = findMatterFolder(startingFolder);
    const QUrl matterURL = QUrl::fromLocalFile(matterFolder);
    const QUrl saveURL = QUrl::fromLocalFile(saveFolder(matterFolder));
    if (m_configuration.enableMatterParsing) {
        const auto pattern = m_configuration.parsingPatternType;
        const auto r = MatterMetadataParser::parse(folderName(matterFolder), pattern);
        // An unrecognised name yields a context with the two folders only. The Simple pattern
        // counts as recognised although it parses nothing, so its three details are passed on
        // empty.
        if (MatterMetadataParser::isRecognised(r.matterNumber, r.clientName, pattern))
            return MatterContext(matterURL, saveURL, r.matterNumber, r.clientName, r.matterType);
    }
    return MatterContext(matterURL, saveURL);
}

QString MatterContextResolver::findMatterFolder(const QString &startingFolder) const
{
    const QString start = startingFolder.startsWith(QLatin1Char('/')) ? QDir::cleanPath(startingFolder)
                                                                      : startingFolder;
    if (m_configuration.folderDetectionMethod == FolderDetectionMethod::manual)
        return start;

    // Started in a matter's own subfolder ("Correspondence"): its parent is the matter.
    const QString startName = foldedName(folderName(start));
    // Checked before the walk because the subfolder's own name might pass as a matter's. With
    // anyParseable and the Simple pattern, "Correspondence" itself would match and the walk would
    // stop one level too low.
    for (const QString &sub : m_configuration.subfolderList()) {
        if (startName == foldedName(sub)) {
            const QString parent = parentFolder(start);
            if (!parent.isEmpty() && isMatterFolder(folderName(parent)))
                return parent;
        }
    }

    QString current = start;
    // The current folder is tested before its parent is examined, so the starting folder gets its
    // test wherever it lies. From "/home/ana/Notes" with numericPrefix, "Notes" and "ana" fail,
    // then the parent "home" ends the walk and "Notes" is returned.
    for (int tested = 0; tested < maxSearchDepth; ++tested) {
        if (isMatterFolder(folderName(current)))
            return current;
        const QString parent = parentFolder(current);
        const QString parentName = folderName(parent);
        if (parent == current || parentName == QLatin1String("/") || parentName.isEmpty()
            || systemFolderNames().contains(parentName.toLower()))
            break;
        current = parent;
    }
    return start;
}

QString MatterContextResolver::saveFolder(const QString &matterFolder) const
{
    if (m_configuration.subfolderMode == SubfolderMode::saveToRoot)
        return matterFolder;

    std::optional<QStringList> entries; // listed only when a spelling is missing
    // The configured order is the precedence: the first name that leads to a folder inside the
    // matter wins.
    for (const QString &sub : m_configuration.subfolderList()) {
        // A name such as ".." or "a/b" would file the note outside the matter.
        if (!isUsableSubfolderName(sub))
            continue;
        const QString candidate = appendComponent(matterFolder, sub);
        // The exact spelling goes first, so it wins over one that differs only in case. If it
        // leads out of the matter, the next configured name is tried.
        if (isDirectory(candidate)) {
            if (liesInside(candidate, matterFolder))
                return candidate;
            continue;
        }
        // Letter case matters on Linux volumes: "correspondence" is the matter's Correspondence.
        if (!entries) {
            // Sorting by name makes the choice repeatable when several entries fold to the same
            // name. The listing is kept for the remaining configured names.
            entries = QDir(matterFolder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
        }
        const QString wanted = foldedName(sub);
        for (const QString &entry : *entries) {
            if (foldedName(entry) == wanted) {
                const QString found = appendComponent(matterFolder, entry);
                if (isDirectory(found) && liesInside(found, matterFolder))
                    return found;
            }
        }
    }
    return matterFolder;
}

bool MatterContextResolver::isMatterFolder(const QString &name) const
{
    const QString trimmed = text::trimmedBlanksAndTabs(name);
    if (trimmed.isEmpty())
        return false;
    const auto pattern = m_configuration.parsingPatternType;
    switch (FolderDetectionMethod::Value(m_configuration.folderDetectionMethod)) {
    case FolderDetectionMethod::numericPrefix: {
        // A quick refusal before parsing. "PAT-2024-001 - DOE Jane" fails here because it starts
        // with a letter, though anyParseable accepts it under the Medical pattern.
        const QList<char32_t> first = text::scalars(text::graphemePrefix(trimmed, 1));
        if (first.isEmpty() || text::numericType(first.first()) == text::NumericType::none)
            return false;
        const auto r = MatterMetadataParser::parse(name, pattern);
        // Legal numbers already have three digits or more; this matters for references of other
        // patterns. "7 - Elm St - Purchase" parses under realEstate with the reference "7" and is
        // refused.
        if (!r.matterNumber || text::graphemeCount(*r.matterNumber) < 3)
            return false;
        // A number alone, such as "013456", is not enough. The client name covers names written
        // with a long dash, which hold no plain separator until the parser normalises them.
        return trimmed.contains(MatterMetadataParser::separator()) || r.clientName.has_value();
    }
    case FolderDetectionMethod::anyParseable: {
        // No number is required here: under the Legal pattern "SMITH - Estate" has no matter
        // number, but its second part is read as a client name and that suffices.
        const auto r = MatterMetadataParser::parse(name, pattern);
        return MatterMetadataParser::isRecognised(r.matterNumber, r.clientName, pattern);
    }
    case FolderDetectionMethod::manual:
        return false;
    }
    return false;
}

} // namespace quillane
