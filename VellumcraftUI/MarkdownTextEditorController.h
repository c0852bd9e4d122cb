#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "VellumcraftUI/FormattingTextView.h"

#include <QObject>
#include <QPointer>

#include <functional>
#include <optional>

namespace quillane {

class Clock;

// The command object the note panel keeps for its lifetime and shares with its body editor
// (known there as MarkdownTextEditor::Controller). Toolbar and menu commands go through it;
// every command does nothing once the editor's text view is gone.
class MarkdownTextEditorController : public QObject
{
    Q_OBJECT

public:
    explicit MarkdownTextEditorController(QObject *parent = nullptr);

    // The editor's text view, set when the editor is made.
    QPointer<FormattingTextView> textView;
    // Told bold and italic at the caret after each selection or text change, on a later turn of
    // the event loop.
    std::function<void(bool bold, bool italic)> onCaretStyleChange;
    // How time stamps write the time; none means the user's short time style.
    std::optional<LayoutConstants::TimeFormat> timeFormat;
    // Where time stamps take the time from.
    const Clock *clock;

public slots:
    void toggleBold();
    void toggleItalic();
    void toggleList();
    // Inserts "<time> — " in place of the selection, on a line of its own start.
    void insertTimestamp();

private:
    FormattingTextView *focusedTextView();
};

} // namespace quillane
