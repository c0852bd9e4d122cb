/*
 * Builds the list of the user's note types and the row for adding one, and keeps both in step with
 * the settings. Edits go to the settings object, and its changed signal leads back to rebuild(),
 * which makes the rows anew and sets what is visible and enabled from two pieces of state: whether
 * a type is being added, and the last error. The add, cancel and start methods therefore change
 * that state first and call rebuild() afterwards. Deleting goes through a message box that doesn't
 * block.
 */
#include "app/settings-window/CustomNoteTypeSettingsGroup.h"

#include "app/settings-window/NoteTemplateLinks.h"
#include "app/settings-window/SettingsForm.h"
#include "app/settings/AppSettings.h"
#include "app/widgets/StatusLabel.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace quillane {

namespace {

// The add-type field: Escape closes the row rather than the window.
class NameField : public QLineEdit
{
public:
    std::function<void()> onEscape;

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        // With no handler set, Escape goes on to QLineEdit like other keys.
        if (event->key() == Qt::Key_Escape && onEscape) {
            onEscape();
            // An accepted key event isn't passed on to the parent widgets, so the window doesn't
            // see this Escape.
            event->accept();
            return;
        }
        QLineEdit::keyPressEvent(event);
    }
};

} // namespace

CustomNoteTypeSettingsGroup::CustomNoteTypeSettingsGroup(AppSettings &settings, NoteTemplateLinks &templates,
                                                         QWidget *parent)
    : QWidget(parent), m_settings(settings), m_templates(templates)
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    m_customRows = new QWidget;
    m_customRowsLayout = new QVBoxLayout(m_customRows);
    m_customRowsLayout->setContentsMargins(0, 0, 0, 0);
    m_customRowsLayout->setSpacing(4);
    column->addWidget(m_customRows);
    m_noCustom = new QLabel(tr("No custom types yet"));
    m_noCustom->setForegroundRole(QPalette::PlaceholderText);
    column->addWidget(m_noCustom);
    m_addRow = new QWidget;
    auto *addColumn = new QVBoxLayout(m_addRow);
    addColumn->setContentsMargins(0, 0, 0, 0);
    auto *addLine = new QHBoxLayout;
    addLine->setSpacing(8);
    auto *nameField = new NameField;
    nameField->onEscape = [this] { cancelAddingNoteType(); };
    m_newTypeName = nameField;
    m_newTypeName->setPlaceholderText(tr("Type name"));
    m_newTypeName->setAccessibleName(tr("New note type name"));
    // An edit makes the last error out of date, so it is dropped at once without a full rebuild().
    // The lambda uses m_addType and m_addTypeWarning, which are created further down, so the
    // field's text must not change before they exist.
    connect(m_newTypeName, &QLineEdit::textChanged, this, [this] {
        m_addTypeError.reset();
        m_addType->setEnabled(!SettingsForm::trimSpacesAndTabs(m_newTypeName->text()).isEmpty());
        m_addTypeWarning->setVisible(false);
    });
    connect(m_newTypeName, &QLineEdit::returnPressed, this, &CustomNoteTypeSettingsGroup::addNoteType);
    addLine->addWidget(m_newTypeName, 1);
    m_addType = new QPushButton(tr("Add"));
    m_addType->setAccessibleName(tr("Add note type"));
    // The field starts empty, and textChanged doesn't fire until something is typed.
    m_addType->setEnabled(false);
    connect(m_addType, &QPushButton::clicked, this, &CustomNoteTypeSettingsGroup::addNoteType);
    addLine->addWidget(m_addType);
    auto *cancelAdd = new QPushButton(tr("Cancel"));
    cancelAdd->setAccessibleName(tr("Cancel adding note type"));
    connect(cancelAdd, &QPushButton::clicked, this, &CustomNoteTypeSettingsGroup::cancelAddingNoteType);
    addLine->addWidget(cancelAdd);
    addColumn->addLayout(addLine);
    m_addTypeWarning = new StatusLabel({}, StatusLabel::Kind::warning);
    addColumn->addWidget(m_addTypeWarning);
    m_addTypeWarning->setVisible(false);
    column->addWidget(m_addRow);
    m_addCustomType = new QPushButton(tr("Add Custom Type…"));
    connect(m_addCustomType, &QPushButton::clicked, this, &CustomNoteTypeSettingsGroup::startAddingNoteType);
    column->addWidget(SettingsForm::trailingRow({m_addCustomType}));

    // Templates matter here too, because each row carries a link made by m_templates for its type.
    connect(&m_settings, &AppSettings::changed, this, [this](AppSettings::Key key) {
        if (key == AppSettings::Key::customNoteTypes || key == AppSettings::Key::noteTemplates)
            rebuild();
    });
    m_addRow->setVisible(false);
    rebuild();
}

void CustomNoteTypeSettingsGroup::startAddingNoteType()
{
    // Set before rebuild(), which reads it to show the row, and the row is shown before its field
    // is given the focus.
    m_addingNoteType = true;
    m_newTypeName->clear();
    m_addTypeError.reset();
    rebuild();
    m_newTypeName->setFocus();
}

void CustomNoteTypeSettingsGroup::addNoteType()
{
    const QString name = SettingsForm::trimSpacesAndTabs(m_newTypeName->text());
    // Return in the field comes here even while the Add button is disabled, so a blank name has to
    // be stopped here as well.
    if (name.isEmpty())
        return;
    // A refusal is reported as a name already taken, and the row stays open with the text in place
    // for correcting. On success a rebuild() set off by the settings' signal still finds
    // m_addingNoteType true; the call at the end is what closes the row.
    if (!m_settings.addCustomNoteType(name)) {
        m_addTypeError = tr("A note type named “%1” already exists.").arg(name);
        m_addTypeWarning->setText(*m_addTypeError);
        m_addTypeWarning->setVisible(true);
        return;
    }
    m_addTypeError.reset();
    m_addingNoteType = false;
    {
        // Blocked because rebuild() below sets the button and the warning anyway, so the
        // textChanged handler has nothing to add.
        const QSignalBlocker block(m_newTypeName);
        m_newTypeName->clear();
    }
    rebuild();
}

void CustomNoteTypeSettingsGroup::cancelAddingNoteType()
{
    m_addingNoteType = false;
    {
        const QSignalBlocker block(m_newTypeName);
        m_newTypeName->clear();
    }
    m_addTypeError.reset();
    rebuild();
}

// Makes one row for the type at the zero-based position among count types. The buttons remember
// that position, so a row is valid just until the order changes; rebuild() then replaces it.
QWidget *CustomNoteTypeSettingsGroup::typeRow(const NoteType &type, int position, int count)
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    auto *moves = new QHBoxLayout;
    moves->setSpacing(0);
    auto *up = SettingsForm::iconButton(QStringLiteral("go-up"), QStyle::SP_ArrowUp, tr("Move %1 up").arg(type.name()),
                                        row);
    up->setAccessibleName(up->toolTip());
    // The first row has nowhere to go up and the last, at count - 1, nowhere to go down. This also
    // keeps the destinations passed below within 0 to count.
    up->setEnabled(position >= 1);
    connect(up, &QPushButton::clicked, this,
            [this, position] { m_settings.moveCustomNoteTypes({position}, position - 1); });
    auto *down = SettingsForm::iconButton(QStringLiteral("go-down"), QStyle::SP_ArrowDown,
                                          tr("Move %1 down").arg(type.name()), row);
    down->setAccessibleName(down->toolTip());
    down->setEnabled(position < count - 1);
    // The destination is a gap between rows, counted before the row is taken out. In a list of
    // three, moving row 0 down passes 2, the gap after row 1; passing 1 would name the gap right
    // after the row itself and leave it where it is.
    connect(down, &QPushButton::clicked, this,
            [this, position] { m_settings.moveCustomNoteTypes({position}, position + 2); });
    moves->addWidget(up);
    moves->addWidget(down);
    layout->addLayout(moves);
    layout->addWidget(new QLabel(type.name(), row));
    layout->addStretch(1);
    layout->addWidget(m_templates.link(type));
    auto *trash = SettingsForm::iconButton(QStringLiteral("user-trash"), QStyle::SP_TrashIcon,
                                           tr("Delete this custom type"), row);
    trash->setAccessibleName(tr("Delete %1").arg(type.name()));
    // The type is captured by value, since the reference belongs to a list that is gone once
    // rebuild() returns.
    connect(trash, &QPushButton::clicked, this, [this, type] { confirmDeleteNoteType(type); });
    layout->addWidget(trash);
    return row;
}

void CustomNoteTypeSettingsGroup::rebuild()
{
    // Rows are made afresh rather than patched, so the positions held by their buttons match the
    // current order. This may run while a button in one of these rows is still handling its click,
    // because a move changes the settings.
    SettingsForm::clearRows(m_customRowsLayout);
    const QList<NoteType> custom = m_settings.customNoteTypes();
    for (int i = 0; i < custom.size(); ++i)
        m_customRowsLayout->addWidget(typeRow(custom.at(i), i, int(custom.size())));
    m_customRows->setVisible(!custom.isEmpty());
    // The empty-list text gives way to the name field while a type is being added.
    m_noCustom->setVisible(custom.isEmpty() && !m_addingNoteType);
    m_addRow->setVisible(m_addingNoteType);
    // The error is put back from m_addTypeError, so a rebuild caused by an unrelated change, such
    // as an edited template, doesn't lose it.
    m_addTypeWarning->setText(m_addTypeError.value_or(QString()));
    m_addTypeWarning->setVisible(m_addTypeError.has_value());
    m_addType->setEnabled(!SettingsForm::trimSpacesAndTabs(m_newTypeName->text()).isEmpty());
    m_addCustomType->setEnabled(!m_addingNoteType);
}

// Shows the question and returns straight away; the box is returned so that a caller can reach it
// while it is open. The deletion happens later, in the finished handler.
QMessageBox *CustomNoteTypeSettingsGroup::confirmDeleteNoteType(const NoteType &type)
{
    auto *alert = SettingsForm::alert(this, QMessageBox::Warning, tr("Delete Note Type?"),
                                      tr("Delete “%1”? This can't be undone.").arg(type.name()));
    QPushButton *remove = alert->addButton(tr("Delete"), QMessageBox::DestructiveRole);
    alert->addButton(tr("Cancel"), QMessageBox::RejectRole);
    // The id is copied because the type may no longer exist when the box closes. Closing it by
    // Cancel or Escape leaves another button, or none, as the clicked one, and nothing is deleted.
    connect(alert, &QMessageBox::finished, this, [this, alert, remove, id = type.id()] {
        if (alert->clickedButton() == remove)
            m_settings.deleteCustomNoteType(id);
    });
    alert->open();
    return alert;
}

} // namespace quillane
