#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;
class QTextEdit;

namespace quillane {

// The find bar of the note body: searches as the user types, Return for the next match,
// Shift+Return for the previous one, Escape to close and go back to the text. Matches are
// selected in the text; the search wraps around its end.
class FindBar : public QWidget
{
    Q_OBJECT

public:
    explicit FindBar(QTextEdit *textView, QWidget *parent = nullptr);

    // Shows the bar with the focus in its field, the previous search selected.
    void activate();
    // Finds the next (or previous) match after the selection; false when there is none.
    bool findNext(bool backwards = false);

    QLineEdit *field() const { return m_field; }

protected:
    bool eventFilter(QObject *watched, QEvent *e) override;

private:
    bool find(bool backwards, bool fromSelectionStart);
    void dismiss();

    QTextEdit *m_textView;
    QLineEdit *m_field;
    QLabel *m_status;
};

} // namespace quillane
