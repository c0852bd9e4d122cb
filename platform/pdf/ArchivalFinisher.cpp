#include "platform/pdf/ArchivalFinisher.h"

#include "platform/pdf/PdfAppender.h"

#include <lcms2.h>

// qpdf 11 with std::shared_ptr throughout, not its old PointerHolder.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFWriter.hh>

#include <QTimeZone>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace quillane::pdf {

namespace {

// Text for XML character data; characters XML 1.0 cannot carry are dropped.
QString xmlText(const QString &s)
{
    QString out;
    out.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        const char16_t u = c.unicode();
        if (c.isHighSurrogate() && i + 1 < s.size() && s[i + 1].isLowSurrogate()) {
            out += c;
            out += s[++i];
            continue;
        }
        if (c.isSurrogate() || u == 0xFFFE || u == 0xFFFF || (u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D))
            continue;
        switch (u) {
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

// The date to the second in its own offset, as "2026-01-08T14:30:00+11:00" for the XMP and
// "D:20260108143000+11'00'" for the document information, so that both name the same moment.
struct DateParts
{
    QDateTime local;
    QChar sign;
    QString hours, minutes;

    explicit DateParts(const QDateTime &date)
    {
        const int offset = date.offsetFromUtc();
        local = date.toOffsetFromUtc(offset);
        sign = offset < 0 ? QLatin1Char('-') : QLatin1Char('+');
        const int minutesOff = std::abs(offset) / 60;
        hours = QStringLiteral("%1").arg(minutesOff / 60, 2, 10, QLatin1Char('0'));
        minutes = QStringLiteral("%1").arg(minutesOff % 60, 2, 10, QLatin1Char('0'));
    }
};

QString xmpDate(const QDateTime &date)
{
    const DateParts p(date);
    return p.local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")) + p.sign + p.hours + QLatin1Char(':') + p.minutes;
}

std::string pdfDate(const QDateTime &date)
{
    const DateParts p(date);
    const QString s = QStringLiteral("D:") + p.local.toString(QStringLiteral("yyyyMMddHHmmss")) + p.sign + p.hours
                      + QLatin1Char('\'') + p.minutes + QLatin1Char('\'');
    return s.toStdString();
}

// The document information dictionary, written from the same texts and moment as the XMP.
void writeDocumentInformation(QPDF &pdf, const DocumentInfo &info)
{
    QPDFObjectHandle trailer = pdf.getTrailer();
    QPDFObjectHandle dict = trailer.getKey("/Info");
    if (!dict.isDictionary()) {
        dict = pdf.makeIndirectObject(QPDFObjectHandle::newDictionary());
        trailer.replaceKey("/Info", dict);
    }
    auto set = [&dict](const char *key, const std::optional<QString> &value) {
        if (value)
            dict.replaceKey(key, QPDFObjectHandle::newUnicodeString(value->toStdString()));
        else
            dict.removeKey(key);
    };
    set("/Title", info.title);
    set("/Creator", info.creator);
    set("/Author", info.author);
    set("/Subject", info.subject);
    set("/Keywords",
        info.keywords.isEmpty() ? std::nullopt : std::optional<QString>(info.keywords.join(QStringLiteral(", "))));
    dict.replaceKey("/CreationDate", QPDFObjectHandle::newString(pdfDate(info.creationDate)));
    dict.replaceKey("/ModDate", QPDFObjectHandle::newString(pdfDate(info.creationDate)));
}

} // namespace

QByteArray ArchivalFinisher::xmpPacket(const DocumentInfo &info, const QString &producer)
{
    QString x;
    x += QString::fromUtf8("<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n");
    x += QLatin1String("<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
                       "<rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n");
    x += QLatin1String("<rdf:Description rdf:about=\"\" xmlns:pdfaid=\"http://www.aiim.org/pdfa/ns/id/\">\n"
                       "<pdfaid:part>2</pdfaid:part>\n<pdfaid:conformance>B</pdfaid:conformance>\n"
                       "</rdf:Description>\n");
    x += QLatin1String("<rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                       "<dc:format>application/pdf</dc:format>\n");
    x += QLatin1String("<dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">") + xmlText(info.title)
         + QLatin1String("</rdf:li></rdf:Alt></dc:title>\n");
    if (info.author) {
        x += QLatin1String("<dc:creator><rdf:Seq><rdf:li>") + xmlText(*info.author)
             + QLatin1String("</rdf:li></rdf:Seq></dc:creator>\n");
    }
    if (info.subject) {
        x += QLatin1String("<dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">") + xmlText(*info.subject)
             + QLatin1String("</rdf:li></rdf:Alt></dc:description>\n");
    }
    x += QLatin1String("</rdf:Description>\n");
    x += QLatin1String("<rdf:Description rdf:about=\"\" xmlns:pdf=\"http://ns.adobe.com/pdf/1.3/\">\n");
    if (!info.keywords.isEmpty()) {
        x += QLatin1String("<pdf:Keywords>") + xmlText(info.keywords.join(QStringLiteral(", ")))
             + QLatin1String("</pdf:Keywords>\n");
    }
    if (!producer.isEmpty())
        x += QLatin1String("<pdf:Producer>") + xmlText(producer) + QLatin1String("</pdf:Producer>\n");
    x += QLatin1String("</rdf:Description>\n");
    x += QLatin1String("<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n");
    x += QLatin1String("<xmp:CreatorTool>") + xmlText(info.creator) + QLatin1String("</xmp:CreatorTool>\n");
    if (info.creationDate.isValid()) {
        const QString date = xmpDate(info.creationDate);
        x += QLatin1String("<xmp:CreateDate>") + date + QLatin1String("</xmp:CreateDate>\n");
        x += QLatin1String("<xmp:ModifyDate>") + date + QLatin1String("</xmp:ModifyDate>\n");
    }
    x += QLatin1String("</rdf:Description>\n</rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>");
    return x.toUtf8();
}

const QByteArray &ArchivalFinisher::srgbProfile()
{
    static const QByteArray profile = [] {
        QByteArray bytes;
        cmsHPROFILE h = cmsCreate_sRGBProfile();
        if (!h)
            return bytes;
        cmsUInt32Number size = 0;
        if (cmsSaveProfileToMem(h, nullptr, &size) && size > 0) {
            bytes.resize(qsizetype(size));
            if (!cmsSaveProfileToMem(h, bytes.data(), &size))
                bytes.clear();
        }
        cmsCloseProfile(h);
        return bytes;
    }();
    return profile;
}

namespace {

// The sRGB profile as a Flate stream, compressed once.
const QByteArray &compressedProfile()
{
    static const QByteArray compressed = [] {
        const QByteArray &icc = ArchivalFinisher::srgbProfile();
        // qCompress puts the length in four bytes before the zlib stream.
        return icc.isEmpty() ? QByteArray() : qCompress(icc, 9).mid(4);
    }();
    return compressed;
}

QByteArray streamBody(const QByteArray &dictionaryEntries, const QByteArray &data)
{
    return "<< " + dictionaryEntries + " /Length " + QByteArray::number(data.size()) + " >>\nstream\n" + data
           + "\nendstream";
}

// Appends the archival objects to the file as an incremental update: a new catalog with
// /MarkInfo, the XMP and the output intent, and the document information. Nothing when the file
// is not one cairo would write.
std::optional<QByteArray> appendArchivalUpdate(const QByteArray &input, const DocumentInfo &info)
{
    std::optional<PdfAppender> pdf = PdfAppender::open(input);
    const QByteArray &icc = compressedProfile();
    if (!pdf || icc.isEmpty())
        return std::nullopt;
    const std::optional<QByteArray> catalog = pdf->dictionary(pdf->root());
    if (!catalog || !catalog->endsWith(">>"))
        return std::nullopt;
    for (const char *key : {"/MarkInfo", "/Metadata", "/OutputIntents"}) {
        if (PdfAppender::valueOf(*catalog, key) >= 0)
            return std::nullopt;
    }

    QString producer;
    if (pdf->info()) {
        const std::optional<QByteArray> old = pdf->dictionary(*pdf->info());
        if (!old)
            return std::nullopt;
        if (const qsizetype at = PdfAppender::valueOf(*old, "/Producer"); at >= 0) {
            const std::optional<QByteArray> value = PdfAppender::literalString(*old, at);
            if (!value || std::any_of(value->begin(), value->end(), [](char c) { return uchar(c) >= 0x80; }))
                return std::nullopt;
            producer = QString::fromLatin1(*value);
        }
    } else {
        pdf->setInfo(pdf->reserve());
    }

    // cairo names an interpolation flag on every image; blanked out where it stands, no image is
    // written twice.
    for (int image : pdf->objectsWithKey("/Interpolate")) {
        if (!pdf->blankOut(image, "/Interpolate"))
            return std::nullopt;
    }

    QByteArray infoBody = "<< ";
    if (!producer.isEmpty())
        infoBody += "/Producer " + PdfAppender::textString(producer) + "\n   ";
    infoBody += "/Title " + PdfAppender::textString(info.title) + "\n   /Creator "
                + PdfAppender::textString(info.creator);
    if (info.author)
        infoBody += "\n   /Author " + PdfAppender::textString(*info.author);
    if (info.subject)
        infoBody += "\n   /Subject " + PdfAppender::textString(*info.subject);
    if (!info.keywords.isEmpty())
        infoBody += "\n   /Keywords " + PdfAppender::textString(info.keywords.join(QStringLiteral(", ")));
    const QByteArray date = PdfAppender::textString(QString::fromStdString(pdfDate(info.creationDate)));
    infoBody += "\n   /CreationDate " + date + "\n   /ModDate " + date + "\n>>";
    pdf->replace(*pdf->info(), infoBody);

    const int metadata = pdf->reserve();
    const int profile = pdf->reserve();
    const int intent = pdf->reserve();
    // The XMP stays unfiltered, as PDF/A asks, so that any tool can read it.
    pdf->replace(metadata, streamBody("/Type /Metadata /Subtype /XML", ArchivalFinisher::xmpPacket(info, producer)));
    pdf->replace(profile, streamBody("/N 3 /Filter /FlateDecode", icc));
    pdf->replace(intent, "<< /Type /OutputIntent /S /GTS_PDFA1 /OutputConditionIdentifier (sRGB IEC61966-2.1)\n"
                         "   /Info (sRGB IEC61966-2.1) /RegistryName (http://www.color.org)\n"
                         "   /DestOutputProfile "
                             + QByteArray::number(profile) + " 0 R\n>>");
    pdf->replace(pdf->root(), catalog->chopped(2) + "   /MarkInfo << /Marked true >>\n   /Metadata "
                                  + QByteArray::number(metadata) + " 0 R\n   /OutputIntents [ "
                                  + QByteArray::number(intent) + " 0 R ]\n>>");
    return pdf->finish();
}

} // namespace

std::optional<QByteArray> ArchivalFinisher::finish(const QByteArray &input, const DocumentInfo &given)
{
    // PDF/A wants the document information and the XMP to agree: both are written here, from one
    // cleaned copy of the texts and one moment.
    DocumentInfo info = given.cleaned();
    if (!info.creationDate.isValid())
        info.creationDate = QDateTime::currentDateTime();
    // cairo's file gets the archival objects appended, so it is neither parsed nor written again
    // as a whole; anything else is rewritten by qpdf.
    if (std::optional<QByteArray> appended = appendArchivalUpdate(input, info))
        return appended;
    const QByteArray &icc = srgbProfile();
    if (icc.isEmpty())
        return std::nullopt;
    try {
        QPDF pdf;
        pdf.setSuppressWarnings(true);
        pdf.processMemoryFile("note.pdf", input.constData(), size_t(input.size()));
        // Damaged input can be "recovered" into an empty file; a note always has a page.
        if (pdf.getAllPages().empty())
            return std::nullopt;
        QPDFObjectHandle root = pdf.getRoot();

        QString producer;
        QPDFObjectHandle docInfo = pdf.getTrailer().getKey("/Info");
        if (docInfo.isDictionary() && docInfo.getKey("/Producer").isString())
            producer = QString::fromStdString(docInfo.getKey("/Producer").getUTF8Value());

        root.replaceKey("/MarkInfo", QPDFObjectHandle::parse("<< /Marked true >>"));
        writeDocumentInformation(pdf, info);
        // cairo writes an interpolation flag on every image, false for the filter we draw logos
        // with; PDF/A only forbids true, but a file that names no flag leaves nothing to question.
        for (QPDFObjectHandle &object : pdf.getAllObjects()) {
            if (object.isStream() && object.getDict().hasKey("/Interpolate"))
                object.getDict().removeKey("/Interpolate");
        }

        const QByteArray xmp = xmpPacket(info, producer);
        QPDFObjectHandle metadata = QPDFObjectHandle::newStream(&pdf, std::string(xmp.constData(), size_t(xmp.size())));
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        root.replaceKey("/Metadata", metadata);

        QPDFObjectHandle profile = QPDFObjectHandle::newStream(&pdf, std::string(icc.constData(), size_t(icc.size())));
        profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
        QPDFObjectHandle intent = QPDFObjectHandle::newDictionary();
        intent.replaceKey("/Type", QPDFObjectHandle::newName("/OutputIntent"));
        intent.replaceKey("/S", QPDFObjectHandle::newName("/GTS_PDFA1"));
        intent.replaceKey("/OutputConditionIdentifier", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
        intent.replaceKey("/Info", QPDFObjectHandle::newString("sRGB IEC61966-2.1"));
        intent.replaceKey("/RegistryName", QPDFObjectHandle::newString("http://www.color.org"));
        intent.replaceKey("/DestOutputProfile", profile);
        QPDFObjectHandle intents = QPDFObjectHandle::newArray();
        intents.appendItem(pdf.makeIndirectObject(intent));
        root.replaceKey("/OutputIntents", intents);

        QPDFWriter writer(pdf);
        writer.setOutputMemory();
        // The /ID is a digest of the content, so the same document gives the same identifier.
        writer.setDeterministicID(true);
        writer.write();
        std::shared_ptr<Buffer> buffer = writer.getBufferSharedPointer();
        return QByteArray(reinterpret_cast<const char *>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception &) {
        return std::nullopt;
    }
}

} // namespace quillane::pdf
