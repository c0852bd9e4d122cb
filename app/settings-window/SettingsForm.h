#pragma once

#include "app/widgets/StatusLabel.h"

#include <QScrollArea>
#include <QString>
#include <QStyle>

#include <functional>

class QBoxLayout;
class QCheckBox;
class QDialog;
class QGroupBox;
class QHBoxLayout;
class QLabel;
class QMessageBox;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace quillane {

// The grouped form every pane is: titled sections of rows, each with an optional footer, in a
// scroll area.
class SettingsForm : public QScrollArea
{
    Q_OBJECT
public:
    struct Section
    {
        QLabel *header = nullptr;
        QGroupBox *box = nullptr;
        QVBoxLayout *rows = nullptr;
        QLabel *footer = nullptr;
        QWidget *container = nullptr; // header, box and footer together
    };

    explicit SettingsForm(QWidget *parent = nullptr);

    Section addSection(const QString &header, const QString &footer = {});

    // A secondary, wrapping caption.
    static QLabel *caption(const QString &text, QWidget *parent = nullptr);
    // A check box with a title, and a description under it.
    static QWidget *toggleRow(QCheckBox *toggle, const QString &description, QWidget *parent = nullptr);
    // A label on the left, the widget on the right.
    static QWidget *labelledRow(const QString &label, QWidget *field, QWidget *parent = nullptr);
    // A row of widgets after a flexible space.
    static QWidget *trailingRow(std::initializer_list<QWidget *> widgets, QWidget *parent = nullptr);
    // Makes a footer or caption show `text`, hiding it when empty.
    static void setCaptionText(QLabel *label, const QString &text);
    // A window-modal alert: the title in bold over the message, buttons added by the caller. It
    // deletes itself when closed.
    static QMessageBox *alert(QWidget *parent, int icon, const QString &title, const QString &message);
    static void setStatus(StatusLabel *status, const QString &text, StatusLabel::Kind kind);
    // Empties a column of rows that is built afresh; the rows go at the next turn of the event loop,
    // since one of them may have sent the change that rebuilds them.
    static void clearRows(QVBoxLayout *rows);
    // A small flat button showing the theme's icon (or the style's when the theme has none), with
    // `text` as its tooltip.
    static QPushButton *iconButton(const QString &themeName, QStyle::StandardPixmap fallback, const QString &text,
                                   QWidget *parent);

    // Names typed into the panes and sheets lose the blanks and tabs at their ends, and only those:
    // any other character the user typed is kept, and shown, as typed.
    static QString trimSpacesAndTabs(const QString &text);

    // The parts every editing sheet shares: its column with the heading in bold on top; a
    // plain-text editor in the field chrome of the note panel; Cancel and Save at the trailing
    // end, where Ctrl+Return and Ctrl+Enter save too. `save` is called for all three ways.
    struct SheetButtons
    {
        QHBoxLayout *row = nullptr;
        QPushButton *cancel = nullptr;
        QPushButton *save = nullptr;
    };
    static QVBoxLayout *sheetColumn(QDialog *sheet, const QString &heading);
    static QWidget *chromedEditor(QPlainTextEdit *editor, QWidget *parent);
    static SheetButtons sheetButtons(QDialog *sheet, const std::function<void()> &save);

private:
    QVBoxLayout *m_sections;
};

} // namespace quillane
