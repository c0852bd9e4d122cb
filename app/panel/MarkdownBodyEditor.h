#pragma once

#include "app/panel/PanelBodyEditor.h"

#include <QCoreApplication>

class QLabel;

namespace quillane {

class MarkdownTextEditor;
class StatusLabel;
class MarkdownTextEditorController;

// The panel's body editor: the styled Markdown editor of the editor library, with the placeholder
// "Enter your note…" over it while the body is empty, a line under it when spelling can't be
// checked, and one when a paste was refused for the length or the lines of the note it would make.
class MarkdownBodyEditor final : public PanelBodyEditor
{
    Q_DECLARE_TR_FUNCTIONS(MarkdownBodyEditor)

public:
    // Whether the body asks for the spell checker, which loads the dictionary on first use.
    enum class Spelling { checked, unchecked };

    explicit MarkdownBodyEditor(QWidget *parent, Spelling spelling = Spelling::checked);
    ~MarkdownBodyEditor() override;

    QWidget *widget() const override;
    QWidget *textView() const override;
    QString text() const override;
    void setText(const QString &text) override;
    void toggleBold() override;
    void toggleItalic() override;
    void toggleList() override;
    void insertTimestamp() override;
    bool insertAtCursor(const QString &text) override;
    void setTimeFormat(LayoutConstants::TimeFormat format) override;

    static PanelBodyEditorFactory factory(Spelling spelling = Spelling::checked);

private:
    QWidget *m_container;
    MarkdownTextEditorController *m_controller;
    MarkdownTextEditor *m_editor;
    QLabel *m_placeholder;
    StatusLabel *m_spellingNotice;
    StatusLabel *m_lengthNotice;
};

} // namespace quillane
