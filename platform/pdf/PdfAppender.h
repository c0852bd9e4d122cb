#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>

#include <optional>

namespace quillane::pdf {

// Reads the objects of a PDF with one classic cross-reference table (as cairo writes it) and
// appends an incremental update: objects replaced or added, a cross-reference section of their
// own, and a trailer. The original bytes stay where they are (an entry can be blanked out in
// place), so nothing already written is parsed or written again. Files it cannot read this way (a cross-reference
// stream, an earlier update, encryption) are refused, never guessed at.
class PdfAppender
{
public:
    // Nothing when the file is not one this can update.
    static std::optional<PdfAppender> open(const QByteArray &pdf);
    // The trailer's /Info (objects of the original file, or one reserved).

    int root() const { return m_root; }
    std::optional<int> info() const { return m_info; }
    void setInfo(int object) { m_info = object; }

    // The dictionary of an object, "<<" through its matching ">>"; nothing when the object is
    // missing or is not a dictionary or a stream.
    std::optional<QByteArray> dictionary(int object) const;
    // Objects whose dictionary names `key` (a name such as "/Interpolate"), in number order.
    QList<int> objectsWithKey(const QByteArray &key) const;

    // A new object number, for an object given later with replace().
    int reserve() { return m_size++; }
    // The object's new body (what goes between "N 0 obj" and "endobj").
    void replace(int object, QByteArray body) { m_updated.insert(object, std::move(body)); }

    // The original file with the update appended, its trailer carrying an /ID that is a digest
    // of the whole content.
    QByteArray finish() const;

    // A text string as PDF writes it: a literal string when the text is printable ASCII, UTF-16BE
    // with a byte order mark otherwise.
    static QByteArray textString(const QString &text);
    // The value of a literal string that starts at `at` with "("; nothing when it is malformed.
    static std::optional<QByteArray> literalString(const QByteArray &data, qsizetype at);
    // Where the value of `key` starts in a dictionary's text, after white space; -1 when the key
    // is not there. Names inside nested dictionaries and strings are not looked at.
    static qsizetype valueOf(const QByteArray &dictionary, const QByteArray &key);
    // Overwrites an entry of an object's dictionary in the original file with spaces, which
    // moves nothing: every offset, and the stream that may follow, stays where it was.
    bool blankOut(int object, const QByteArray &key);

private:
    explicit PdfAppender(const QByteArray &pdf) : m_pdf(pdf) {}

    QByteArray m_pdf;
    QMap<int, qsizetype> m_offsets;
    int m_size = 0;
    int m_root = 0;
    std::optional<int> m_info;
    qsizetype m_xref = 0;
    QMap<int, QByteArray> m_updated;
};

} // namespace quillane::pdf
