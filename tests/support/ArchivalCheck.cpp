/*
 * Reads the bytes of a PDF twice: first raw, for the header and the end of the file, then through
 * qpdf, for its objects, catalog, XMP and document information. The faults found go into one list
 * that is passed by reference through the helpers, so the walk carries on after a fault and one
 * call can report several. Three things cut it short: an exception, an absent XMP stream and an
 * absent information dictionary. The comparison of the information with the XMP comes last, as it
 * needs the properties parsed from the stream.
 */
#include "ArchivalCheck.h"

// Has to stand before the first qpdf header, which reads it; at 4 the headers leave out
// PointerHolder, and stream data comes as the std::shared_ptr used below.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include <QDateTime>
#include <QMap>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <exception>
#include <set>

namespace pdftest {

namespace {

QString utf8(const std::string &s)
{
    return QString::fromStdString(s);
}

// The XMP properties the document information must agree with, by their qualified names; a
// property given as a list (rdf:Alt, rdf:Seq, rdf:Bag) keeps its first item.
QMap<QString, QString> xmpProperties(const QByteArray &xml, QStringList &problems)
{
    QMap<QString, QString> out;
    QXmlStreamReader reader(xml);
    QStringList path;
    QString text;
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement()) {
            path.append(reader.qualifiedName().toString());
            text.clear();
        } else if (reader.isCharacters()) {
            // The reader may hand over one run of text in several pieces, so they are joined until
            // the next tag clears them.
            text += reader.text();
        } else if (reader.isEndElement()) {
            const QString name = path.takeLast();
            QString property = name;
            // The item's own name is already off the path here. With dc:title, rdf:Alt, rdf:li the
            // path ends in dc:title, rdf:Alt, so the second from the end is the property that the
            // text belongs to.
            if (name == QLatin1String("rdf:li") && path.size() >= 2)
                property = path[path.size() - 2];
            // The first value stays: when dc:title itself closes after its list, its text is only
            // the white space left there, and the contains test keeps that from replacing the
            // item. An empty element is still entered, and so counts as present.
            if (property != QLatin1String("rdf:Description") && property != QLatin1String("rdf:RDF")
                && property != QLatin1String("x:xmpmeta") && !property.startsWith(QLatin1String("rdf:"))
                && !out.contains(property)) {
                out.insert(property, text);
            }
            text.clear();
        }
    }
    // What was read before the error is still returned, so the comparisons go on with it.
    if (reader.hasError())
        problems.append(QStringLiteral("XMP is not well-formed XML: ") + reader.errorString());
    return out;
}

// A PDF date "D:YYYYMMDDHHmmSS+HH'mm'" (or ending in Z); invalid when it has another form.
QDateTime pdfDate(const QString &s)
{
    static const QRegularExpression form(QStringLiteral(
        "^D:(\\d{4})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(\\d{2})(?:Z(?:00'00'?)?|([+-])(\\d{2})'(\\d{2})'?)$"));
    const QRegularExpressionMatch m = form.match(s);
    if (!m.hasMatch())
        return {};
    const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
    const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
    // Stays 0 for a date ending in Z, which leaves the sign group empty. Otherwise it is in
    // seconds: -05'30' gives -(5 * 3600 + 30 * 60) = -19800.
    int offset = 0;
    if (!m.captured(7).isEmpty())
        offset = (m.captured(7) == QLatin1String("-") ? -1 : 1)
                 * (m.captured(8).toInt() * 3600 + m.captured(9).toInt() * 60);
    // The form checks digits only; a month of 13 passes it but makes an invalid QDate, and so an
    // invalid result here.
    return QDateTime(date, time, Qt::OffsetFromUTC, offset);
}

// The type is tested first because getName is meant for names only. The name is given with its
// slash, as qpdf returns it.
bool isName(QPDFObjectHandle o, const char *name)
{
    return o.isName() && o.getName() == name;
}

// Declared ahead because the two functions call each other to go down through nested direct
// objects.
void checkDictionary(QPDFObjectHandle dict, int objectId, QStringList &problems);

// Every dictionary inside an object, direct ones included; indirect ones are checked on their own.
void checkObject(QPDFObjectHandle object, int objectId, QStringList &problems)
{
    if (object.isStream()) {
        checkDictionary(object.getDict(), objectId, problems);
    } else if (object.isDictionary()) {
        checkDictionary(object, objectId, problems);
    } else if (object.isArray()) {
        // Following indirect items here would report their faults twice, and could go round for
        // ever where objects refer back to each other, as a page and its parent do.
        for (QPDFObjectHandle item : object.aitems()) {
            if (!item.isIndirect())
                checkObject(item, objectId, problems);
        }
    }
}

void checkDictionary(QPDFObjectHandle dict, int objectId, QStringList &problems)
{
    for (auto &entry : dict.ditems()) {
        if (!entry.second.isIndirect() && (entry.second.isDictionary() || entry.second.isArray()))
            checkObject(entry.second, objectId, problems);
    }
    const QString where = QStringLiteral(" (object %1)").arg(objectId);
    // getKey gives a null object for an absent key, so the type tests simply fail and need no
    // hasKey before them.
    QPDFObjectHandle interpolate = dict.getKey("/Interpolate");
    if (interpolate.isBool() && interpolate.getBoolValue())
        problems.append(QStringLiteral("/Interpolate true") + where);
    if (dict.hasKey("/TR"))
        problems.append(QStringLiteral("transfer function /TR") + where);
    if (dict.hasKey("/TR2") && !isName(dict.getKey("/TR2"), "/Default"))
        problems.append(QStringLiteral("transfer function /TR2") + where);
    QPDFObjectHandle action = dict.getKey("/S");
    if (isName(action, "/JavaScript") || isName(action, "/Launch") || dict.hasKey("/JS"))
        problems.append(QStringLiteral("JavaScript or launch action") + where);
    if (isName(dict.getKey("/Type"), "/Font")) {
        QPDFObjectHandle subtype = dict.getKey("/Subtype");
        // The return leaves the whole function, so a check added below this block would not see
        // these fonts. Their direct entries were already visited at the top.
        if (isName(subtype, "/Type3") || isName(subtype, "/Type0"))
            return; // a Type 3 font is its own glyphs; a Type 0 font is checked through its descendant
        QPDFObjectHandle descriptor = dict.getKey("/FontDescriptor");
        if (!descriptor.isDictionary()
            || !(descriptor.getKey("/FontFile").isStream() || descriptor.getKey("/FontFile2").isStream()
                 || descriptor.getKey("/FontFile3").isStream())) {
            // unparse gives text for an object of whatever type, so a font without /BaseFont is
            // reported as null.
            problems.append(QStringLiteral("font not embedded: ") + utf8(dict.getKey("/BaseFont").unparse()) + where);
        }
    }
}

} // namespace

QStringList archivalProblems(const QByteArray &bytes)
{
    QStringList problems;
    // The header line, then a comment of at least four bytes of 128 or more.
    static const QRegularExpression header(QStringLiteral("^%PDF-\\d\\.\\d\\r?\\n%"));
    // Twelve bytes are enough: eight for %PDF-1.7, two for the longest line end and one for the
    // percent sign. Latin-1 maps each byte to one character, so binary bytes do no harm.
    if (!header.match(QString::fromLatin1(bytes.left(12))).hasMatch()) {
        problems.append(QStringLiteral("no %PDF- header line followed by a comment"));
    } else {
        // The search starts at 1 to pass the file's first percent sign. After %PDF-1.7 and a
        // single line feed the second is at 9, so bytes 10 to 13 are tested; a file that ends
        // sooner counts fewer than four.
        const qsizetype comment = bytes.indexOf('%', 1) + 1;
        int high = 0;
        for (qsizetype i = comment; i < bytes.size() && i < comment + 4; ++i)
            high += (uchar(bytes[i]) >= 128) ? 1 : 0;
        if (high < 4)
            problems.append(QStringLiteral("header comment lacks four binary bytes"));
    }
    // The last marker is the one that counts, as a file with appended updates has several. One
    // line end may follow it.
    const qsizetype eof = bytes.lastIndexOf("%%EOF");
    const QByteArray after = eof < 0 ? QByteArray() : bytes.mid(eof + 5);
    if (eof < 0 || !(after.isEmpty() || after == "\n" || after == "\r\n" || after == "\r"))
        problems.append(QStringLiteral("data after %%EOF"));

    try {
        QPDF pdf;
        // Keeps warnings from being printed; they are still collected, which anyWarnings below
        // relies on.
        pdf.setSuppressWarnings(true);
        // qpdf reads from this memory without copying it, so the bytes must outlive pdf.
        pdf.processMemoryFile("check.pdf", bytes.constData(), size_t(bytes.size()));
        if (pdf.anyWarnings())
            problems.append(QStringLiteral("the file needed repair to be read"));
        QPDFObjectHandle trailer = pdf.getTrailer();
        // Reached only by a file that opens without a password being supplied; one that needs it
        // throws and is reported as unreadable.
        if (pdf.isEncrypted() || trailer.hasKey("/Encrypt"))
            problems.append(QStringLiteral("encrypted"));
        QPDFObjectHandle id = trailer.getKey("/ID");
        if (!id.isArray() || id.getArrayNItems() != 2 || !id.getArrayItem(0).isString())
            problems.append(QStringLiteral("no trailer /ID"));

        for (QPDFObjectHandle &object : pdf.getAllObjects())
            checkObject(object, object.getObjectID(), problems);
        // The trailer is passed separately, under 0, a number that no real object has.
        checkObject(trailer, 0, problems);

        QPDFObjectHandle root = pdf.getRoot();
        QPDFObjectHandle names = root.getKey("/Names");
        if (names.isDictionary() && names.hasKey("/JavaScript"))
            problems.append(QStringLiteral("document-level JavaScript"));
        if (root.hasKey("/AA"))
            problems.append(QStringLiteral("document additional actions"));

        QPDFObjectHandle intents = root.getKey("/OutputIntents");
        bool intentOk = false;
        if (intents.isArray()) {
            // One fitting intent is enough, whatever the others hold. The profile is measured
            // after decoding, and only its size is looked at.
            for (QPDFObjectHandle intent : intents.aitems()) {
                QPDFObjectHandle profile = intent.getKey("/DestOutputProfile");
                if (isName(intent.getKey("/S"), "/GTS_PDFA1") && profile.isStream()
                    && profile.getStreamData(qpdf_dl_all)->getSize() > 128)
                    intentOk = true;
            }
        }
        if (!intentOk)
            problems.append(QStringLiteral("no PDF/A output intent with an embedded ICC profile"));

        QPDFObjectHandle metadata = root.getKey("/Metadata");
        if (!metadata.isStream()) {
            problems.append(QStringLiteral("no XMP metadata stream"));
            return problems;
        }
        if (metadata.getDict().hasKey("/Filter"))
            problems.append(QStringLiteral("XMP metadata stream is filtered"));
        std::shared_ptr<Buffer> data = metadata.getStreamData(qpdf_dl_all);
        const QByteArray xmp(reinterpret_cast<const char *>(data->getBuffer()), qsizetype(data->getSize()));
        const QMap<QString, QString> props = xmpProperties(xmp, problems);
        // An absent property gives an empty string here, so it is reported just like a wrong
        // value.
        if (props.value(QStringLiteral("pdfaid:part")) != QLatin1String("2"))
            problems.append(QStringLiteral("XMP pdfaid:part is not 2"));
        if (props.value(QStringLiteral("pdfaid:conformance")) != QLatin1String("B"))
            problems.append(QStringLiteral("XMP pdfaid:conformance is not B"));

        QPDFObjectHandle info = trailer.getKey("/Info");
        if (!info.isDictionary()) {
            problems.append(QStringLiteral("no document information"));
            return problems;
        }
        const struct
        {
            const char *key;
            const char *xmp;
        } texts[] = {{"/Title", "dc:title"},        {"/Author", "dc:creator"},       {"/Subject", "dc:description"},
                     {"/Keywords", "pdf:Keywords"}, {"/Creator", "xmp:CreatorTool"}, {"/Producer", "pdf:Producer"}};
        for (const auto &t : texts) {
            QPDFObjectHandle value = info.getKey(t.key);
            const QString property = QString::fromLatin1(t.xmp);
            const bool inInfo = value.isString();
            // Absent from both is no fault. An entry that is not a string counts as absent.
            if (inInfo != props.contains(property)) {
                problems.append(QStringLiteral("%1 is in only one of the document information and the XMP").arg(t.key));
            } else if (inInfo && utf8(value.getUTF8Value()) != props.value(property)) {
                // All four values go in with one arg call, so a %3 inside a title is not taken for
                // a place to fill.
                problems.append(QStringLiteral("%1 \"%2\" differs from XMP %3 \"%4\"")
                                    .arg(t.key, utf8(value.getUTF8Value()), property, props.value(property)));
            }
        }
        const struct
        {
            const char *key;
            const char *xmp;
        } dates[] = {{"/CreationDate", "xmp:CreateDate"}, {"/ModDate", "xmp:ModifyDate"}};
        for (const auto &d : dates) {
            QPDFObjectHandle value = info.getKey(d.key);
            const QString property = QString::fromLatin1(d.xmp);
            if (value.isString() != props.contains(property)) {
                problems.append(QStringLiteral("%1 is in only one of the document information and the XMP").arg(d.key));
                continue;
            }
            if (!value.isString())
                continue;
            const QString raw = utf8(value.getUTF8Value());
            const QDateTime inInfo = pdfDate(raw);
            const QDateTime inXmp = QDateTime::fromString(props.value(property), Qt::ISODate);
            // Valid dates are compared as moments, not as text: D:20240101100000+10'00' equals
            // 2024-01-01T00:00:00Z.
            if (!inInfo.isValid())
                problems.append(QStringLiteral("%1 \"%2\" is not a D:YYYYMMDDHHmmSS+HH'mm' date").arg(d.key, raw));
            else if (!inXmp.isValid() || inInfo != inXmp)
                problems.append(QStringLiteral("%1 \"%2\" differs from XMP %3 \"%4\"")
                                    .arg(d.key, raw, property, props.value(property)));
        }
    } catch (const std::exception &e) {
        // Faults found before the exception stay in the list, but the checks after it have not
        // run.
        problems.append(QStringLiteral("unreadable: ") + QString::fromLocal8Bit(e.what()));
    }
    return problems;
}

} // namespace pdftest
