/*
 * Shows the default type picker, a check box row for each listed built-in type, and a last row
 * that unfolds the rest or restores the profile's choice. The widgets don't update each other:
 * they write to AppSettings, and its changed signal leads to rebuild(), which makes the picker's
 * items and the rows anew. Folding works from a snapshot of the types hidden when foldHiddenTypes
 * ran, so a type unticked afterwards stays in the list, where it can be ticked again. Whether all
 * types are showing is kept in this widget alone.
 */
#include "app/settings-window/NoteTypeSettingsGroup.h"

#include "app/settings-window/NoteTemplateLinks.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillane {

NoteTypeSettingsGroup::NoteTypeSettingsGroup(AppSettings &settings, NoteTemplateLinks &templates, QWidget *parent)
    : QWidget(parent), m_settings(settings), m_templates(templates)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_defaultType = new QComboBox;
    m_defaultType->setAccessibleDescription(tr("The type new notes open with"));
    m_defaultType->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    connect(m_defaultType, &QComboBox::activated, this, [this](int index) {
        // Looked up by ID because the picker can end with an extra item for a default outside
        // these options. Choosing that item matches nothing and leaves the default as it is.
        const QUuid id = m_defaultType->itemData(index).toUuid();
        const QList<NoteType> options = m_settings.visibleBuiltInNoteTypes() + m_settings.customNoteTypes();
        for (const NoteType &type : options) {
            if (type.id() == id)
                m_settings.setDefaultNoteType(type);
        }
    });
    column->addWidget(SettingsForm::labelledRow(tr("Default note type"), m_defaultType));
    m_typeRows = new QWidget;
    m_typeRowsLayout = new QVBoxLayout(m_typeRows);
    m_typeRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_typeRowsLayout->setSpacing(4);
    column->addWidget(m_typeRows);
    m_moreRow = new QWidget;
    auto *more = new QHBoxLayout(m_moreRow);
    more->setContentsMargins(0, 0, 0, 0);
    m_moreLink = new QPushButton;
    m_moreLink->setFlat(true);
    m_moreLink->setCursor(Qt::PointingHandCursor);
    m_moreLink->setStyleSheet(QStringLiteral("QPushButton { color: palette(link); border: none; }"));
    m_moreLink->setAccessibleDescription(tr("Types for other industries that aren't in the panel"));
    connect(m_moreLink, &QPushButton::clicked, this, [this] { setShowingAllTypes(!m_showingAllTypes); });
    more->addWidget(m_moreLink);
    more->addStretch(1);
    m_profileDefaults = new QPushButton;
    connect(m_profileDefaults, &QPushButton::clicked, this, &NoteTypeSettingsGroup::useProfileDefaults);
    more->addWidget(m_profileDefaults);
    column->addWidget(m_moreRow);

    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        using K = AppSettings::Key;
        switch (key) {
        case K::customNoteTypes:
        case K::defaultNoteType:
        case K::hiddenNoteTypeIDs:
        case K::noteTypesCustomised:
        case K::industryProfile:
        case K::noteTemplates:
            rebuild();
            break;
        default:
            break;
        }
    });
    rebuild();
}

void NoteTypeSettingsGroup::foldHiddenTypes()
{
    QSet<QUuid> collapsed;
    const QSet<QUuid> hidden = m_settings.hiddenNoteTypeIDs();
    for (const NoteType &type : m_settings.orderedBuiltInNoteTypes()) {
        if (hidden.contains(type.id()))
            collapsed.insert(type.id());
    }
    // Assigned even when nothing is hidden: an empty set means folded with nothing to fold, while
    // an unset one means not folded yet.
    m_collapsedTypeIDs = collapsed;
    rebuild();
}

QList<NoteType> NoteTypeSettingsGroup::displayedBuiltInNoteTypes() const
{
    const QList<NoteType> all = m_settings.orderedBuiltInNoteTypes();
    // Before the first fold there is no snapshot, so the full list is shown.
    if (m_showingAllTypes || !m_collapsedTypeIDs)
        return all;
    QList<NoteType> shown;
    for (const NoteType &type : all) {
        if (!m_collapsedTypeIDs->contains(type.id()))
            shown.append(type);
    }
    return shown;
}

int NoteTypeSettingsGroup::collapsedTypeCount() const
{
    if (!m_collapsedTypeIDs)
        return 0;
    int count = 0;
    // Counts only types still in the built-in list, whatever is showing now, so the link stays
    // available for folding the rows back.
    for (const NoteType &type : m_settings.orderedBuiltInNoteTypes())
        count += m_collapsedTypeIDs->contains(type.id()) ? 1 : 0;
    return count;
}

void NoteTypeSettingsGroup::setShowingAllTypes(bool showing)
{
    m_showingAllTypes = showing;
    rebuild();
}

void NoteTypeSettingsGroup::useProfileDefaults()
{
    m_settings.setNoteTypesCustomised(false);
    m_settings.applyProfileNoteTypes();
    // Has to come last, as it takes its snapshot from the hidden types left after the profile was
    // applied.
    foldHiddenTypes();
}

QList<QCheckBox *> NoteTypeSettingsGroup::builtInTypeBoxes() const
{
    QList<QCheckBox *> boxes;
    for (QCheckBox *box : m_typeRows->findChildren<QCheckBox *>()) {
        // Asks whether the box would show if its container did, so the answer is right even before
        // the window is on screen.
        if (box->isVisibleTo(m_typeRows))
            boxes.append(box);
    }
    return boxes;
}

QWidget *NoteTypeSettingsGroup::typeRow(const NoteType &type)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *box = new QCheckBox(type.name(), row);
    const bool visible = !m_settings.hiddenNoteTypeIDs().contains(type.id());
    box->setChecked(visible);
    const int visibleCount = int(m_settings.visibleBuiltInNoteTypes().size() + m_settings.customNoteTypes().size());
    // Custom types count too. One visible built-in type and no custom ones makes 1, and its box is
    // locked; adding a custom type makes 2 and frees it. An unticked box is never locked.
    const bool locked = visible && visibleCount < 2;
    box->setEnabled(!locked);
    box->setToolTip(locked ? tr("At least one note type must stay visible")
                           : (visible ? tr("Hide from the type picker") : tr("Show in the type picker")));
    box->setAccessibleName(tr("Show %1 in the panel").arg(type.name()));
    box->setProperty("noteTypeID", type.id());
    // Connected after setChecked above, so setting the initial state doesn't write to the
    // settings.
    connect(box, &QCheckBox::toggled, this, [this, id = type.id()](bool on) {
        if (on)
            m_settings.unhideNoteType(id);
        else
            m_settings.hideNoteType(id);
    });
    layout->addWidget(box);
    layout->addStretch(1);
    layout->addWidget(m_templates.link(type));
    return row;
}

void NoteTypeSettingsGroup::rebuild()
{
    {
        // Clearing and refilling moves the current index several times; the block keeps those
        // steps from being signalled, and ends with this scope.
        const QSignalBlocker block(m_defaultType);
        m_defaultType->clear();
        const QList<NoteType> options = m_settings.visibleBuiltInNoteTypes() + m_settings.customNoteTypes();
        int selected = -1;
        for (const NoteType &type : options) {
            // The count before adding is the index the item is about to get: a default that comes
            // second is found at count 1. If none of three options matches, the extra item below
            // goes in at index 3 and is selected.
            if (type.id() == m_settings.defaultNoteType().id())
                selected = m_defaultType->count();
            m_defaultType->addItem(type.name(), type.id());
        }
        // A default outside the panel's types (File Note while hidden) is still named here.
        if (selected < 0) {
            selected = m_defaultType->count();
            m_defaultType->addItem(m_settings.defaultNoteType().name(), m_settings.defaultNoteType().id());
        }
        m_defaultType->setCurrentIndex(selected);
    }
    // Rows are replaced rather than adjusted, because typeRow settles the tick, the lock, the
    // tooltip and the template link only once.
    SettingsForm::clearRows(m_typeRowsLayout);
    for (const NoteType &type : displayedBuiltInNoteTypes())
        m_typeRowsLayout->addWidget(typeRow(type));
    const int folded = collapsedTypeCount();
    m_moreLink->setVisible(folded >= 1);
    // With three types folded, the number 3 fills the %n; the count isn't used in the other
    // wording.
    m_moreLink->setText(m_showingAllTypes ? tr("Show Fewer Types") : tr("Show %n More Type(s)", nullptr, folded));
    const QString profile = m_settings.industryProfile().name;
    m_profileDefaults->setVisible(m_settings.noteTypesCustomised());
    m_profileDefaults->setText(tr("Use %1 Defaults").arg(profile));
    m_profileDefaults->setAccessibleDescription(
        tr("Show exactly the note types suggested for the %1 profile").arg(profile));
    // Shown when either of its two buttons is, so an empty row doesn't take up space in the
    // column.
    m_moreRow->setVisible(folded >= 1 || m_settings.noteTypesCustomised());
}

} // namespace quillane
