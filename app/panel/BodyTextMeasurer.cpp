#include "app/panel/BodyTextMeasurer.h"

#include <QAbstractTextDocumentLayout>
#include <QFont>
#include <QFontDatabase>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>

namespace quillane::BodyTextMeasurer {

double measure(const QString &bodyText)
{
    QTextDocument document;
    QFont font = QFontDatabase::systemFont(QFontDatabase::GeneralFont);
    font.setPixelSize(13);
    document.setDefaultFont(font);
    document.setDocumentMargin(0);
    document.setTextWidth(layoutWidth);
    document.setPlainText(bodyText);
    QTextBlockFormat paragraph;
    paragraph.setLineHeight(115, QTextBlockFormat::ProportionalHeight);
    paragraph.setBottomMargin(6);
    QTextCursor cursor(&document);
    cursor.select(QTextCursor::Document);
    cursor.mergeBlockFormat(paragraph);
    return document.documentLayout()->documentSize().height();
}

} // namespace quillane::BodyTextMeasurer
