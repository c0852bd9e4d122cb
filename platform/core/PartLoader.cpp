#include "platform/core/PartLoader.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLibrary>
#include <QLoggingCategory>
#include <QMutex>
#include <QThreadPool>
#include <QTimer>

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcPart, "com.quillane.Quillane.modules", QtInfoMsg)

std::optional<QStringList> g_folders;

// One part loads at a time, so a first use that comes while the warm-up loads a part waits for the
// whole of it instead of racing the loader.
QMutex g_loading;

#if defined(__LP64__)
using ElfHeader = Elf64_Ehdr;
using ElfSegment = Elf64_Phdr;
using ElfSection = Elf64_Shdr;
constexpr unsigned char nativeClass = ELFCLASS64;
#else
using ElfHeader = Elf32_Ehdr;
using ElfSegment = Elf32_Phdr;
using ElfSection = Elf32_Shdr;
constexpr unsigned char nativeClass = ELFCLASS32;
#endif
constexpr unsigned char nativeByteOrder = __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__ ? ELFDATA2LSB : ELFDATA2MSB;
#if defined(__x86_64__)
constexpr int nativeMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr int nativeMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr int nativeMachine = EM_386;
#elif defined(__arm__)
constexpr int nativeMachine = EM_ARM;
#elif defined(__riscv)
constexpr int nativeMachine = EM_RISCV;
#elif defined(__powerpc64__)
constexpr int nativeMachine = EM_PPC64;
#else
constexpr int nativeMachine = EM_NONE; // not checked
#endif

// Whether [offset, offset + size) lies within a file of `fileSize` bytes.
bool within(quint64 offset, quint64 size, quint64 fileSize)
{
    return offset <= fileSize && size <= fileSize - offset;
}

// Why the file at `path` is not a whole library for this machine, or nothing. The loader maps each
// segment a library's program headers name whatever the file's length, and touching a page past the
// end of the file ends the process (SIGBUS): a part cut short by an interrupted upgrade or copy must
// be refused before it is loaded.
std::optional<QString> wholeLibraryProblem(const QString &path)
{
    // Not blocking: a FIFO or a device planted under the part's name is refused, not waited on.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    struct Closer
    {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat status;
    if (::fstat(fd, &status) != 0)
        return QString::fromLocal8Bit(std::strerror(errno));
    if (!S_ISREG(status.st_mode))
        return QStringLiteral("not a regular file");
    const auto fileSize = quint64(status.st_size);
    const auto readAt = [fd](void *into, quint64 size, quint64 offset) {
        return ::pread(fd, into, size, off_t(offset)) == ssize_t(size);
    };

    ElfHeader header{};
    if (fileSize < sizeof header || !readAt(&header, sizeof header, 0))
        return QStringLiteral("shorter than a library's header");
    if (std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0)
        return QStringLiteral("not a library");
    if (header.e_ident[EI_CLASS] != nativeClass || header.e_ident[EI_DATA] != nativeByteOrder
        || header.e_ident[EI_VERSION] != EV_CURRENT || header.e_type != ET_DYN
        || (nativeMachine != EM_NONE && header.e_machine != nativeMachine))
        return QStringLiteral("a library for another kind of machine");
    if (header.e_phentsize != sizeof(ElfSegment) || header.e_phnum == 0 || header.e_phnum == PN_XNUM)
        return QStringLiteral("its program headers are damaged");
    if (!within(header.e_phoff, quint64(header.e_phnum) * sizeof(ElfSegment), fileSize))
        return QStringLiteral("cut short before its program headers");

    bool loads = false;
    for (quint64 i = 0; i < header.e_phnum; ++i) {
        ElfSegment segment{};
        if (!readAt(&segment, sizeof segment, header.e_phoff + i * sizeof segment))
            return QStringLiteral("its program headers can't be read");
        loads = loads || segment.p_type == PT_LOAD;
        // Every segment: the loaded ones, and the dynamic section and notes the loader reads.
        if (segment.p_type != PT_NULL && !within(segment.p_offset, segment.p_filesz, fileSize))
            return QStringLiteral("cut short: %1 of %2 bytes")
                .arg(fileSize)
                .arg(quint64(segment.p_offset) + quint64(segment.p_filesz));
    }
    if (!loads)
        return QStringLiteral("it has nothing to load");
    if (header.e_shoff != 0
        && (header.e_shentsize != sizeof(ElfSection)
            || !within(header.e_shoff, quint64(header.e_shnum) * sizeof(ElfSection), fileSize)))
        return QStringLiteral("cut short before its section headers");

    return std::nullopt;
}

// Loads the part into `library`; nothing, or why it couldn't be loaded.
std::optional<QString> loadPart(QLibrary &library, const QString &name, const QStringList &folders)
{
    const QString fileName = QStringLiteral("libquillane-%1.so").arg(name);
    for (const QString &folder : folders) {
        const QString path = QDir(folder).filePath(fileName);
        if (!QFileInfo(path).isFile())
            continue;
        const QMutexLocker lock(&g_loading);
        if (const std::optional<QString> problem = wholeLibraryProblem(path)) {
            qCWarning(lcPart, "Could not load %s: %s", qUtf8Printable(path), qUtf8Printable(*problem));
            return QStringLiteral("%1 is damaged or incomplete").arg(fileName);
        }
        // Every symbol resolved now: a part that doesn't fit this build fails here, not mid-feature.
        library.setFileName(path);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        if (!library.load()) {
            qCWarning(lcPart, "Could not load %s: %s", qUtf8Printable(path), qUtf8Printable(library.errorString()));
            return library.errorString();
        }
        return std::nullopt;
    }
    qCWarning(lcPart, "%s is not installed", qUtf8Printable(fileName));
    return QStringLiteral("%1 is not installed").arg(fileName);
}
} // namespace

QStringList PartLoader::defaultFolders()
{
    if (g_folders)
        return *g_folders;
    const QString programFolder = QCoreApplication::applicationDirPath();
    return {programFolder, QDir::cleanPath(programFolder + QStringLiteral("/" QUILLANE_PART_SUBDIR))};
}

void PartLoader::setDefaultFolders(std::optional<QStringList> folders)
{
    g_folders = std::move(folders);
}

Result<QFunctionPointer, QString> PartLoader::address(const QString &name, const char *symbol,
                                                      const QStringList &folders)
{
    QLibrary library;
    if (const std::optional<QString> error = loadPart(library, name, folders))
        return *error;
    if (QFunctionPointer function = library.resolve(symbol))
        return function;
    return QStringLiteral("%1 has no %2").arg(library.fileName(), QString::fromLatin1(symbol));
}

void PartLoader::preloadInBackground(const QStringList &names, const QStringList &folders)
{
    QTimer::singleShot(0, QCoreApplication::instance(), [names, folders] {
        QThreadPool::globalInstance()->start([names, folders] {
            for (const QString &name : names) {
                QLibrary library; // a loaded part stays loaded when this goes
                loadPart(library, name, folders);
            }
        });
    });
}

} // namespace quillane
