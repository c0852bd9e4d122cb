#pragma once

#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>

#include <functional>
#include <optional>

class QKeyEvent;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace quillane {

class FolderPickerModel;

// The picker's face over its model: the introduction, the search field, the file manager's folder,
// the recent folders or the results, and the two buttons.
//
// By keyboard: Down from the search field goes into the list of rows shown, Up and Down walk it (Up
// from its first row goes back to the field), and Return or Enter presses the row or button that
// has the keyboard. The list is one stop of Tab between the field and the buttons, on the row the
// arrows last reached.
class FolderPickerView : public QWidget
{
    Q_OBJECT

public:
    // Asks the user for a folder with the desktop's folder chooser; nothing when cancelled.
    using FolderChooser =
        std::function<std::optional<QUrl>(QWidget *parent, const QString &message, const QUrl &startFolder)>;
    static FolderChooser standardFolderChooser();

    FolderPickerView(FolderPickerModel &model, FolderChooser chooser, QWidget *parent = nullptr);

    QLineEdit *searchField() const { return m_search; }
    QPushButton *cancelButton() const { return m_cancel; }
    QPushButton *chooseButton() const { return m_choose; }
    // The file manager's folder row, when there is one on screen.
    QPushButton *fileManagerRow() const { return m_fileManagerRow; }

    void chooseFolderWithPanel();
    // The folder is picked and slow to open: the middle says so, in place of what it showed.
    void showWaiting(const QString &text);

signals:
    // What the picker shows has been laid out anew: the window may need another height.
    void contentChanged();

protected:
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void rebuildMiddle();
    QPushButton *makeRow(const QString &iconName, const QString &title, const QString &trailing,
                         const QString &accessibleName, const QUrl &folder);
    QLabel *makeHeading(const QString &text);
    QLabel *makeMessage(const QString &text);
    // A busy mark beside what the picker waits for.
    QHBoxLayout *busyRow(const QString &text);
    // The rows just made become the list: its Tab stop, its place in the Tab order, its keys.
    void takeRows(const std::optional<QUrl> &focusedFolder);
    void focusRow(int index);
    void markReturnTarget(QWidget *focus);
    bool handleKey(QWidget *watched, const QKeyEvent &key);

    FolderPickerModel &m_model;
    FolderChooser m_chooser;
    QLabel *m_intro = nullptr;
    QLineEdit *m_search = nullptr;
    QLabel *m_hint = nullptr;
    QWidget *m_middle = nullptr;
    QVBoxLayout *m_middleLayout = nullptr;
    QPushButton *m_fileManagerRow = nullptr;
    // The rows of the middle, top to bottom: the file manager's folder and the recent folders, or
    // the results.
    QList<QPushButton *> m_rows;
    QPointer<QScrollArea> m_resultsScroll;
    QPushButton *m_cancel = nullptr;
    QPushButton *m_choose = nullptr;
    std::optional<QString> m_waiting;
};

} // namespace quillane
