/*
 * Makes the template link for a note type and opens the editor sheet behind it. A link's wording
 * is settled when it is built, from whether a template is stored at that moment, so the row
 * holding it has to be rebuilt when templates change.
 */
#include "app/settings-window/NoteTemplateLinks.h"

#include "app/settings/AppSettings.h"

#include <QPushButton>

namespace quillane {

NoteTemplateLinks::NoteTemplateLinks(AppSettings &settings, QWidget *sheetParent)
    : QObject(sheetParent), m_settings(settings), m_sheetParent(sheetParent)
{
}

QPushButton *NoteTemplateLinks::link(const NoteType &type)
{
    const bool has = m_settings.noteTemplate(type.id()).has_value();
    auto *button = new QPushButton(has ? tr("Edit Template…") : tr("Add Template…"));
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    button->setToolTip(has ? tr("Change the text new notes of this type open with")
                           : tr("Add text that new notes of this type open with"));
    button->setAccessibleName(tr("%1 template for %2").arg(has ? tr("Edit") : tr("Add"), type.name()));
    button->setAccessibleDescription(tr("Text that pre-fills new notes of this type"));
    // The type is captured by value, since the reference passed in may be gone by the time of a
    // click.
    connect(button, &QPushButton::clicked, this, [this, type] { edit(type); });
    return button;
}

TemplateEditorSheet *NoteTemplateLinks::edit(const NoteType &type)
{
    // A type without a template gives an empty string, so the sheet opens blank.
    const QString stored = m_settings.noteTemplates().value(type.id());
    m_sheet = new TemplateEditorSheet(type, stored, m_settings, m_sheetParent);
    // The sheet deletes itself on closing, which turns the guarded m_sheet null. open() returns at
    // once, so the returned pointer is good only until then.
    m_sheet->setAttribute(Qt::WA_DeleteOnClose);
    m_sheet->open();
    return m_sheet;
}

} // namespace quillane
