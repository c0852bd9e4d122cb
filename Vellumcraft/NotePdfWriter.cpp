#include "Vellumcraft/NotePdfWriter.h"

#include <atomic>

namespace quillane {

namespace {
std::atomic<NotePdfWriter::Make> g_linked{nullptr};
} // namespace

Result<std::unique_ptr<NotePdfWriter>, QString> NotePdfWriter::make()
{
    if (const Make linked = g_linked.load())
        return std::unique_ptr<NotePdfWriter>(linked());
    return make(PartLoader::defaultFolders());
}

Result<std::unique_ptr<NotePdfWriter>, QString> NotePdfWriter::make(const QStringList &folders)
{
    const auto entry = PartLoader::entry(QString::fromLatin1(partName), makeEntry, folders);
    if (!entry.ok())
        return entry.error();
    return std::unique_ptr<NotePdfWriter>(reinterpret_cast<Make>(entry.value())());
}

void NotePdfWriter::setLinked(Make make)
{
    g_linked = make;
}

} // namespace quillane
