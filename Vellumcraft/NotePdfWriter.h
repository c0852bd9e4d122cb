#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/PDFGenerationError.h"
#include "platform/core/PartLoader.h"
#include "platform/core/Result.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <memory>

namespace quillane {

struct FileNote;

// Makes the PDF of a note. The writer that draws it (cairo, pango, qpdf, lcms2) is a part of the
// application loaded when a note is first written, libquillane-pdf.so: what saves notes holds
// this, so a start that writes no PDF maps none of those libraries. Any thread.
class NotePdfWriter
{
public:
    // What the part exports: a new writer, owned by the caller.
    using Make = NotePdfWriter *(*)();
    static constexpr const char *partName = "pdf";
    static constexpr const char *makeEntry = "quillaneNotePdfWriter";

    virtual ~NotePdfWriter() = default;

    // The bytes of the PDF, with the document information taken from the note.
    virtual Result<QByteArray, PDFGenerationError> write(const DocumentSettingsSnapshot &settings,
                                                         const FileNote &note) const = 0;

    // A new writer: the linked-in one when the program set one, else the part's from the default
    // folders, or why the part couldn't be loaded.
    static Result<std::unique_ptr<NotePdfWriter>, QString> make();
    // A new writer from the part in `folders`, or why it couldn't be loaded.
    static Result<std::unique_ptr<NotePdfWriter>, QString> make(const QStringList &folders);
    // For a program that links the writer itself (tests, benchmarks): `make()` uses `make` instead
    // of the part from then on; nullptr goes back to the part.
    static void setLinked(Make make);
};

} // namespace quillane
