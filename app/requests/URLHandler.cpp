#include "app/requests/URLHandler.h"

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/TextUtils.h"
#include "app/requests/FolderURL.h"
#include "app/requests/RequestRouter.h"
#include "app/storage/MatterFolderSearch.h"
#include "platform/core/Clock.h"
#include "platform/core/FileSystem.h"
#include "platform/core/Logging.h"
#include "platform/core/RunInBackground.h"

#include <QCoreApplication>
#include <QLoggingCategory>
#include <QPointer>
#include <QUrlQuery>

#include <algorithm>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcURL, "com.quillane.URLHandler", QtInfoMsg)

const QString kScheme = QStringLiteral("quillane");
const QString kHostMatter = QStringLiteral("new");
const QString kHostNote = QStringLiteral("new-note");
const QString kHostFile = QStringLiteral("new-file");

// The first item of that name, decoded; an item without "=" has an empty value. Later items of the
// same name are ignored, so a second "path" can't override the first.
std::optional<QString> firstQueryItem(const QUrl &url, const QString &name)
{
    const auto items = QUrlQuery(url).queryItems(QUrl::FullyDecoded);
    for (const auto &item : items) {
        if (item.first == name)
            return item.second;
    }
    return std::nullopt;
}

// The folder a text names, links resolved, when it is an absolute path to an existing folder.
std::optional<QUrl> existingFolder(const QString &path, FileSystem &fs)
{
    const std::optional<QString> canonical = FolderURL::canonicalExistingFolder(path, fs);
    if (!canonical)
        return std::nullopt;
    return QUrl::fromLocalFile(*canonical);
}

std::optional<QUrl> mattersRoot(const QString &mattersFolderPath)
{
    if (mattersFolderPath.isEmpty() || !FolderURL::isAcceptableFolderPath(mattersFolderPath))
        return std::nullopt;
    return QUrl::fromLocalFile(mattersFolderPath);
}

} // namespace

URLHandler::URLHandler(PreferenceStore *sharedDefaults, std::function<QString()> mattersFolderPath,
                       std::function<ParsingPattern::PatternType()> parsingPattern, const Clock &clock, FileSystem &fs,
                       QObject *parent)
    : QObject(parent)
    , m_sharedDefaults(sharedDefaults)
    , m_mattersFolderPath(std::move(mattersFolderPath))
    , m_parsingPattern(std::move(parsingPattern))
    , m_clock(clock)
    , m_fs(fs)
{
}

void URLHandler::configure(NewNoteAction onNewNoteRequest, ExtensionRequestAction onExtensionRequest,
                           UnknownMatterAction onUnknownMatter, FolderNameRefusedAction onFolderNameRefused,
                           FolderNotAnsweringAction onFolderNotAnswering)
{
    m_onNewNoteRequest = std::move(onNewNoteRequest);
    m_onExtensionRequest = std::move(onExtensionRequest);
    m_onUnknownMatter = std::move(onUnknownMatter);
    m_onFolderNameRefused = std::move(onFolderNameRefused);
    m_onFolderNotAnswering = std::move(onFolderNotAnswering);
}

void URLHandler::configure(RequestRouter &router)
{
    const QPointer<RequestRouter> to(&router);
    m_takeTurn = [to]() -> std::function<bool()> {
        if (!to)
            return [] { return false; };
        return to->takeTurn();
    };
    configure(
        [to](const QUrl &folder, const std::optional<QUuid> &requestID) {
            if (to)
                to->handleNewNoteURLRequest(folder, requestID);
        },
        [to](const NoteRequest &request) {
            if (to)
                to->handleExtensionRequest(request);
        },
        [to](const QString &matterNumber) {
            if (to)
                to->handleUnknownMatter(matterNumber);
        },
        [to] {
            if (to)
                to->handleFolderNameRefused();
        },
        [to] {
            if (to)
                to->handleFolderNotAnswering();
        });
}

std::optional<QUrl> URLHandler::parse(const QString &urlText)
{
    const QUrl url(urlText, QUrl::StrictMode);
    if (!url.isValid() || url.scheme().isEmpty())
        return std::nullopt;
    // QUrl lowers the scheme and the host; the links compare them with case, so the text must
    // already be in the form QUrl gives back.
    const QString schemePart = url.scheme() + QLatin1Char(':');
    if (!urlText.startsWith(schemePart))
        return std::nullopt;
    if (!url.host().isEmpty()) {
        const QStringView rest = QStringView(urlText).mid(schemePart.size());
        if (!rest.startsWith(u"//"))
            return std::nullopt;
        const QStringView afterSlashes = rest.mid(2);
        qsizetype end = 0;
        while (end < afterSlashes.size() && afterSlashes[end] != u'/' && afterSlashes[end] != u'?'
               && afterSlashes[end] != u'#')
            ++end;
        if (afterSlashes.left(end) != url.host())
            return std::nullopt;
    }
    return url;
}

void URLHandler::handle(const QString &urlText)
{
    // A link looked into off the main thread is followed only while no later link, nor with the
    // router a later request on any road, has come: the links a silent share held must not all
    // open, or ask, at once when it answers, nor once the user has moved on.
    const quint64 asked = ++m_latestLink;
    const std::optional<QUrl> url = parse(urlText);
    if (!url) {
        dispatch(Outcome::rejected(), QUrl());
        return;
    }
    // Made as a look starts: only a link looked into takes a turn among the requests for a panel.
    const auto dispatchIfLatest = [this, asked, url = *url] {
        std::function<bool()> isLatest = m_takeTurn ? m_takeTurn() : std::function<bool()>();
        return [this, asked, url, isLatest = std::move(isLatest)](const Outcome &outcome) {
            if (asked != m_latestLink || (isLatest && !isLatest())) {
                qCDebug(lcURL, "A later request came while this link was looked into: dropped");
                return;
            }
            dispatch(outcome, url);
        };
    };
    if (url->scheme() == kScheme && url->host() == kHostMatter) {
        const QString mattersPath = mattersFolderPath();
        const ParsingPattern::PatternType pattern = m_parsingPattern ? m_parsingPattern()
                                                                     : ParsingPattern::PatternType();
        FileSystem *fs = &m_fs;
        const QUrl link = *url;
        // The matters folder may be on a share that stops answering: the search then never ends,
        // and must not hold a pool thread that the quit waits for.
        runOnOwnThread(
            {QStringLiteral("matter link"), mattersPath},
            [fs, link, mattersPath, pattern] { return resolveMatterLink(link, mattersPath, pattern, *fs); }, this,
            dispatchIfLatest(), Outcome::folderNotAnswering());
        return;
    }
    if (url->scheme() == kScheme && (url->host() == kHostNote || url->host() == kHostFile)) {
        // The folder the link names may be on a share that stops answering, as may the matters
        // folder it must lie in: looked at here, the application would freeze for good.
        const std::optional<NoteRequest> pending = pendingRequest(requestID(*url));
        const QString mattersPath = mattersFolderPath();
        FileSystem *fs = &m_fs;
        const QUrl link = *url;
        const QString folder = pending ? pending->folderPath
                                       : firstQueryItem(link, QStringLiteral("path")).value_or(QString());
        runOnOwnThread(
            {QStringLiteral("folder link"), folder},
            [fs, link, pending, mattersPath] { return resolveFolderLink(link, pending, mattersPath, *fs); }, this,
            dispatchIfLatest(), Outcome::folderNotAnswering());
        return;
    }
    dispatch(classify(*url), *url);
}

URLHandler::Outcome URLHandler::classify(const QString &urlText)
{
    const std::optional<QUrl> url = parse(urlText);
    return url ? classify(*url) : Outcome::rejected();
}

URLHandler::Outcome URLHandler::classify(const QUrl &url)
{
    if (url.scheme() != kScheme)
        return Outcome::rejected();
    const QString host = url.host();
    if (host == kHostMatter) {
        return resolveMatterLink(url, mattersFolderPath(),
                                 m_parsingPattern ? m_parsingPattern() : ParsingPattern::PatternType(), m_fs);
    }
    if (host != kHostNote && host != kHostFile)
        return Outcome::rejected();
    return resolveFolderLink(url, pendingRequest(requestID(url)), mattersFolderPath(), m_fs);
}

URLHandler::Outcome URLHandler::resolveFolderLink(const QUrl &url, const std::optional<NoteRequest> &pending,
                                                  const QString &mattersFolderPath, FileSystem &fs)
{
    if (pending) {
        // The helper's own request names the folder the user acted in; it needs no matters folder.
        if (existingFolder(pending->folderPath, fs))
            return Outcome::extensionRequest(pending->requestID);
        return Outcome::rejected();
    }
    if (url.host() == kHostFile)
        return Outcome::rejected();

    const std::optional<QString> path = firstQueryItem(url, QStringLiteral("path"));
    if (!path || path->isEmpty())
        return Outcome::rejected();
    // Such a name is taken on no road that another program hands a folder over by
    // (FolderURL::isAcceptableFolderPath); the user is told so, as a launch naming it tells them,
    // rather than left with a click that does nothing.
    if (path->startsWith(QLatin1Char('/')) && FolderURL::holdsControlCharacter(*path))
        return Outcome::folderNameRefused();
    const std::optional<QUrl> folder = existingFolder(*path, fs);
    if (!folder)
        return Outcome::rejected();
    if (!isInsideMattersFolder(*folder, mattersFolderPath, fs)) {
        qCDebug(lcURL, "Rejected new-note URL for untrusted path: %s", qUtf8Printable(logging::privatePath(*path)));
        return Outcome::rejected();
    }
    return Outcome::newNote(*folder, requestID(url));
}

URLHandler::Outcome URLHandler::resolveMatterLink(const QUrl &url, const QString &mattersFolderPath,
                                                  ParsingPattern::PatternType patternType, FileSystem &fs)
{
    const std::optional<QUrl> root = mattersRoot(mattersFolderPath);
    if (!root)
        return Outcome::rejected();
    const std::optional<QString> matter = firstQueryItem(url, QStringLiteral("matter"));
    if (!matter || text::trimmedBlanksAndTabs(*matter).isEmpty())
        return Outcome::rejected();

    if (const std::optional<MatterSearchResult> found = MatterFolderSearch::uniqueMatter(*matter, *root, patternType)) {
        const QString path = FolderURL::standardizedPath(found->url);
        // The matter's folder is refused for its name as a folder link naming it is.
        if (FolderURL::holdsControlCharacter(path))
            return Outcome::folderNameRefused();
        const std::optional<QUrl> folder = existingFolder(path, fs);
        if (folder && FolderURL::isContained(*folder, *root, fs))
            return Outcome::newNote(*folder, std::nullopt);
    }
    qCDebug(lcURL, "No single matter for new-note link");
    // A number no folder claims is told to the user, who would otherwise take the click for lost; a
    // number two folders share, or a match outside the matters folder, stays a silent rejection.
    const QString wanted = text::caseFolded(text::trimmedWhitespaceAndNewlines(*matter));
    if (wanted.isEmpty())
        return Outcome::rejected();
    const QList<MatterSearchResult> all = MatterFolderSearch::search(*root, patternType);
    const bool claimed = std::any_of(all.begin(), all.end(), [&](const MatterSearchResult &result) {
        return result.matterNumber && text::caseFolded(*result.matterNumber) == wanted;
    });
    return claimed ? Outcome::rejected() : Outcome::unknownMatter();
}

std::optional<QUuid> URLHandler::requestID(const QUrl &url)
{
    const std::optional<QString> value = firstQueryItem(url, QStringLiteral("requestID"));
    if (!value)
        return std::nullopt;
    return json::uuidFromText(*value);
}

std::optional<NoteRequest> URLHandler::pendingRequest(const std::optional<QUuid> &requestID) const
{
    return NoteRequest::pendingRequest(m_sharedDefaults, requestID, m_clock.now());
}

QString URLHandler::mattersFolderPath() const
{
    return m_mattersFolderPath ? m_mattersFolderPath() : QString();
}

bool URLHandler::isInsideMattersFolder(const QUrl &folder, const QString &mattersFolderPath, FileSystem &fs)
{
    const std::optional<QUrl> root = mattersRoot(mattersFolderPath);
    return root && FolderURL::isContained(folder, *root, fs);
}

void URLHandler::dispatch(const Outcome &outcome, const QUrl &url)
{
    // What became of a link handed over by another program; the link itself may name a client, so
    // only its kind is logged.
    static const char *const kindNames[] = {"extensionRequest", "newNote",           "rejected",
                                            "unknownMatter",    "folderNameRefused", "folderNotAnswering"};
    qCInfo(lcURL, "Link classified as %s", kindNames[int(outcome.kind)]);
    switch (outcome.kind) {
    case Outcome::Kind::extensionRequest: {
        if (!m_onExtensionRequest)
            return;
        const std::optional<QUuid> id = requestID(url);
        if (!id)
            return;
        // Served through the link, the request is used up here; left stored, every repeat of the
        // link within its 30 seconds would find it again.
        if (const std::optional<NoteRequest> request = NoteRequest::takePendingRequest(m_sharedDefaults, *id,
                                                                                       m_clock.now()))
            m_onExtensionRequest(*request);
        return;
    }
    case Outcome::Kind::newNote:
        if (m_onNewNoteRequest)
            m_onNewNoteRequest(outcome.folder, outcome.requestID);
        return;
    case Outcome::Kind::rejected:
        return;
    case Outcome::Kind::unknownMatter:
        if (m_onUnknownMatter)
            m_onUnknownMatter(
                text::trimmedWhitespaceAndNewlines(firstQueryItem(url, QStringLiteral("matter")).value_or(QString())));
        return;
    case Outcome::Kind::folderNameRefused:
        if (m_onFolderNameRefused)
            m_onFolderNameRefused();
        return;
    case Outcome::Kind::folderNotAnswering:
        if (m_onFolderNotAnswering)
            m_onFolderNotAnswering();
        return;
    }
}

} // namespace quillane
