/*
 * Builds the shared pieces that settings panes and editing sheets are made of. The constructor
 * sets up one scrolling column that ends in a stretch; addSection slips a titled box in above that
 * stretch and hands back its parts for the caller to fill. The other builders are static and
 * return parts that the caller places in its own layout. Nothing here reads or stores a setting.
 */
#include "app/settings-window/SettingsForm.h"

#include "app/widgets/FieldChrome.h"

#include <QCheckBox>
#include <QDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

namespace quillane {

SettingsForm::SettingsForm(QWidget *parent) : QScrollArea(parent)
{
    // Makes the content follow the viewport's width, so that captions wrap; with the horizontal
    // bar off, content that stayed wider would be cut off.
    setWidgetResizable(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto *content = new QWidget;
    m_sections = new QVBoxLayout(content);
    m_sections->setContentsMargins(20, 16, 20, 20);
    m_sections->setSpacing(18);
    m_sections->addStretch(1);
    setWidget(content);
}

SettingsForm::Section SettingsForm::addSection(const QString &header, const QString &footer)
{
    Section section;
    section.container = new QWidget(widget());
    auto *column = new QVBoxLayout(section.container);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(6);
    section.header = new QLabel(header, section.container);
    QFont font = section.header->font();
    font.setBold(true);
    section.header->setFont(font);
    section.header->setTextFormat(Qt::PlainText);
    column->addWidget(section.header);
    section.box = new QGroupBox(section.container);
    section.box->setAccessibleName(header);
    section.rows = new QVBoxLayout(section.box);
    section.rows->setContentsMargins(12, 10, 12, 10);
    section.rows->setSpacing(10);
    column->addWidget(section.box);
    section.footer = caption(footer, section.container);
    // caption() sets the text but not the visibility; this call hides an empty footer so that it
    // takes no room in the column.
    setCaptionText(section.footer, footer);
    column->addWidget(section.footer);
    // The last item is the constructor's stretch, so count() - 1 is the place just above it: with
    // two sections the count is 3 and the third goes in at index 2. A plain addWidget would put it
    // below the stretch.
    m_sections->insertWidget(m_sections->count() - 1, section.container);
    return section;
}

QLabel *SettingsForm::caption(const QString &text, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    label->setForegroundRole(QPalette::PlaceholderText);
    QFont font = label->font();
    font.setPointSizeF(font.pointSizeF() * 0.92);
    label->setFont(font);
    return label;
}

QWidget *SettingsForm::toggleRow(QCheckBox *toggle, const QString &description, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *column = new QVBoxLayout(row);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    column->addWidget(toggle);
    if (!description.isEmpty()) {
        QLabel *text = caption(description, row);
        text->setContentsMargins(24, 0, 0, 0);
        column->addWidget(text);
        // The caption is a separate label, so the check box needs the text itself for a screen
        // reader to read it with the box.
        toggle->setAccessibleDescription(description);
    }
    return row;
}

QWidget *SettingsForm::labelledRow(const QString &label, QWidget *field, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *title = new QLabel(label, row);
    title->setTextFormat(Qt::PlainText);
    title->setBuddy(field);
    layout->addWidget(title);
    layout->addStretch(1);
    layout->addWidget(field);
    // A name the caller has already given the field is kept.
    if (field->accessibleName().isEmpty())
        field->setAccessibleName(label);
    return row;
}

QWidget *SettingsForm::trailingRow(std::initializer_list<QWidget *> widgets, QWidget *parent)
{
    auto *row = new QWidget(parent);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addStretch(1);
    for (QWidget *w : widgets)
        layout->addWidget(w);
    return row;
}

// Give the label its parent before calling this with text: setVisible(true) on a label without one
// opens it as a window of its own.
void SettingsForm::setCaptionText(QLabel *label, const QString &text)
{
    label->setText(text);
    label->setVisible(!text.isEmpty());
}

// The box comes back unshown, so the caller opens it after adding buttons. `icon` holds a
// QMessageBox::Icon value as an int, since the header only forward-declares QMessageBox and cannot
// name its nested enum.
QMessageBox *SettingsForm::alert(QWidget *parent, int icon, const QString &title, const QString &message)
{
    auto *box = new QMessageBox(QMessageBox::Icon(icon), title, title, QMessageBox::NoButton, parent);
    box->setTextFormat(Qt::PlainText);
    QFont bold = box->font();
    bold.setBold(true);
    // Looks up Qt's own title label by its internal name, so that the message below keeps its
    // normal weight. If no label has that name, the title is merely not bold.
    if (auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label")))
        label->setFont(bold);
    box->setInformativeText(message);
    box->setStyleSheet(QStringLiteral("QLabel { min-width: 320px; }"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::WindowModal);
    return box;
}

void SettingsForm::setStatus(StatusLabel *status, const QString &text, StatusLabel::Kind kind)
{
    status->setText(text);
    status->setKind(kind);
}

void SettingsForm::clearRows(QVBoxLayout *rows)
{
    // takeAt returns null once the layout is empty, which ends the loop. Deleting an item does not
    // delete its widget, so the two are disposed of separately. Add rows as widgets: the widgets
    // inside a bare nested layout would not be removed here.
    while (QLayoutItem *item = rows->takeAt(0)) {
        if (QWidget *w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

QPushButton *SettingsForm::iconButton(const QString &themeName, QStyle::StandardPixmap fallback, const QString &text,
                                      QWidget *parent)
{
    auto *button = new QPushButton(parent);
    QIcon icon = QIcon::fromTheme(themeName);
    // The fallback asks the parent for its style, so `parent` must not be null.
    if (icon.isNull())
        icon = parent->style()->standardIcon(fallback);
    button->setIcon(icon);
    button->setFlat(true);
    button->setFixedSize(24, 24);
    button->setToolTip(text);
    return button;
}

// Moves two indexes inwards and copies what lies between. For a tab, a blank, "A b" and a blank,
// the size is 6, start stops at 2 and end at 5, so mid(2, 3) gives "A b" with its inner blank.
// With nothing but blanks, start reaches end and the result is empty.
QString SettingsForm::trimSpacesAndTabs(const QString &text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QVBoxLayout *SettingsForm::sheetColumn(QDialog *sheet, const QString &heading)
{
    auto *column = new QVBoxLayout(sheet);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(12);
    // Needs no parent here: adding it to the sheet's layout makes the sheet its owner.
    auto *title = new QLabel(heading);
    QFont headline = title->font();
    headline.setBold(true);
    title->setFont(headline);
    column->addWidget(title);
    return column;
}

QWidget *SettingsForm::chromedEditor(QPlainTextEdit *editor, QWidget *parent)
{
    editor->setFrameShape(QFrame::NoFrame);
    editor->document()->setDocumentMargin(6);
    return new FieldChrome(editor, 8, parent);
}

// The row is not attached to the sheet yet; the caller adds it to the sheet's layout, which also
// gives the buttons their parent. Saving does not close the sheet by itself, so `save` has to do
// that when it should.
SettingsForm::SheetButtons SettingsForm::sheetButtons(QDialog *sheet, const std::function<void()> &save)
{
    SheetButtons buttons;
    buttons.row = new QHBoxLayout;
    buttons.row->addStretch(1);
    buttons.cancel = new QPushButton(tr("Cancel"));
    // Push buttons in a QDialog are auto-default, so a plain Return in a field could press one of
    // them.
    buttons.cancel->setAutoDefault(false);
    connect(buttons.cancel, &QPushButton::clicked, sheet, &QDialog::reject);
    buttons.row->addWidget(buttons.cancel);
    buttons.save = new QPushButton(tr("Save"));
    buttons.save->setAutoDefault(false);
    connect(buttons.save, &QPushButton::clicked, sheet, save);
    buttons.row->addWidget(buttons.save);
    // Qt tells the main Return key from the keypad's Enter, so each needs its own shortcut.
    for (const QKeySequence &key : {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)})
        connect(new QShortcut(key, sheet), &QShortcut::activated, sheet, save);
    return buttons;
}

} // namespace quillane
