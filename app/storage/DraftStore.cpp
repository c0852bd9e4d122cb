#include "app/storage/DraftStore.h"

#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/TextUtils.h"
#include "app/storage/PrivateFolder.h"
#include "platform/core/Clock.h"
#include "platform/core/Logging.h"
#include "platform/core/PathBound.h"
#include "platform/core/PrivateFiles.h"
#include "platform/core/RegularFile.h"
#include "platform/core/RunInBackground.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QPointer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdlib>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace quillane {

namespace {

Q_LOGGING_CATEGORY(lcDrafts, "com.quillane.DraftStore", QtInfoMsg)

const QString fileName = QStringLiteral("drafts.json");

// The runtime folder is the user's own (0700, removed at logout) and so a safe home for drafts
// when there is no data folder.
QString privateRuntimeFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    struct stat st
    {};
    if (::stat(QFile::encodeName(runtime).constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()
        || (st.st_mode & 077) != 0)
        return {};
    return runtime + QStringLiteral("/quillane");
}

// The shared temporary folder is used only through a fresh folder of our own, never under a fixed
// name another user could have made first. A temporary folder that is missing gives no place at all:
// Qt then names "", which would put the folder in "/" or the current folder.
QString freshTemporaryFolder()
{
    const QString temp = QDir::tempPath();
    if (temp.isEmpty() || !QDir::isAbsolutePath(temp) || !QFileInfo(temp).isDir())
        return {};
    QByteArray pattern = QFile::encodeName(temp + QStringLiteral("/quillane-XXXXXX"));
    return ::mkdtemp(pattern.data()) ? QFile::decodeName(pattern) : QString();
}

// "drafts-saving.json" beside "drafts.json".
QString placementsPathBeside(const QString &draftsPath)
{
    if (draftsPath.isEmpty())
        return {};
    const QFileInfo drafts(draftsPath);
    return drafts.path() + QLatin1Char('/') + drafts.completeBaseName() + QStringLiteral("-saving.json");
}

// In the drafts file, the name of the file holding a long draft whole.
const QString ownFileKey = QStringLiteral("wholeDraftFile");
const QString ownFileInfix = QStringLiteral("-long-");

// A long draft's texts as the drafts file holds them: enough for its title in the tray, and all
// that a version without files of their own reads.
QString headOf(const QString &text)
{
    constexpr qsizetype headLength = 1000;
    if (text.size() <= headLength)
        return text;
    return text.left(text.at(headLength - 1).isHighSurrogate() ? headLength - 1 : headLength);
}

std::optional<QString> headOf(const std::optional<QString> &text)
{
    return text ? std::optional<QString>(headOf(*text)) : std::nullopt;
}

NoteDraft headOf(NoteDraft draft)
{
    draft.noteDescription = headOf(draft.noteDescription);
    draft.telephoneNumber = headOf(draft.telephoneNumber);
    draft.durationText = headOf(draft.durationText);
    draft.bodyText = headOf(draft.bodyText);
    draft.attendeesText = headOf(draft.attendeesText);
    draft.counterparty = headOf(draft.counterparty);
    return draft;
}

// The drafts file says whose draft it is and when it was written (a move or a re-key changes only
// the drafts file); the file of its own holds the texts.
NoteDraft withTextsOf(NoteDraft draft, const NoteDraft &whole)
{
    draft.noteDescription = whole.noteDescription;
    draft.telephoneNumber = whole.telephoneNumber;
    draft.durationText = whole.durationText;
    draft.bodyText = whole.bodyText;
    draft.attendeesText = whole.attendeesText;
    draft.counterparty = whole.counterparty;
    return draft;
}

bool sameTexts(const NoteDraft &a, const NoteDraft &b)
{
    return a.bodyText == b.bodyText && a.noteDescription == b.noteDescription && a.telephoneNumber == b.telephoneNumber
           && a.durationText == b.durationText && a.attendeesText == b.attendeesText
           && a.counterparty == b.counterparty;
}

} // namespace

QString DraftStore::defaultFilePath()
{
    const QString data = PrivateFolder::dataHome();
    if (!data.isEmpty() && PrivateFolder::make(data + QStringLiteral("/quillane")))
        return data + QStringLiteral("/quillane/") + fileName;
    if (const QString runtime = privateRuntimeFolder(); PrivateFolder::make(runtime))
        return runtime + QLatin1Char('/') + fileName;
    if (const QString fresh = freshTemporaryFolder(); PrivateFolder::make(fresh))
        return fresh + QLatin1Char('/') + fileName;
    return {};
}

DraftStore &DraftStore::shared()
{
    static DraftStore store;
    return store;
}

DraftStore::DraftStore(Clock *clock) : DraftStore(defaultFilePath(), clock) {}

DraftStore::DraftStore(const QString &filePath, Clock *clock)
    : m_filePath(filePath), m_placementsPath(placementsPathBeside(filePath)), m_clock(clock ? *clock : Clock::system())
{
    m_ioQueue.setMaxThreadCount(1);
    m_ioQueue.setExpiryTimeout(-1);
    m_ioQueue.setObjectName(QStringLiteral("com.quillane.draftstore"));
    if (m_filePath.isEmpty())
        qCWarning(lcDrafts, "No private folder for drafts could be made; drafts are kept in memory only, "
                            "until Quillane quits");
}

DraftStore::~DraftStore()
{
    m_ioQueue.waitForDone();
}

template <typename T, typename F>
T DraftStore::runBlocking(F work)
{
    std::packaged_task<T()> task(std::move(work));
    std::future<T> result = task.get_future();
    m_ioQueue.start([&task] { task(); });
    return result.get();
}

template <typename F>
void DraftStore::enqueue(F work)
{
    m_ioQueue.start(std::function<void()>(std::move(work)));
}

DraftStore::Loaded DraftStore::loadAll() const
{
    Loaded loaded;
    const QDateTime oldest = m_clock.now().addSecs(-maxAgeSeconds);
    if (m_filePath.isEmpty()) {
        for (const NoteDraft &draft : m_memory)
            if (draft.updatedAt > oldest)
                loaded.drafts.append(draft);
        return loaded;
    }
    // Only "no such file" means there are no drafts. Any other failure (no permission, an I/O error,
    // something other than a file in its place) may pass, and the file behind it holds the drafts: it
    // must not be taken for an empty list that the next write replaces.
    const RegularFile::Read read = RegularFile::read(m_filePath, maxFileBytes);
    if (read.outcome == RegularFile::Read::Outcome::missing)
        return loaded;
    if (read.outcome != RegularFile::Read::Outcome::read) {
        loaded.unreadable = true;
        qCWarning(lcDrafts, "Could not read the drafts file: %s",
                  read.outcome == RegularFile::Read::Outcome::notAFile ? "not a file" : qUtf8Printable(read.error));
        return loaded;
    }
    // The store writes no more than it keeps, in the order it keeps them, so a longer list (planted, or
    // written elsewhere) is read only that far, and no further than the bound: what lies beyond would
    // be dropped by the next write anyway, and reading and parsing it all stalls every listing. Drafts
    // the bound cut off are still the user's: the file then counts as damaged, and is set aside whole
    // before the next write.
    const json::ArrayHead head = json::arrayHead(read.bytes, maxDrafts);
    if (head.endedEarly)
        loaded.damaged = true;
    if (read.cut && head.endedEarly)
        qCWarning(lcDrafts, "The drafts file is longer than %lld bytes; reading the drafts before that",
                  static_cast<long long>(maxFileBytes));
    const auto parsed = json::parse(head.text);
    const bool isArray = parsed && parsed.value().isArray();
    if (!isArray)
        loaded.damaged = true;
    // One draft that does not read must not take the others with it.
    QSet<QString> named;
    for (const QJsonValue &element : isArray ? parsed.value().toArray() : QJsonArray()) {
        const QString ownFile = element.toObject().value(ownFileKey).toString();
        const bool hasOwnFile = isOwnFileName(ownFile);
        if (hasOwnFile)
            named.insert(ownFile);
        auto draft = NoteDraft::fromJson(element);
        if (!draft) {
            loaded.damaged = true;
            // Its own file holds the whole draft.
            if (!hasOwnFile)
                continue;
            if (const std::optional<NoteDraft> whole = readOwnFile(ownFile); !whole)
                loaded.failedOwnFiles.insert(ownFile);
            else if (whole->updatedAt > oldest)
                loaded.drafts.append(*whole);
            continue;
        }
        if (draft.value().updatedAt <= oldest)
            continue;
        if (!hasOwnFile) {
            loaded.drafts.append(std::move(draft).value());
        } else if (const std::optional<NoteDraft> whole = readOwnFile(ownFile)) {
            loaded.drafts.append(withTextsOf(std::move(draft).value(), *whole));
        } else {
            // Its head is better than nothing, and the file stays for when it reads again.
            loaded.unreadOwnFiles.insert(ownFile, draft.value());
            loaded.failedOwnFiles.insert(ownFile);
            loaded.drafts.append(std::move(draft).value());
        }
    }
    // A damaged drafts file may have lost the names of long drafts that are still whole in their
    // own files: they are taken back rather than removed at the next write.
    if (loaded.damaged) {
        for (const QString &name : ownFileNamesInFolder()) {
            if (named.contains(name))
                continue;
            named.insert(name);
            const std::optional<NoteDraft> whole = readOwnFile(name);
            if (!whole) {
                loaded.failedOwnFiles.insert(name);
                continue;
            }
            const bool keyTaken = std::any_of(loaded.drafts.cbegin(), loaded.drafts.cend(), [&](const NoteDraft &d) {
                return d.hasKey(whole->contextSavePath, whole->editingNoteID);
            });
            if (whole->updatedAt > oldest && !keyTaken)
                loaded.drafts.append(*whole);
        }
    }
    m_ownFiles.removeIf([&](const QHash<QString, NoteDraft>::iterator it) { return !named.contains(it.key()); });
    return loaded;
}

QString DraftStore::ownFilePath(const QString &name) const
{
    return QFileInfo(m_filePath).path() + QLatin1Char('/') + name;
}

bool DraftStore::isOwnFileName(const QString &name) const
{
    // Only a name of the store's own making, in the drafts' folder: the drafts file could name
    // any file at all.
    const QString prefix = QFileInfo(m_filePath).completeBaseName() + ownFileInfix;
    const QString suffix = QStringLiteral(".json");
    if (!name.startsWith(prefix) || !name.endsWith(suffix))
        return false;
    const QString id = name.mid(prefix.size(), name.size() - prefix.size() - suffix.size());
    const QUuid uuid = QUuid::fromString(id);
    return !uuid.isNull() && uuid.toString(QUuid::WithoutBraces) == id;
}

QStringList DraftStore::ownFileNamesInFolder() const
{
    const QFileInfo drafts(m_filePath);
    QStringList names = QDir(drafts.path())
                            .entryList({drafts.completeBaseName() + ownFileInfix + QStringLiteral("*.json")},
                                       QDir::Files | QDir::Hidden);
    names.removeIf([this](const QString &name) { return !isOwnFileName(name); });
    return names;
}

std::optional<NoteDraft> DraftStore::readOwnFile(const QString &name) const
{
    if (const auto known = m_ownFiles.constFind(name); known != m_ownFiles.cend())
        return *known;
    const RegularFile::Read read = RegularFile::read(ownFilePath(name), maxOwnFileBytes, false);
    std::optional<NoteDraft> whole;
    if (read.outcome == RegularFile::Read::Outcome::read && !read.cut) {
        if (const auto parsed = json::parse(read.bytes); parsed)
            if (auto draft = NoteDraft::fromJson(parsed.value()); draft)
                whole = std::move(draft).value();
    }
    if (!whole) {
        qCWarning(lcDrafts).noquote() << "Could not read the long draft in" << logging::privatePath(ownFilePath(name))
                                      << "; kept its start only";
        return std::nullopt;
    }
    m_ownFiles.insert(name, *whole);
    return whole;
}

std::optional<QString> DraftStore::ownFileHolding(const NoteDraft &draft) const
{
    for (auto it = m_ownFiles.cbegin(); it != m_ownFiles.cend(); ++it)
        if (sameTexts(it.value(), draft))
            return it.key();
    return std::nullopt;
}

void DraftStore::removeUnnamedOwnFiles(const QSet<QString> &named, const Loaded &loaded)
{
    for (const QString &name : ownFileNamesInFolder()) {
        if (named.contains(name) || loaded.failedOwnFiles.contains(name))
            continue;
        QFile::remove(ownFilePath(name));
        m_ownFiles.remove(name);
    }
}

bool DraftStore::moveAside() const
{
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    qCWarning(lcDrafts).noquote() << "Drafts file could not be read whole; kept it as" << logging::privatePath(aside);
    return true;
}

bool DraftStore::persist(const QList<NoteDraft> &drafts, const Loaded &loaded)
{
    if (m_filePath.isEmpty()) {
        m_memory = drafts.mid(0, maxDrafts);
        return true;
    }
    if (loaded.unreadable) {
        qCCritical(lcDrafts).noquote() << "Failed to persist drafts:"
                                       << QStringLiteral("the drafts file could not be read; it is left as it is");
        return false;
    }
    const QList<NoteDraft> kept = drafts.mid(0, maxDrafts);
    // No more is written than the next read takes in: the drafts in order while the file stays
    // within the bound. A long draft's own file is written first, so the drafts file never names
    // one that isn't there.
    QList<QByteArray> elements;
    QSet<QString> named;
    QStringList writtenNow;
    const auto fail = [&](const QString &why) {
        for (const QString &name : writtenNow) {
            QFile::remove(ownFilePath(name));
            m_ownFiles.remove(name);
        }
        qCCritical(lcDrafts).noquote() << "Failed to persist drafts:" << why;
        return false;
    };
    for (const NoteDraft &draft : kept) {
        QByteArray encoded = json::encode(draft.toJson());
        std::optional<QString> ownFile;
        if (encoded.size() > maxEntryBytes) {
            ownFile = ownFileHolding(draft);
            if (!ownFile) {
                if (encoded.size() > maxOwnFileBytes)
                    return fail(QStringLiteral("the draft is longer than a draft may be"));
                ownFile = QFileInfo(m_filePath).completeBaseName() + ownFileInfix
                          + QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral(".json");
                if (QString error; !PrivateFiles::writeFile(ownFilePath(*ownFile), encoded, &error))
                    return fail(error);
                writtenNow.append(*ownFile);
                m_ownFiles.insert(*ownFile, draft);
            }
            encoded.clear();
        } else {
            // A draft whose own file did not read is only its head; written back as it was, it goes
            // on naming that file.
            for (auto it = loaded.unreadOwnFiles.cbegin(); it != loaded.unreadOwnFiles.cend(); ++it)
                if (it.value() == draft)
                    ownFile = it.key();
        }
        if (ownFile) {
            QJsonObject entry = headOf(draft).toJson();
            entry.insert(ownFileKey, *ownFile);
            encoded = json::encode(entry);
            named.insert(*ownFile);
        }
        elements.append(encoded);
    }
    const json::ArrayWithin encoded = json::arrayWithin(elements, maxFileBytes);
    if (!encoded.leftOut.isEmpty() && encoded.leftOut.first() == 0) {
        // The draft being written: the file keeps the one it has for its key.
        return fail(QStringLiteral("the draft is longer than the drafts file may be"));
    }
    const qsizetype leftOut = encoded.leftOut.size();
    // Those left out are in the file as it is: it is set aside whole rather than lose them.
    const bool moveAsideFirst = loaded.damaged || leftOut > 0;
    if (leftOut > 0)
        qCWarning(lcDrafts, "%lld drafts would take the drafts file past its bound; the file is kept aside",
                  static_cast<long long>(leftOut));
    if (moveAsideFirst && QFileInfo::exists(m_filePath) && !moveAside()) {
        // Writing now would destroy the drafts we could not read.
        return fail(QStringLiteral("the unreadable drafts file could not be moved aside"));
    }
    if (kept.isEmpty()) {
        QFile::remove(m_filePath);
        if (QFileInfo::exists(m_filePath))
            return false;
        removeUnnamedOwnFiles(named, loaded);
        return true;
    }
    if (QString error; !PrivateFiles::writeFile(m_filePath, encoded.text, &error))
        return fail(error);
    removeUnnamedOwnFiles(named, loaded);
    return true;
}

bool DraftStore::upsert(const NoteDraft &draft)
{
    // What a save wrote is in its note: kept as a draft too (the panel's flush at quit, after the
    // save began), it would be offered again and saved a second time.
    const bool saved = std::any_of(m_saved.cbegin(), m_saved.cend(),
                                   [&](const NoteDraft &d) { return d.holdsTheSameAs(draft); });
    Loaded loaded = loadAll();
    // Another panel's text under the key of a draft whose save goes on without its panel: that draft
    // is the only copy of its words should the save fail, so it steps aside under a key of its own
    // rather than be replaced, and is still hidden while the save runs and settled when it lands.
    if (!draft.isEmpty() && !saved)
        for (NoteDraft &d : loaded.drafts)
            if (d.hasKey(draft.contextSavePath, draft.editingNoteID) && !d.holdsTheSameAs(draft))
                if (const auto saveID = heldBy(d, true))
                    giveKeyOfItsOwn(*saveID, d);
    loaded.drafts.removeIf([&](const NoteDraft &d) {
        return d.hasKey(draft.contextSavePath, draft.editingNoteID) && (!isHeld(d, true) || d.holdsTheSameAs(draft));
    });
    if (!draft.isEmpty() && !saved)
        loaded.drafts.prepend(draft);
    return persist(loaded.drafts, loaded);
}

bool DraftStore::clear(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID)
{
    Loaded loaded = loadAll();
    loaded.drafts.removeIf(
        [&](const NoteDraft &d) { return d.hasKey(contextSavePath, editingNoteID) && !isHeld(d, true); });
    return persist(loaded.drafts, loaded);
}

std::optional<QUuid> DraftStore::heldBy(const NoteDraft &draft, bool putAwayOnly) const
{
    for (auto it = m_held.cbegin(); it != m_held.cend(); ++it)
        if ((it->putAway || !putAwayOnly) && it->draft.holdsTheSameAs(draft))
            return it.key();
    return std::nullopt;
}

bool DraftStore::isHeld(const NoteDraft &draft, bool putAwayOnly) const
{
    return heldBy(draft, putAwayOnly).has_value();
}

void DraftStore::giveKeyOfItsOwn(const QUuid &saveID, NoteDraft &draft)
{
    draft.editingNoteID = QUuid::createUuid();
    m_held[saveID].draft = draft;
    // A save cut short by the application's end is settled at the next start by the draft it names.
    QList<Placement> placements = loadPlacements();
    bool named = false;
    for (Placement &placement : placements)
        if (placement.saveID == saveID) {
            placement.draft = draft;
            named = true;
        }
    if (named)
        persistPlacements(placements);
    qCInfo(lcDrafts, "A draft held by a save is kept under a key of its own beside a newer one");
}

std::optional<NoteDraft> DraftStore::findDraft(const QString &contextSavePath,
                                               const std::optional<QUuid> &editingNoteID)
{
    return runBlocking<std::optional<NoteDraft>>([&]() -> std::optional<NoteDraft> {
        for (const NoteDraft &d : loadAll().drafts)
            if (d.hasKey(contextSavePath, editingNoteID) && !isHeld(d))
                return d;
        return std::nullopt;
    });
}

QList<NoteDraft> DraftStore::allDrafts()
{
    return runBlocking<QList<NoteDraft>>([&] {
        QList<NoteDraft> drafts = loadAll().drafts;
        drafts.removeIf([&](const NoteDraft &d) { return isHeld(d); });
        std::stable_sort(drafts.begin(), drafts.end(),
                         [](const NoteDraft &a, const NoteDraft &b) { return a.updatedAt > b.updatedAt; });
        return drafts;
    });
}

void DraftStore::saveDraft(const NoteDraft &draft)
{
    enqueue([this, draft] { upsert(draft); });
}

void DraftStore::saveDraft(const NoteDraft &draft, QObject *context, std::function<void(bool)> done)
{
    auto *relay = new QObject;
    relay->moveToThread(context->thread());
    enqueue([this, draft, relay, guard = QPointer<QObject>(context), done = std::move(done)]() mutable {
        detail::deliverThroughRelay(relay, guard, std::move(done), upsert(draft));
    });
}

bool DraftStore::saveDraftNow(const NoteDraft &draft)
{
    return runBlocking<bool>([&] { return upsert(draft); });
}

void DraftStore::clearDraft(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID)
{
    enqueue([this, contextSavePath, editingNoteID] { clear(contextSavePath, editingNoteID); });
}

bool DraftStore::clearDraftNow(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID)
{
    return runBlocking<bool>([&] { return clear(contextSavePath, editingNoteID); });
}

void DraftStore::moveDraft(const QString &oldContextSavePath, const std::optional<QUuid> &oldEditingNoteID,
                           const QString &newContextSavePath, const std::optional<QUuid> &newEditingNoteID,
                           const std::optional<QString> &newContextMatterPath)
{
    if (oldEditingNoteID == newEditingNoteID && text::canonicallyEqual(oldContextSavePath, newContextSavePath))
        return;
    runBlocking<bool>([&] {
        Loaded loaded = loadAll();
        const auto it = std::find_if(loaded.drafts.begin(), loaded.drafts.end(), [&](const NoteDraft &d) {
            return d.hasKey(oldContextSavePath, oldEditingNoteID);
        });
        if (it == loaded.drafts.end())
            return false;
        NoteDraft moved = *it;
        loaded.drafts.erase(it);
        moved.contextSavePath = newContextSavePath;
        moved.editingNoteID = newEditingNoteID;
        if (newContextMatterPath)
            moved.contextMatterPath = newContextMatterPath;
        // A draft already kept under the new key is the only copy of what was typed there: it stays
        // where it is in the list, under a key of its own, so it is still listed among the drafts and
        // can be opened again. An empty one holds nothing to keep.
        loaded.drafts.removeIf(
            [&](const NoteDraft &d) { return d.hasKey(newContextSavePath, newEditingNoteID) && d.isEmpty(); });
        for (NoteDraft &kept : loaded.drafts) {
            if (!kept.hasKey(newContextSavePath, newEditingNoteID))
                continue;
            kept.editingNoteID = QUuid::createUuid();
            qCInfo(lcDrafts, "A draft moved onto the key of another; the other one is kept under a key of its own");
        }
        loaded.drafts.prepend(moved);
        return persist(loaded.drafts, loaded);
    });
}

void DraftStore::waitForQueuedWork()
{
    runBlocking<bool>([] { return true; });
}

void DraftStore::settleSaved(const NoteDraft &draft)
{
    m_saved.prepend(draft);
    if (m_saved.size() > maxDrafts)
        m_saved.resize(maxDrafts);
    Loaded loaded = loadAll();
    if (loaded.drafts.removeIf([&](const NoteDraft &d) { return d.holdsTheSameAs(draft); }) > 0)
        persist(loaded.drafts, loaded);
}

QList<DraftStore::Placement> DraftStore::loadPlacements() const
{
    if (m_placementsPath.isEmpty())
        return m_memoryPlacements;
    // Read as the drafts are, and no further: a record the bound cuts off only leaves its draft kept.
    const RegularFile::Read read = RegularFile::read(m_placementsPath, maxFileBytes);
    if (read.outcome != RegularFile::Read::Outcome::read)
        return {};
    const auto parsed = json::parse(json::arrayHead(read.bytes, maxDrafts).text);
    if (!parsed || !parsed.value().isArray())
        return {};
    QList<Placement> placements;
    for (const QJsonValue &element : parsed.value().toArray()) {
        const QJsonObject o = element.toObject();
        const QUuid saveID = QUuid::fromString(o.value(QStringLiteral("saveID")).toString());
        auto draft = NoteDraft::fromJson(o.value(QStringLiteral("draft")));
        const std::optional<NoteFilesStamp> files = NoteFilesStamp::fromJson(o.value(QStringLiteral("files")));
        QStringList paths;
        for (const QJsonValue &path : o.value(QStringLiteral("finalPaths")).toArray())
            if (path.isString() && withinPathBound(path.toString()))
                paths.append(path.toString());
        if (saveID.isNull() || !draft || !files || paths.size() != files->files().size())
            continue;
        placements.append({saveID, std::move(draft).value(), paths, *files});
    }
    return placements;
}

void DraftStore::persistPlacements(const QList<Placement> &placements)
{
    const QList<Placement> kept = placements.mid(0, maxDrafts);
    if (m_placementsPath.isEmpty()) {
        m_memoryPlacements = kept;
        return;
    }
    if (kept.isEmpty()) {
        QFile::remove(m_placementsPath);
        return;
    }
    QJsonArray array;
    for (const Placement &p : kept)
        array.append(QJsonObject{{QStringLiteral("saveID"), p.saveID.toString(QUuid::WithoutBraces)},
                                 {QStringLiteral("draft"), p.draft.toJson()},
                                 {QStringLiteral("finalPaths"), QJsonArray::fromStringList(p.finalPaths)},
                                 {QStringLiteral("files"), p.files.toJson()}});
    if (QString error; !PrivateFiles::writeFile(m_placementsPath, json::encode(array), &error))
        qCCritical(lcDrafts).noquote() << "Failed to note a save under way:" << error;
}

void DraftStore::forgetPlacement(const QUuid &saveID)
{
    QList<Placement> placements = loadPlacements();
    if (placements.removeIf([&](const Placement &p) { return p.saveID == saveID; }) > 0)
        persistPlacements(placements);
}

void DraftStore::recordPlacement(const QUuid &saveID, const NoteDraft &draft, const QStringList &finalPaths,
                                 const NoteFilesStamp &files)
{
    runBlocking<bool>([&] {
        QList<Placement> placements = loadPlacements();
        placements.prepend({saveID, m_held.contains(saveID) ? m_held.value(saveID).draft : draft, finalPaths, files});
        persistPlacements(placements);
        return true;
    });
}

void DraftStore::beginSave(const QUuid &saveID, const NoteDraft &draft)
{
    enqueue([this, saveID, draft] { m_held.insert(saveID, Held{draft}); });
}

void DraftStore::putAwaySave(const QUuid &saveID)
{
    enqueue([this, saveID] {
        // A save that has already ended has nothing left to hold.
        if (const auto it = m_held.find(saveID); it != m_held.end())
            it->putAway = true;
    });
}

bool DraftStore::isHeldBySave(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID)
{
    return runBlocking<bool>([&] {
        return std::any_of(m_held.cbegin(), m_held.cend(),
                           [&](const Held &held) { return held.draft.hasKey(contextSavePath, editingNoteID); });
    });
}

void DraftStore::finishSave(const QUuid &saveID, const NoteDraft &draft, bool succeeded)
{
    enqueue([this, saveID, draft, succeeded] {
        // The draft as the store keeps it now, which may have taken a key of its own meanwhile.
        const NoteDraft held = m_held.contains(saveID) ? m_held.take(saveID).draft : draft;
        if (succeeded)
            settleSaved(held);
        forgetPlacement(saveID);
    });
}

void DraftStore::settleUnfinishedSaves()
{
    const QList<Placement> placements = runBlocking<QList<Placement>>([this] { return loadPlacements(); });
    for (const Placement &placement : placements) {
        // Looked at here, off the store's thread: the folder may be on a share that doesn't answer.
        // A file stands as the save made it by its bytes, which a share that numbers its files afresh
        // keeps, as the rescue judges it; a placement an earlier version noted, by its identity.
        bool written = false;
        for (qsizetype i = 0; i < placement.finalPaths.size() && !written; ++i)
            written = placement.files.files().value(i).exists
                      && placement.files.fileStandsAt(i, placement.finalPaths.at(i));
        qCInfo(lcDrafts, "A save cut short had %s its note", written ? "written" : "not written");
        runBlocking<bool>([&] {
            if (written)
                settleSaved(placement.draft);
            forgetPlacement(placement.saveID);
            return true;
        });
    }
}

} // namespace quillane
