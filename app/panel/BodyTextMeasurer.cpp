/*
 * Lays the text out in a throwaway document and reads off its height. A body over 4,000 characters
 * is tried by its beginning first, and the full layout follows only if that falls short of
 * `enough`.
 */
#include "app/panel/BodyTextMeasurer.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontDatabase>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace quillane::BodyTextMeasurer {

namespace {

double layoutHeight(const QString &bodyText)
{
    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setTextWidth(layoutWidth);
    document.setPlainText(bodyText);
    // The spacing is merged after the text is in, over a selection of the whole document, so that
    // every paragraph gets it.
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    paragraph.setBottomMargin(6);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(paragraph);
    return document.documentLayout()->documentSize().height();
}

} // namespace

double measure(const QString &bodyText, double enough)
{
    // Plain text never gets shorter as it grows, so a beginning that is already tall enough
    // answers for the whole.
    constexpr qsizetype prefixLength = 4000;
    if (bodyText.size() > prefixLength) {
        const double prefixHeight = layoutHeight(bodyText.left(prefixLength));
        // This is a lower bound, not the body's full height.
        if (prefixHeight >= enough)
            return prefixHeight;
    }
    return layoutHeight(bodyText);
}

} // namespace quillane::BodyTextMeasurer
