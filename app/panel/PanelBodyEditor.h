#pragma once

#include "Vellumcraft/LayoutConstants.h"

#include <QString>

#include <functional>
#include <memory>

class QWidget;

namespace quillane {

// What the panel needs of its body editor: the text both ways, the focus, the formatting commands
// and insertion at the cursor. The panel is given its editor through a factory, so the editor
// control can be replaced without touching the panel.
class PanelBodyEditor
{
public:
    virtual ~PanelBodyEditor() = default;

    // What the panel lays out.
    virtual QWidget *widget() const = 0;
    // The editable text view inside it (accessible name "Note content"): the focus target.
    virtual QWidget *textView() const = 0;

    virtual QString text() const = 0;
    // A text from outside (the text the panel opens with, a reset, a template swap); equal text
    // does nothing. A caret at the end of the old text, as in a new editor, ends at the end of
    // the new one, so that typing follows the text.
    virtual void setText(const QString &text) = 0;

    virtual void toggleBold() = 0;
    virtual void toggleItalic() = 0;
    virtual void toggleList() = 0;
    virtual void insertTimestamp() = 0;
    // Replaces the selection with the text as one undo step; false when nothing could be inserted
    // (an input method is composing, the body is only shown, or the text has a line too long for
    // the editor, which then says so).
    virtual bool insertAtCursor(const QString &text) = 0;
    virtual void setTimeFormat(LayoutConstants::TimeFormat format) = 0;

    // What one change did to the text: the `removed` UTF-16 units at `position` of the text before
    // are the `added` units at `position` of the text now.
    struct Change
    {
        qsizetype position = 0;
        qsizetype removed = 0;
        qsizetype added = 0;
    };
    // Every change of the text by the user or a command: the text now, and the stretch that
    // changed, so that a copy of a long text can follow a key without being taken whole.
    std::function<void(const QString &, Change)> onTextChanged;
    // Bold and italic at the caret, after a selection change.
    std::function<void(bool, bool)> onCaretStyleChange;
};

using PanelBodyEditorFactory = std::function<std::unique_ptr<PanelBodyEditor>(QWidget *parent)>;

} // namespace quillane
