/*
 * Chooses where a PDF writer comes from: a factory set by the program, else the entry point found
 * in the loadable part.
 */
#include "Vellumcraft/NotePdfWriter.h"

#include <atomic>

namespace quillane {

namespace {
// Atomic, since make() may read it on one thread while setLinked() changes it on another.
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
    // A failed load returns its error before the entry point is called.
    const auto make = PartLoader::entry<Make>(QString::fromLatin1(partName), makeEntry, folders);
    if (!make.ok())
        return make.error();
    return std::unique_ptr<NotePdfWriter>(make.value()());
}

void NotePdfWriter::setLinked(Make make)
{
    g_linked = make;
}

} // namespace quillane
