#pragma once

#include "app/panel/PanelBodyEditor.h"

class QPlainTextEdit;

namespace quillane {

// A plain-text body editor over the editing rules, used until the styled Markdown editor is
// wired in through the same seam. It keeps the commands' text rules but draws no styling.
class StandInBodyEditor final : public PanelBodyEditor
{
public:
    explicit StandInBodyEditor(QWidget *parent);
    ~StandInBodyEditor() override;

    QWidget *widget() const override;
    QWidget *textView() const override;
    QString text() const override;
    void setText(const QString &text) override;
    void toggleBold() override;
    void toggleItalic() override;
    void toggleList() override;
    void insertTimestamp() override;
    bool insertAtCursor(const QString &text) override;
    void setTimeFormat(LayoutConstants::TimeFormat format) override { m_timeFormat = format; }

    static PanelBodyEditorFactory factory();

private:
    void applyEdit(const QString &newText, qsizetype selectionStart, qsizetype selectionLength);
    void reportCaretStyle();

    QPlainTextEdit *m_view;
    LayoutConstants::TimeFormat m_timeFormat;
    bool m_settingText = false;
};

} // namespace quillane
