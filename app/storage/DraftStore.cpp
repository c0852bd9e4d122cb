#include "app/storage/DraftStore.h"

#include "platform/core/Clock.h"
#include "Vellumcraft/JsonCoding.h"
#include "platform/core/Logging.h"
#include "platform/core/PrivateFiles.h"
#include "Vellumcraft/TextUtils.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLoggingCategory>
#include <QSaveFile>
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

bool makePrivateFolder(const QString &folder)
{
    return PrivateFiles::makeFolder(folder);
}

// The runtime folder is the user's own (0700, removed at logout) and so a safe home for drafts
// when there is no data folder; the shared temporary folder is used only through a fresh
// folder of our own, never under a fixed name another user could have made first.
QString privateFallbackFolder()
{
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) {
        struct stat st {};
        if (::stat(QFile::encodeName(runtime).constData(), &st) == 0 && S_ISDIR(st.st_mode)
            && st.st_uid == ::getuid() && (st.st_mode & 077) == 0)
            return runtime + QStringLiteral("/quillane");
    }
    QByteArray pattern = QFile::encodeName(QDir::tempPath() + QStringLiteral("/quillane-XXXXXX"));
    if (::mkdtemp(pattern.data()))
        return QFile::decodeName(pattern);
    return {};
}

} // namespace

QString DraftStore::defaultFilePath()
{
    QString data = qEnvironmentVariable("XDG_DATA_HOME");
    if (data.isEmpty() || !QDir::isAbsolutePath(data)) {
        const QString home = qEnvironmentVariable("HOME");
        data = home.isEmpty() || !QDir::isAbsolutePath(home) ? QString()
                                                             : home + QStringLiteral("/.local/share");
    }
    const QString folder = data.isEmpty() ? privateFallbackFolder() : data + QStringLiteral("/quillane");
    return QDir(folder.isEmpty() ? QDir::tempPath() : folder).filePath(fileName);
}

DraftStore &DraftStore::shared()
{
    static DraftStore store;
    return store;
}

DraftStore::DraftStore(Clock *clock) : DraftStore(defaultFilePath(), clock)
{
    // A failure here shows up, logged, at the first write.
    makePrivateFolder(QFileInfo(m_filePath).absolutePath());
}

DraftStore::DraftStore(const QString &filePath, Clock *clock)
    : m_filePath(filePath), m_clock(clock ? *clock : Clock::system())
{
    m_ioQueue.setMaxThreadCount(1);
    m_ioQueue.setExpiryTimeout(-1);
    m_ioQueue.setObjectName(QStringLiteral("com.quillane.draftstore"));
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
    QFile file(m_filePath);
    if (!file.exists())
        return loaded;
    if (!file.open(QIODevice::ReadOnly)) {
        loaded.damaged = true;
        return loaded;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        loaded.damaged = true;
        return loaded;
    }
    const auto parsed = json::parse(bytes);
    if (!parsed || !parsed.value().isArray()) {
        loaded.damaged = true;
        return loaded;
    }
    const QDateTime oldest = m_clock.now().addSecs(-maxAgeSeconds);
    // One draft that does not read must not take the others with it.
    for (const QJsonValue &element : parsed.value().toArray()) {
        auto draft = NoteDraft::fromJson(element);
        if (!draft) {
            loaded.damaged = true;
            continue;
        }
        if (draft.value().updatedAt > oldest)
            loaded.drafts.append(std::move(draft).value());
    }
    return loaded;
}

bool DraftStore::moveAside() const
{
    const QString stamp = m_clock.now().toUTC().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = m_filePath + QStringLiteral(".unreadable-") + stamp;
    for (int n = 2; QFileInfo::exists(aside); ++n)
        aside = m_filePath + QStringLiteral(".unreadable-") + stamp + QLatin1Char('-') + QString::number(n);
    if (::rename(QFile::encodeName(m_filePath).constData(), QFile::encodeName(aside).constData()) != 0)
        return false;
    qCWarning(lcDrafts).noquote() << "Drafts file could not be read whole; kept it as"
                                  << logging::privatePath(aside);
    return true;
}

bool DraftStore::persist(const QList<NoteDraft> &drafts, bool moveAsideFirst)
{
    if (moveAsideFirst && QFileInfo::exists(m_filePath) && !moveAside()) {
        // Writing now would destroy the drafts we could not read.
        qCCritical(lcDrafts).noquote()
            << "Failed to persist drafts:" << QStringLiteral("the unreadable drafts file could not be moved aside");
        return false;
    }
    const QList<NoteDraft> kept = drafts.mid(0, maxDrafts);
    if (kept.isEmpty()) {
        QFile::remove(m_filePath);
        return !QFileInfo::exists(m_filePath);
    }
    QJsonArray array;
    for (const NoteDraft &d : kept)
        array.append(d.toJson());
    QSaveFile file(m_filePath);
    if (!file.open(QIODevice::WriteOnly)) {
        qCCritical(lcDrafts).noquote() << "Failed to persist drafts:" << file.errorString();
        return false;
    }
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(json::encode(array));
    if (!file.commit()) {
        qCCritical(lcDrafts).noquote() << "Failed to persist drafts:" << file.errorString();
        return false;
    }
    return true;
}

bool DraftStore::upsert(const NoteDraft &draft)
{
    Loaded loaded = loadAll();
    loaded.drafts.removeIf([&](const NoteDraft &d) { return d.hasKey(draft.contextSavePath, draft.editingNoteID); });
    if (!draft.isEmpty())
        loaded.drafts.prepend(draft);
    return persist(loaded.drafts, loaded.damaged);
}

bool DraftStore::clear(const QString &contextSavePath, const std::optional<QUuid> &editingNoteID)
{
    Loaded loaded = loadAll();
    loaded.drafts.removeIf([&](const NoteDraft &d) { return d.hasKey(contextSavePath, editingNoteID); });
    return persist(loaded.drafts, loaded.damaged);
}

std::optional<NoteDraft> DraftStore::findDraft(const QString &contextSavePath,
                                               const std::optional<QUuid> &editingNoteID)
{
    return runBlocking<std::optional<NoteDraft>>([&]() -> std::optional<NoteDraft> {
        for (const NoteDraft &d : loadAll().drafts)
            if (d.hasKey(contextSavePath, editingNoteID))
                return d;
        return std::nullopt;
    });
}

QList<NoteDraft> DraftStore::allDrafts()
{
    return runBlocking<QList<NoteDraft>>([&] {
        QList<NoteDraft> drafts = loadAll().drafts;
        std::stable_sort(drafts.begin(), drafts.end(),
                         [](const NoteDraft &a, const NoteDraft &b) { return a.updatedAt > b.updatedAt; });
        return drafts;
    });
}

void DraftStore::saveDraft(const NoteDraft &draft)
{
    enqueue([this, draft] { upsert(draft); });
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
                           const QString &newContextSavePath, const std::optional<QUuid> &newEditingNoteID)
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
        loaded.drafts.removeIf([&](const NoteDraft &d) { return d.hasKey(newContextSavePath, newEditingNoteID); });
        loaded.drafts.prepend(moved);
        return persist(loaded.drafts, loaded.damaged);
    });
}

void DraftStore::waitForQueuedWork()
{
    runBlocking<bool>([] { return true; });
}

} // namespace quillane
