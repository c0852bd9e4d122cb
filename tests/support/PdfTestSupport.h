#pragma once

#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/FileNote.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <memory>

namespace pdftest {

// Legal-profile labels on A4 with standard margins, no logo, 12-hour time, medium dates.
struct SettingsBuilder
{
    quillane::LayoutConstants::PageSize pageSize = quillane::LayoutConstants::PageSize::a4;
    quillane::LayoutConstants::PageMargins margins = quillane::LayoutConstants::PageMargins::standard;
    std::optional<QByteArray> logo;
    quillane::LayoutConstants::DateFormatStyle dateStyle = quillane::LayoutConstants::DateFormatStyle::medium;
    QHash<quillane::PDFField, QString> labels = legalLabels();
    QString attendeesLabel = QStringLiteral("Attendees");
    QString callWithLabel = QStringLiteral("Call with");
    double logoMaxHeight = 48;
    QString letterheadDetail;

    static QHash<quillane::PDFField, QString> legalLabels();
    std::shared_ptr<quillane::DocumentSettingsSnapshot> build() const;
};

// Telephone Attendance on 8 January 2026 at 2:30 pm (UTC) for matter 013456, SMITH John, Estate of.
quillane::FileNote sampleNote(const QString &body);

// Runs a command-line tool and returns its standard output; fails the test when it can't run.
QByteArray runTool(const QString &program, const QStringList &arguments);
// Writes a PDF under the test's home folder and returns its path. Every PDF the tests write goes
// through here and must pass the archival self-check (ArchivalCheck.h): each fault fails the test.
QString writePdf(const QString &name, const QByteArray &bytes);
// qpdf's JSON of the file's objects, keyed "obj:N 0 R".
QJsonObject qpdfObjects(const QString &pdfPath);
// The structure tree below the root, as element types in document order ("H1", "P", "L", "LI"...).
QStringList structureOrder(const QString &pdfPath);
// Text of one page, as pdftotext reads it in layout order (pages count from 1).
QString pageText(const QString &pdfPath, int page);
int pageCount(const QString &pdfPath);

} // namespace pdftest
