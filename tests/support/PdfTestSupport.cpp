/*
 * Builds the settings and the note that PDF tests render, then examines the resulting file with
 * command-line tools. writePdf() puts the bytes on disk after the archival check, and its path
 * goes to the readers, which run qpdf, pdftotext or pdfinfo through runTool() and parse the
 * output. Failures are recorded in the running test without stopping it, so the readers return
 * empty values or -1 when a tool gives nothing usable.
 */
#include "PdfTestSupport.h"

#include "ArchivalCheck.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTimeZone>

#include <gtest/gtest.h>

using namespace quillane;

namespace pdftest {

QHash<PDFField, QString> SettingsBuilder::legalLabels()
{
    return {{PDFField::referenceNumber, QStringLiteral("Matter No.")},
            {PDFField::primaryName, QStringLiteral("Client")},
            {PDFField::secondaryName, QStringLiteral("Matter")},
            {PDFField::category, QStringLiteral("Matter Type")},
            {PDFField::date, QStringLiteral("Date")},
            {PDFField::author, QStringLiteral("Author")},
            {PDFField::telephone, QStringLiteral("Telephone")},
            {PDFField::duration, QStringLiteral("Duration")}};
}

std::shared_ptr<DocumentSettingsSnapshot> SettingsBuilder::build() const
{
    // C++ requires designated initializers in the order the members are declared, so keep to that
    // order when adding one. The time format is fixed here; the other values come from the
    // builder's fields.
    return std::make_shared<DocumentSettingsSnapshot>(
        DocumentSettingsSnapshot::Values{.pageSize = pageSize,
                                         .pageMargins = margins,
                                         .logoImageData = logo,
                                         .dateFormatStyle = dateStyle,
                                         .labels = labels,
                                         .timeFormat = LayoutConstants::TimeFormat::twelveHour,
                                         .attendeesLabel = attendeesLabel,
                                         .callWithLabel = callWithLabel,
                                         .logoMaxHeight = logoMaxHeight,
                                         .letterheadDetail = letterheadDetail});
}

FileNote sampleNote(const QString &body)
{
    const QUrl folder = QUrl::fromLocalFile(QStringLiteral("/matters/013456 - SMITH John - Estate of"));
    return FileNote{.context = MatterContext(folder, folder, QStringLiteral("013456"), QStringLiteral("SMITH John"),
                                             QStringLiteral("Estate of")),
                    .noteType = NoteType::telephoneAttendance(),
                    .noteDescription = QStringLiteral("Call with agent"),
                    .bodyText = body,
                    .createdAt = QDateTime(QDate(2026, 1, 8), QTime(14, 30), Qt::UTC),
                    .author = QStringLiteral("Sam Lawyer")};
}

QByteArray runTool(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that isn't found, one that crashes and one still running after 30 seconds all end
    // here with an empty result. A bad exit code below still returns the output.
    if (!process.waitForFinished(30000) || process.exitStatus() != QProcess::NormalExit) {
        ADD_FAILURE() << "could not run " << program.toStdString();
        return {};
    }
    // qpdf exits with 3 for warnings, which still come with a full answer.
    if (process.exitCode() != 0 && process.exitCode() != 3)
        ADD_FAILURE() << program.toStdString() << " failed: " << process.readAllStandardError().toStdString();
    return process.readAllStandardOutput();
}

QString writePdf(const QString &name, const QByteArray &bytes)
{
    for (const QString &problem : archivalProblems(bytes))
        ADD_FAILURE() << name.toStdString() << " is not PDF/A-2B: " << problem.toStdString();
    const QString path = QDir::home().filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // The file is flushed and closed when `file` goes out of scope, so a tool given the returned
    // path reads all of it.
    file.write(bytes);
    return path;
}

QJsonObject qpdfObjects(const QString &pdfPath)
{
    const QByteArray json = runTool(QStringLiteral("qpdf"),
                                    {QStringLiteral("--json=2"), QStringLiteral("--json-key=qpdf"), pdfPath});
    // Version 2 output holds an array of two: a header, then the object map. Output that can't be
    // parsed gives an empty array, hence the size check.
    const QJsonArray qpdf = QJsonDocument::fromJson(json).object().value(QStringLiteral("qpdf")).toArray();
    return qpdf.size() > 1 ? qpdf.at(1).toObject() : QJsonObject();
}

namespace {

// Follows one indirect reference: "12 0 R" is looked up as "obj:12 0 R" and gives its value, or
// its stream entry if it is a stream. Direct values come back unchanged.
QJsonValue resolve(const QJsonObject &objects, const QJsonValue &v)
{
    if (v.isString() && v.toString().endsWith(QLatin1String(" R"))) {
        const QJsonObject o = objects.value(QStringLiteral("obj:") + v.toString()).toObject();
        return o.contains(QStringLiteral("value")) ? o.value(QStringLiteral("value"))
                                                   : o.value(QStringLiteral("stream"));
    }
    return v;
}

// Adds each element before its children, which gives document order. `prefix` carries the
// ancestors: an /LI inside a top-level /L is added as "L>LI", right after "L". A /K may be one
// child or an array, so arrays are flattened under the same prefix.
void walk(const QJsonObject &objects, const QJsonValue &node, const QString &prefix, QStringList &out)
{
    const QJsonValue value = resolve(objects, node);
    if (value.isArray()) {
        for (const QJsonValue &kid : value.toArray())
            walk(objects, kid, prefix, out);
        return;
    }
    if (!value.isObject())
        return; // a marked-content id
    const QJsonObject element = value.toObject();
    const QString type = prefix + element.value(QStringLiteral("/S")).toString().mid(1);
    out.append(type);
    if (element.contains(QStringLiteral("/K")))
        walk(objects, element.value(QStringLiteral("/K")), type + QLatin1Char('>'), out);
}

} // namespace

QStringList structureOrder(const QString &pdfPath)
{
    const QJsonObject objects = qpdfObjects(pdfPath);
    QJsonObject root;
    // The keys don't tell which object is the catalog, so each one is checked by its /Type.
    // Without a catalog or a structure tree the result is an empty list.
    for (auto it = objects.begin(); it != objects.end(); ++it) {
        const QJsonObject value = it.value().toObject().value(QStringLiteral("value")).toObject();
        if (value.value(QStringLiteral("/Type")).toString() == QLatin1String("/Catalog"))
            root = value;
    }
    const QJsonValue treeRoot = resolve(objects, root.value(QStringLiteral("/StructTreeRoot")));
    QStringList out;
    walk(objects, treeRoot.toObject().value(QStringLiteral("/K")), QString(), out);
    return out;
}

QString pageText(const QString &pdfPath, int page)
{
    return QString::fromUtf8(runTool(QStringLiteral("pdftotext"),
                                     {QStringLiteral("-f"), QString::number(page), QStringLiteral("-l"),
                                      QString::number(page), QStringLiteral("-layout"), pdfPath, QStringLiteral("-")}));
}

int pageCount(const QString &pdfPath)
{
    const QString info = QString::fromUtf8(runTool(QStringLiteral("pdfinfo"), {pdfPath}));
    const QRegularExpressionMatch match = QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(info);
    // No match, for instance after a failed run, gives -1, which no page count can equal.
    return match.hasMatch() ? match.captured(1).toInt() : -1;
}

} // namespace pdftest
