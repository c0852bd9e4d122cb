#pragma once

#include "Vellumcraft/NoteType.h"

#include <QList>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <optional>

class QCheckBox;
class QComboBox;
class QPushButton;
class QVBoxLayout;

namespace quillane {

class AppSettings;
class NoteTemplateLinks;

// The built-in note types: the default type, which types the panel offers, and the types of other
// industries folded away until asked for.
class NoteTypeSettingsGroup : public QWidget
{
    Q_OBJECT
public:
    NoteTypeSettingsGroup(AppSettings &settings, NoteTemplateLinks &templates, QWidget *parent = nullptr);

    // The types hidden when the pane first shows stay folded while it is open, so that a type the
    // user hides does not jump away from under the pointer.
    void foldHiddenTypes();
    bool hasFolded() const { return m_collapsedTypeIDs.has_value(); }
    QList<NoteType> displayedBuiltInNoteTypes() const;
    int collapsedTypeCount() const;
    void setShowingAllTypes(bool showing);
    void useProfileDefaults();

    QComboBox *defaultTypePicker() const { return m_defaultType; }
    QList<QCheckBox *> builtInTypeBoxes() const;
    QPushButton *moreTypesLink() const { return m_moreLink; }
    QPushButton *profileDefaultsButton() const { return m_profileDefaults; }

private:
    void rebuild();
    QWidget *typeRow(const NoteType &type);

    AppSettings &m_settings;
    NoteTemplateLinks &m_templates;
    std::optional<QSet<QUuid>> m_collapsedTypeIDs;
    bool m_showingAllTypes = false;

    QComboBox *m_defaultType;
    QWidget *m_typeRows;
    QVBoxLayout *m_typeRowsLayout;
    QWidget *m_moreRow;
    QPushButton *m_moreLink;
    QPushButton *m_profileDefaults;
};

} // namespace quillane
