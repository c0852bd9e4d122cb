#pragma once

#include "app/settings-window/TemplateEditorSheet.h"

#include "Vellumcraft/NoteType.h"

#include <QObject>
#include <QPointer>

class QPushButton;
class QWidget;

namespace quillane {

class AppSettings;

// The templates of the note types: the "Add Template…" / "Edit Template…" link on each type's row
// and the editor sheet it opens over the settings window.
class NoteTemplateLinks : public QObject
{
    Q_OBJECT
public:
    // Sheets open over `sheetParent`, which also owns the links.
    NoteTemplateLinks(AppSettings &settings, QWidget *sheetParent);

    // The link for one type's row; the caller takes it.
    QPushButton *link(const NoteType &type);
    TemplateEditorSheet *edit(const NoteType &type);
    TemplateEditorSheet *sheet() const { return m_sheet; }

private:
    AppSettings &m_settings;
    QWidget *m_sheetParent;
    QPointer<TemplateEditorSheet> m_sheet;
};

} // namespace quillane
