#include "tests/app/storage/SaverFixtures.h"

#include <QDir>
#include <QFile>

namespace saverfixtures {

DocumentSettingsSnapshot documentSettings()
{
    return DocumentSettingsSnapshot({.pageSize = LayoutConstants::PageSize::a4,
                                     .pageMargins = LayoutConstants::PageMargins::standard,
                                     .dateFormatStyle = LayoutConstants::DateFormatStyle::long_,
                                     .timeFormat = LayoutConstants::TimeFormat::twentyFourHour,
                                     .attendeesLabel = QString(),
                                     .callWithLabel = QString(),
                                     .logoMaxHeight = 60.0});
}

FileNote makeNote(const QString &folder, const QString &description, const QString &body, const NoteType &type)
{
    const QUrl root = QUrl::fromLocalFile(folder);
    // An empty description becomes an absent one, so the note never carries an empty string there.
    // The attendees and the counterparty keep their outer blanks and one empty entry, so whatever
    // uses this note gets untrimmed input.
    return FileNote{.context = MatterContext(root, root, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                             QStringLiteral("Estate of")),
                    .noteType = type,
                    .noteDescription = description.isEmpty() ? std::nullopt : std::optional<QString>(description),
                    .bodyText = body,
                    .createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30)),
                    .author = QStringLiteral("Sam Lawyer"),
                    .firmName = QStringLiteral("Lawyer & Co"),
                    .attendees = {QStringLiteral(" Ann "), QString(), QStringLiteral("Bob")},
                    .counterparty = QStringLiteral(" Jane Citizen "),
                    .callDirection = CallDirection::incoming};
}

namespace {

// A one-page PDF with a correct cross-reference table, so any parser accepts it.
QByteArray minimalPdf(const QString &text)
{
    // Parentheses delimit a PDF string, so those in the text become blanks. The stream is not
    // compressed, which lets a test find the body by searching the bytes, as long as it is Latin-1
    // text without parentheses.
    QByteArray stream = "BT /F1 12 Tf 72 720 Td (" + text.toLatin1().replace('(', ' ').replace(')', ' ') + ") Tj ET";
    // The order is fixed: the entry at index i becomes object i + 1, and references such as "4 0
    // R" count on it.
    QList<QByteArray> objects = {
        "<< /Type /Catalog /Pages 2 0 R >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 595 842] /Contents 4 0 R /Resources << /Font << /F1 5 0 R >> >> >>",
        "<< /Length " + QByteArray::number(stream.size()) + " >>\nstream\n" + stream + "\nendstream",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    };
    QByteArray pdf = "%PDF-1.7\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // Taken before the object is appended, so it points at the object's number. The first is
        // 9, the length of the header line.
        offsets.append(pdf.size());
        pdf += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = pdf.size();
    pdf += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    // A cross-reference entry must be exactly 20 bytes, hence the padding and the blank before the
    // line end: offset 9 gives "0000000009 00000 n ".
    for (qsizetype o : offsets)
        pdf += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    pdf += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n"
           + QByteArray::number(xref) + "\n%%EOF\n";
    return pdf;
}

} // namespace

SavePdfWriter fakePdfWriter()
{
    return [](const DocumentSettingsSnapshot &, const FileNote &note) -> Result<QByteArray, SaveError> {
        return minimalPdf(note.bodyText);
    };
}

SavePdfWriter failingPdfWriter(std::optional<QString> reason)
{
    // The reason is captured by value because the writer outlives this call.
    return [reason](const DocumentSettingsSnapshot &, const FileNote &) -> Result<QByteArray, SaveError> {
        return SaveError::pdfGenerationFailed(reason);
    };
}

FileNoteManager makeManager(RecordingRoles &roles, FileSystem &fs)
{
    // One object fills all three roles, so a test finds everything recorded in one place.
    return FileNoteManager(roles, roles, roles, fs, fakePdfWriter());
}

QMap<QString, QByteArray> folderContents(const QString &folder)
{
    QMap<QString, QByteArray> contents;
    // Hidden entries are left out because QDir::Hidden is not set. A subfolder is listed too, with
    // empty contents, since it cannot be read as a file.
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot | QDir::System);
    for (const QString &name : names)
        contents.insert(name, readFile(QDir(folder).filePath(name)));
    return contents;
}

QStringList hiddenEntries(const QString &folder)
{
    QStringList hidden;
    const QStringList names = QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot
                                                     | QDir::System);
    for (const QString &name : names) {
        if (name.startsWith(QLatin1Char('.')))
            hidden.append(name);
    }
    return hidden;
}

QByteArray readFile(const QString &path)
{
    QFile f(path);
    // An unreadable or missing file gives the same empty result as an empty one.
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

} // namespace saverfixtures
