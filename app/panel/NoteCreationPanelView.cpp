/*
 * Builds the widgets of a note panel and keeps them in step with a NoteCreationPanel, which holds
 * the values and rules. Model signals run the refresh methods, which rewrite widgets from the
 * model; the user's edits go back through textEdited, activated, clicked and the editors'
 * callbacks. Where both directions could chase each other, m_syncing marks a change that must not
 * be sent back. The constructor's order counts: build() makes the widgets, connections follow,
 * refreshAll() fills the widgets, and the assistant's controls come last because they use slots
 * that build() made. Focus takes the same round trip, through eventFilter() and
 * applyFocusFromModel().
 */
#include "app/panel/NoteCreationPanelView.h"

#include "app/widgets/MenuButtonArrow.h"
#include "app/widgets/MiddleElision.h"

#include "VellumcraftUI/FormattingTextView.h"

#include "app/panel/MarkdownBodyEditor.h"
#include "app/panel/NotePanelLogic.h"
#include "app/panel/NotePanelSession.h"
#include "app/panel/ScrollableDateField.h"
#include "app/panel/WindowDragArea.h"
#include "app/settings/AppSettings.h"
#include "app/settings/Snippet.h"
#include "app/widgets/AccessibleButton.h"
#include "app/widgets/FieldChrome.h"
#include "app/widgets/KeyboardToolbar.h"
#include "app/widgets/ShortcutText.h"
#include "app/widgets/StatusLabel.h"
#include "app/widgets/ToolbarButtonChrome.h"
#include "app/widgets/Transition.h"
#include "platform/core/VisibleText.h"
#include "platform/desktop/AccessibilitySettings.h"

#include <QAccessible>
#include <QApplication>
#include <QCalendarWidget>
#include <QComboBox>
#include <QFileInfo>
#include <QFontDatabase>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace quillane {

namespace {

// Width of the label column. With rowSpacing it fixes where the fields begin: 76 + 10 = 86, the
// figure used as plain spacing by the file-name preview and the duration error to line up under
// the fields. Change one of the three and the others must follow.
constexpr int labelWidth = 76;
constexpr int rowSpacing = 10;

// A plain HLine is drawn in the widget's foreground colour, so the style sheet's color is what
// tints the line.
QFrame *divider(QWidget *parent)
{
    auto *line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    line->setStyleSheet(QStringLiteral("color: palette(mid);"));
    return line;
}

// Works on a copy, so the font passed in stays as it is. The size is in whole pixels: a fraction
// is cut off, not rounded, so 9.6 would give 9.
QFont scaledFont(const QFont &base, double pixels, QFont::Weight weight = QFont::Normal)
{
    QFont font = base;
    font.setPixelSize(int(pixels));
    font.setWeight(weight);
    return font;
}

// Gives a label the softer colour of placeholder text. setColor() without a colour group sets the
// active, inactive and disabled groups alike, so the label doesn't change when the window loses
// the keyboard.
void setSecondary(QWidget *widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, palette.color(QPalette::PlaceholderText));
    widget->setPalette(palette);
}

// The layout has no parent yet. The caller must hand it to rowWidget(), setLayout() or
// addLayout(), which takes it over; until then nothing owns it.
QHBoxLayout *row(int spacing = rowSpacing)
{
    auto *layout = new QHBoxLayout;
    layout->setSpacing(spacing);
    layout->setContentsMargins(0, 0, 0, 0);
    return layout;
}

// Setting the layout also moves the widgets in it under the new row widget, whatever parent they
// were made with. That is why a field made as a child of the panel still hides when its row is
// hidden.
QWidget *rowWidget(QWidget *parent, QHBoxLayout *layout)
{
    auto *widget = new QWidget(parent);
    widget->setLayout(layout);
    return widget;
}

} // namespace

// The initialisers are positional, so the first three must keep the order in which Controls
// declares its members. No assistant or dictation is supplied here, so a panel built with these
// defaults has neither.
NoteCreationPanelView::Controls NoteCreationPanelView::defaultControls()
{
    return Controls{
        MarkdownBodyEditor::factory(), ScrollableDateField::factory(), &ScrollableDateField::dayLabel, {}, {}};
}

NoteCreationPanelView::NoteCreationPanelView(NoteCreationPanel &panel, QWidget *parent)
    : NoteCreationPanelView(panel, defaultControls(), parent)
{
}

// Takes over the given controls and fills in what it needs. The panel is kept by reference and
// must live at least as long as this view, whose destructor still uses it.
NoteCreationPanelView::NoteCreationPanelView(NoteCreationPanel &panel, Controls controls, QWidget *parent)
    : QWidget(parent), m_panel(panel), m_controls(std::move(controls))
{
    // Just the body editor, the date field and the day label are filled in, because the code below
    // calls them without checking. The assistant, dictation and accessibility entries may stay
    // empty and are tested where they are used.
    const Controls fallback = defaultControls();
    if (!m_controls.bodyEditor)
        m_controls.bodyEditor = fallback.bodyEditor;
    if (!m_controls.dateField)
        m_controls.dateField = fallback.dateField;
    if (!m_controls.dayLabel)
        m_controls.dayLabel = fallback.dayLabel;
    beep = [] { QApplication::beep(); };
    // Before build(), which makes the first buttons.
    AccessibleButton::install();
    // Made before refreshAll(), which reaches showRows() and uses it at once. It runs on the
    // panel's own timers and clock, so whoever replaces those for the panel also controls the row
    // animation.
    m_rowTransition = std::make_unique<Transition>(m_panel.timers(), m_panel.clock());
    setMinimumSize(520, int(NoteCreationPanel::initialHeight));
    setAccessibleName(m_panel.title());
    // From here the order matters: the connected slots and refreshAll() use widget pointers that
    // are set in build().
    build();
    installShortcuts();
    connectModel();
    refreshAll();
    // Both steps can come up empty: no factory was given, or the factory has no assistant to
    // offer. Either way m_assistantControls stays unset, and Ctrl+Alt+S then beeps.
    if (m_controls.assistant) {
        if (NoteAssistant *assistant = m_controls.assistant()) {
            // The cast gives null for a body editor whose view is of another class. The view is
            // passed on as a function over a QPointer, so the assistant's controls get null, not a
            // dangling pointer, when there is no such view or it has been destroyed.
            auto *textView = qobject_cast<FormattingTextView *>(m_bodyEditor->textView());
            m_assistantControls = new PanelAssistantControls(
                m_panel, *assistant, m_controls.dictation ? m_controls.dictation() : nullptr,
                PanelAssistantControls::Places{m_dictation, m_assistant, m_tidyOfferSlot, m_assistantStatusSlot},
                [view = QPointer<FormattingTextView>(textView)] { return view.data(); }, this, m_panel.timers(),
                m_panel.clock(), accessibility(), this);
            m_assistantControls->beep = [this] { refuse(); };
            // onOpenAssistantSettings is looked up when the user asks, not here, so the owner may
            // set it after the panel has been constructed.
            m_assistantControls->openSettings = [this] {
                if (onOpenAssistantSettings)
                    onOpenAssistantSettings();
            };
        }
    }
}

NoteCreationPanelView::~NoteCreationPanelView()
{
    // The model may outlive the widgets; nothing of it may call back into them.
    m_panel.disconnect(this);
    // These callbacks capture this. The child widgets are destroyed only in the QWidget base
    // destructor, after the members of this class are gone, so an editor that reported a change
    // that late would reach a dead object.
    if (m_bodyEditor) {
        m_bodyEditor->onTextChanged = nullptr;
        m_bodyEditor->onCaretStyleChange = nullptr;
    }
    if (m_dateField)
        m_dateField->onDateChanged = nullptr;
}

// Valid once build() has run, as is dateFocusTarget(): neither checks its pointer.
QWidget *NoteCreationPanelView::bodyTextView() const
{
    return m_bodyEditor->textView();
}
QWidget *NoteCreationPanelView::dateFocusTarget() const
{
    return m_dateField->focusTarget();
}

// --- Building ---------------------------------------------------------------------------------------

void NoteCreationPanelView::build()
{
    // Stacks the drag strip, header, form, held-save notice and footer. The form alone has a
    // stretch factor, and inside it the editor section and then the body have one, so extra window
    // height ends up in the body text while the other rows keep their height.
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *dragStrip = new WindowDragArea(this);
    dragStrip->setFixedHeight(12);
    dragStrip->setToolTip(tr("Drag to move. Double-click to reset the panel to automatic sizing."));
    dragStrip->setOnDoubleClick([this] { m_panel.resetToAutomaticSize(); });
    layout->addWidget(dragStrip);

    auto *header = buildHeader();
    layout->addWidget(header);
    layout->addWidget(divider(this));
    layout->addWidget(buildForm(), 1);
    layout->addWidget(divider(this));
    layout->addWidget(buildHeldSaveNotice());
    layout->addWidget(buildFooter());
}

// Starts hidden. refreshHeldSave() shows it when the model has a notice and relies on that hidden
// start to tell when the notice newly appears.
QWidget *NoteCreationPanelView::buildHeldSaveNotice()
{
    m_heldSaveNotice = new QWidget(this);
    auto *row = new QHBoxLayout(m_heldSaveNotice);
    row->setContentsMargins(20, 10, 20, 0);
    m_heldSaveText = new StatusLabel(QString(), StatusLabel::Kind::warning, m_heldSaveNotice);
    row->addWidget(m_heldSaveText);
    m_heldSaveNotice->hide();
    return m_heldSaveNotice;
}

// The fixed width and right alignment make the labels form one column, so that the fields next to
// them start at the same x. An empty text is allowed: the attendees label gets its text later from
// refreshParticipants().
QLabel *NoteCreationPanelView::fieldLabel(const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setFixedWidth(labelWidth);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFont(scaledFont(font(), 12, QFont::Medium));
    setSecondary(label);
    label->setAccessibleName(QString()); // the field carries its own name
    return label;
}

// Makes a field and ties it to its FocusField value. The caller connects textEdited, which fires
// for the user's typing but not for setText(), so a value coming from the model isn't sent back to
// it.
QLineEdit *NoteCreationPanelView::lineEdit(const QString &placeholder, const QString &accessibleName,
                                           const QString &hint, NoteCreationPanel::FocusField field)
{
    auto *edit = new QLineEdit(this);
    edit->setPlaceholderText(placeholder);
    edit->setAccessibleName(accessibleName);
    edit->setAccessibleDescription(hint);
    // Each of these fields is placed in a FieldChrome, so the line edit's own frame is off.
    edit->setFrame(false);
    edit->setTextMargins(8, 4, 8, 4);
    // The filter and the property belong together: eventFilter() recognises a field by the
    // property and reads from it which FocusField gained or lost the keyboard. With one of them
    // missing, the model would not learn of the field's focus.
    edit->installEventFilter(this);
    edit->setProperty("focusField", int(field));
    return edit;
}

// The symbol is a single glyph, so the spoken name and hint have to be passed in separately. The
// fixed width of 28 also enters into the placing of the formatting guide, which is lined up with
// its button's right edge.
QToolButton *NoteCreationPanelView::toolbarButton(const QString &symbol, const QString &tooltip,
                                                  const QString &accessibleName, const QString &hint)
{
    auto *button = new ToolbarButtonChrome(this);
    button->setText(symbol);
    button->setToolTip(tooltip);
    button->setAccessibleName(accessibleName);
    button->setAccessibleDescription(hint);
    button->setFixedSize(28, 24);
    return button;
}

// Makes the header's widgets but leaves the title, matter number, icon and destination empty;
// refreshHeader() fills them, at construction and again when the context or the saving state
// changes.
QWidget *NoteCreationPanelView::buildHeader()
{
    auto *header = new QWidget(this);
    auto *layout = new QHBoxLayout(header);
    layout->setContentsMargins(20, 6, 20, 12);
    layout->setSpacing(12);

    auto *icon = new QLabel(header);
    icon->setPixmap(style()->standardIcon(QStyle::SP_FileIcon).pixmap(28, 28));
    icon->setFixedSize(32, 32);
    layout->addWidget(icon);

    auto *column = new QVBoxLayout;
    column->setSpacing(3);
    auto *titleRow = row(8);
    m_title = new QLabel(header);
    m_title->setFont(scaledFont(font(), 14, QFont::DemiBold));
    titleRow->addWidget(m_title);
    m_matterNumber = new QLabel(header);
    m_matterNumber->setFont(scaledFont(QFontDatabase::systemFont(QFontDatabase::FixedFont), 10, QFont::Medium));
    m_matterNumber->setStyleSheet(QStringLiteral(
        "QLabel { border: 1px solid palette(mid); border-radius: 8px; padding: 1px 7px; color: palette(dark); }"));
    titleRow->addWidget(m_matterNumber);
    titleRow->addStretch(1);
    column->addLayout(titleRow);

    auto *destinationRow = row(6);
    m_destinationIcon = new QLabel(header);
    destinationRow->addWidget(m_destinationIcon);
    // The destination takes the row's spare width and shortens itself in the middle, so that a
    // long path keeps both its start and its last folder. The minimum width stops it from being
    // squeezed away by the Change button.
    m_destination = new MiddleElidedLabel(header);
    m_destination->setMinimumWidth(120);
    m_destination->setFont(scaledFont(font(), 13));
    destinationRow->addWidget(m_destination, 1);
    m_changeFolder = new QToolButton(header);
    m_changeFolder->setText(tr("Change"));
    m_changeFolder->setToolTip(tr("Choose where this note is saved"));
    m_changeFolder->setAccessibleName(tr("Change destination folder"));
    m_changeFolder->setPopupMode(QToolButton::InstantPopup);
    MenuButtonArrow::giveColumn(m_changeFolder);
    // A tool button takes the keyboard by Tab alone unless told otherwise; StrongFocus lets a
    // click give it the focus too. The other tool buttons of the header and form are set the same
    // way.
    m_changeFolder->setFocusPolicy(Qt::StrongFocus);
    m_destinationMenu = new QMenu(m_changeFolder);
    // Filled each time it opens, not here, so that it shows the subfolders and the current folder
    // of that moment. The subfolder list arrives from background work and may not be there yet
    // when the header is built.
    connect(m_destinationMenu, &QMenu::aboutToShow, this, &NoteCreationPanelView::rebuildDestinationMenu);
    m_changeFolder->setMenu(m_destinationMenu);
    destinationRow->addWidget(m_changeFolder);
    column->addLayout(destinationRow);
    layout->addLayout(column, 1);

    m_resetSize = new QToolButton(header);
    m_resetSize->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    m_resetSize->setToolTip(tr("Reset the panel to its automatic size"));
    m_resetSize->setAccessibleName(tr("Reset panel size"));
    m_resetSize->setAccessibleDescription(tr("Returns the panel to its automatic size"));
    m_resetSize->setFocusPolicy(Qt::StrongFocus);
    connect(m_resetSize, &QToolButton::clicked, this, [this] { m_panel.resetToAutomaticSize(); });
    layout->addWidget(m_resetSize);
    return header;
}

// Creates the rows from top to bottom. Rows that come and go with the note's type or with an error
// are kept in members; refreshAll() then decides which of them show.
QWidget *NoteCreationPanelView::buildForm()
{
    auto *form = new QWidget(this);
    form->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(form);
    layout->setContentsMargins(20, 12, 20, 12);
    layout->setSpacing(12);
    // One row after another, in the order Tab walks them: each is made before the next.
    layout->addWidget(buildDraftBanner(form));
    // The draft is the only copy of what was typed until the note is saved: a user who can't
    // count on it must know before quitting or closing the panel.
    m_draftWriteFailure = new StatusLabel(tr("This text could not be kept as a draft. Save the note, or copy the "
                                             "text elsewhere, before you quit or close the panel."),
                                          StatusLabel::Kind::error, form);
    m_draftWriteFailure->setObjectName(QStringLiteral("draftWriteFailure"));
    // Level with its symbol, whatever height the form gives the row.
    m_draftWriteFailure->textLabel()->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    layout->addWidget(m_draftWriteFailure);
    layout->addWidget(buildTypeRow(form));
    layout->addWidget(buildDateRow(form));
    // The calendar is a popup window of its own and takes no place in the layout. It is made here,
    // after the date row, because it opens under that row's calendar button.
    m_calendarPopup = buildCalendarPopup();
    layout->addWidget(buildDescriptionRow(form));
    m_attendeesRow = buildAttendeesRow(form);
    layout->addWidget(m_attendeesRow);
    m_telephoneRow = buildTelephoneRow(form);
    layout->addWidget(m_telephoneRow);
    m_callWithRow = buildCallWithRow(form);
    layout->addWidget(m_callWithRow);
    layout->addWidget(buildDurationRow(form));
    m_durationErrorRow = buildDurationErrorRow(form);
    layout->addWidget(m_durationErrorRow);
    layout->addWidget(buildEditorSection(), 1);
    return form;
}

// Built once and shown or hidden with isDraftRestored(). Its button doesn't discard anything
// itself: it raises the confirmation flag, and only the answer to that question reaches the model.
QWidget *NoteCreationPanelView::buildDraftBanner(QWidget *form)
{
    m_banner = new QFrame(form);
    m_banner->setObjectName(QStringLiteral("restoredDraftBanner"));
    // The selector names this frame alone. A bare declaration would be inherited by the labels and
    // the button inside and give each of them the tinted, rounded background. The alpha of 31 out
    // of 255 is about 12 %.
    m_banner->setStyleSheet(
        QStringLiteral("#restoredDraftBanner { background: rgba(255,149,0,31); border-radius: 8px; }"));
    m_banner->setAccessibleName(tr("Restored unsaved draft"));
    auto *bannerRow = new QHBoxLayout(m_banner);
    bannerRow->setContentsMargins(12, 7, 12, 7);
    bannerRow->setSpacing(8);
    auto *icon = new QLabel(QStringLiteral("\u21BA"), m_banner);
    icon->setStyleSheet(QStringLiteral("color: #ff9500;"));
    bannerRow->addWidget(icon);
    auto *text = new QLabel(tr("Restored unsaved draft"), m_banner);
    text->setFont(scaledFont(font(), 12, QFont::Medium));
    bannerRow->addWidget(text);
    bannerRow->addStretch(1);
    auto *discard = new QPushButton(tr("Discard Draft…"), m_banner);
    discard->setAccessibleName(tr("Discard Draft…"));
    discard->setAccessibleDescription(tr("Remove the restored draft and start fresh"));
    connect(discard, &QPushButton::clicked, this, [this] { setDraftDiscardConfirmShown(true); });
    bannerRow->addWidget(discard);
    return m_banner;
}

// The picker shows pickerNoteTypes(), and its row numbers are positions in that list.
// refreshTypePicker() must use the same list, or a click would select the wrong type.
QWidget *NoteCreationPanelView::buildTypeRow(QWidget *form)
{
    auto *typeRow = row();
    typeRow->addWidget(fieldLabel(tr("Type")));
    m_typePicker = new QComboBox(form);
    m_typePicker->setMaximumWidth(180);
    m_typePicker->setAccessibleName(tr("Note type"));
    m_typePicker->setAccessibleDescription(tr("Select the type of file note to create"));
    // activated is sent for the user's choice, not for a change made by code. The list is read
    // again and the index checked because the types may have changed since the picker was last
    // filled. Setting the type refills the picker while this handler is still running.
    connect(m_typePicker, &QComboBox::activated, this, [this](int index) {
        const QList<NoteType> types = m_panel.pickerNoteTypes();
        if (index >= 0 && index < types.size())
            m_panel.setSelectedNoteType(types.at(index));
    });
    typeRow->addWidget(m_typePicker);
    typeRow->addStretch(1);
    return rowWidget(form, typeRow);
}

// Puts together the date field, the calendar button, the day's label and the reset button. Their
// contents come from refreshDate().
QWidget *NoteCreationPanelView::buildDateRow(QWidget *form)
{
    auto *dateRow = row();
    dateRow->addWidget(fieldLabel(tr("Date")));
    auto *group = new QWidget(form);
    auto *groupRow = row(4);
    groupRow->setContentsMargins(8, 4, 4, 4);
    group->setLayout(groupRow);
    m_dateField = m_controls.dateField(group);
    m_dateField->widget()->setAccessibleName(tr("Note date and time"));
    m_dateField->widget()->setToolTip(
        tr("Ctrl+D to edit. While editing: scroll for ±1 minute, Shift-scroll for hours, Ctrl-scroll for days"));
    m_dateField->widget()->setMinimumWidth(170);
    m_dateField->setTimeFormat(m_panel.settings().timeFormat());
    // setDate() in refreshDate() may report the date as if it had been edited; m_syncing is set
    // during that call, so only the user's changes get to the model.
    m_dateField->onDateChanged = [this](const QDateTime &date) {
        if (!m_syncing)
            m_panel.setCustomDate(date);
    };
    // The filter sees to it that the panel's key combinations reach the panel's shortcuts while
    // the date is being edited; isPanelKey() lists them.
    m_dateField->focusTarget()->installEventFilter(this);
    groupRow->addWidget(m_dateField->widget());
    m_calendarButton = new QToolButton(group);
    m_calendarButton->setText(QStringLiteral("\u25A6"));
    m_calendarButton->setFixedSize(24, 22);
    m_calendarButton->setAutoRaise(true);
    m_calendarButton->setToolTip(tr("Pick a day from a calendar"));
    m_calendarButton->setAccessibleDescription(tr("Open a calendar to pick the date"));
    m_calendarButton->setFocusPolicy(Qt::StrongFocus);
    connect(m_calendarButton, &QToolButton::clicked, this, &NoteCreationPanelView::toggleCalendarPopover);
    groupRow->addWidget(m_calendarButton);
    dateRow->addWidget(new FieldChrome(group, 8, form));
    m_dayLabel = new QLabel(form);
    m_dayLabel->setFont(scaledFont(font(), 12));
    setSecondary(m_dayLabel);
    dateRow->addWidget(m_dayLabel);
    m_resetDate = new QToolButton(form);
    m_resetDate->setText(QStringLiteral("\u21BA"));
    m_resetDate->setAutoRaise(true);
    m_resetDate->setFocusPolicy(Qt::StrongFocus);
    connect(m_resetDate, &QToolButton::clicked, this, [this] { m_panel.resetDate(); });
    dateRow->addWidget(m_resetDate);
    dateRow->addStretch(1);
    return rowWidget(form, dateRow);
}

// Qt::Popup makes Qt close the window by itself on a click elsewhere or on Escape, without asking
// this class. The event filter watches for that Hide and clears the shown flag.
QFrame *NoteCreationPanelView::buildCalendarPopup()
{
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setFrameShape(QFrame::StyledPanel);
    auto *popupLayout = new QVBoxLayout(popup);
    popupLayout->setContentsMargins(12, 12, 12, 12);
    auto *calendar = new QCalendarWidget(popup);
    calendar->setAccessibleName(tr("Calendar"));
    calendar->setFixedWidth(256);
    popupLayout->addWidget(calendar);
    connect(calendar, &QCalendarWidget::clicked, this, [this](QDate day) {
        // The picked day keeps the time of day already chosen; the calendar stays open.
        m_panel.setCustomDate(QDateTime(day, m_panel.customDate().time()));
    });
    popup->installEventFilter(this);
    // The calendar is found again through this property in toggleCalendar(). It is stored as a
    // QObject pointer, and the reader must ask for that same type before casting, or it gets
    // nothing back.
    popup->setProperty("calendar", QVariant::fromValue(static_cast<QObject *>(calendar)));
    return popup;
}

// The description field with the preview of the file name under it. Return goes to the model,
// which picks the next field, since that depends on the note's type.
QWidget *NoteCreationPanelView::buildDescriptionRow(QWidget *form)
{
    auto *column = new QVBoxLayout;
    column->setSpacing(4);
    auto *descriptionRow = row();
    descriptionRow->addWidget(fieldLabel(tr("Description")));
    m_description = lineEdit(tr("e.g. with Client, re Settlement"), tr("Description"),
                             tr("Optional. Describe who this note is with or about"),
                             NoteCreationPanel::FocusField::description);
    connect(m_description, &QLineEdit::textEdited, this, [this](const QString &t) { m_panel.setNoteDescription(t); });
    connect(m_description, &QLineEdit::returnPressed, this, [this] { m_panel.focusAfterDescription(); });
    m_descriptionFrame = new FieldChrome(m_description, 8, form);
    descriptionRow->addWidget(m_descriptionFrame, 1);
    column->addLayout(descriptionRow);
    // The file-name preview, under the field.
    auto *previewRow = row(0);
    // Label column plus row spacing, 76 + 10, so the preview starts exactly under the field. This
    // row's own spacing is 0 and adds nothing to it.
    previewRow->addSpacing(86);
    m_preview = new MiddleElidedLabel(form);
    // The end of the name, the description and the extension, is what tells notes apart.
    m_preview->setElideMode(Qt::ElideLeft);
    m_preview->setFont(scaledFont(font(), 11));
    setSecondary(m_preview);
    previewRow->addWidget(m_preview, 1);
    column->addLayout(previewRow);
    auto *block = new QWidget(form);
    block->setLayout(column);
    column->setContentsMargins(0, 0, 0, 0);
    return block;
}

// Shown for types whose participants are attendees. The label and the field's accessible name stay
// empty here, as their wording depends on the type and is set in refreshParticipants().
QWidget *NoteCreationPanelView::buildAttendeesRow(QWidget *form)
{
    auto *attendeesRow = row();
    m_attendeesLabel = fieldLabel(QString());
    attendeesRow->addWidget(m_attendeesLabel);
    m_attendees = lineEdit(
        tr("Names, separated by commas"), QString(),
        tr("Optional. Who was present, separated by commas (%1)")
            .arg(ShortcutText::displayString(QStringLiteral("a"), Qt::ControlModifier | Qt::ShiftModifier)),
        NoteCreationPanel::FocusField::attendees);
    connect(m_attendees, &QLineEdit::textEdited, this, [this](const QString &t) { m_panel.setAttendeesText(t); });
    connect(m_attendees, &QLineEdit::returnPressed, this,
            [this] { m_panel.moveFocus(NoteCreationPanel::FocusField::duration); });
    auto *frame = new FieldChrome(m_attendees, 8, form);
    attendeesRow->addWidget(frame, 1);
    return rowWidget(form, attendeesRow);
}

// Shown, together with the "With" row, for telephone notes. Return leads from the number to the
// counterparty and from there to the duration, so the call's fields can be filled in without the
// mouse.
QWidget *NoteCreationPanelView::buildTelephoneRow(QWidget *form)
{
    auto *telephoneRow = row();
    telephoneRow->addWidget(fieldLabel(tr("Telephone")));
    m_telephone = lineEdit(tr("Phone number"), tr("Telephone number"), tr("Enter the phone number for this call"),
                           NoteCreationPanel::FocusField::telephone);
    connect(m_telephone, &QLineEdit::textEdited, this, [this](const QString &t) { m_panel.setTelephoneNumber(t); });
    connect(m_telephone, &QLineEdit::returnPressed, this,
            [this] { m_panel.moveFocus(NoteCreationPanel::FocusField::counterparty); });
    auto *frame = new FieldChrome(m_telephone, 8, form);
    telephoneRow->addWidget(frame, 1);
    // Two plain checkable buttons rather than a button group, so that Tab reaches both segments;
    // the model keeps one direction.
    auto *segments = new QWidget(form);
    segments->setAccessibleName(tr("Call direction"));
    segments->setToolTip(tr("Whether the call was incoming or outgoing"));
    auto *segmentRow = row(0);
    segments->setLayout(segmentRow);
    const QList<std::pair<CallDirection, QString>> directions{{CallDirection::incoming, tr("Incoming")},
                                                              {CallDirection::outgoing, tr("Outgoing")}};
    for (const auto &[direction, label] : directions) {
        auto *button = new QToolButton(segments);
        button->setText(label);
        button->setCheckable(true);
        button->setAccessibleName(tr("Call direction: %1").arg(label));
        button->setFocusPolicy(Qt::StrongFocus);
        // Lets refreshParticipants() tell which direction a button stands for without relying on
        // its position in the list.
        button->setProperty("direction", int(direction));
        m_directionButtons.append(button);
        segmentRow->addWidget(button);
        // A checkable button flips its own state when clicked. A second click on Incoming would
        // uncheck it while the model still says incoming; as the value hasn't changed, no signal
        // comes to correct it. The explicit refresh puts the check mark back. The capture is
        // spelled out because C++17 lambdas can't capture a structured binding directly.
        connect(button, &QToolButton::clicked, this, [this, direction = direction] {
            m_panel.setCallDirection(direction);
            refreshParticipants();
        });
    }
    telephoneRow->addWidget(segments);
    return rowWidget(form, telephoneRow);
}

QWidget *NoteCreationPanelView::buildCallWithRow(QWidget *form)
{
    auto *withRow = row();
    withRow->addWidget(fieldLabel(tr("With")));
    m_callWith = lineEdit(
        tr("e.g. Jane Smith (client)"), tr("Call with"),
        tr("Optional. Who the call was with (%1)")
            .arg(ShortcutText::displayString(QStringLiteral("a"), Qt::ControlModifier | Qt::ShiftModifier)),
        NoteCreationPanel::FocusField::counterparty);
    connect(m_callWith, &QLineEdit::textEdited, this, [this](const QString &t) { m_panel.setCounterparty(t); });
    connect(m_callWith, &QLineEdit::returnPressed, this,
            [this] { m_panel.moveFocus(NoteCreationPanel::FocusField::duration); });
    auto *withFrame = new FieldChrome(m_callWith, 8, form);
    withRow->addWidget(withFrame, 1);
    return rowWidget(form, withRow);
}

// The field, the "min" suffix and the caption that shows how the text was read. Which of the last
// two are visible is decided in refreshDuration() after each change.
QWidget *NoteCreationPanelView::buildDurationRow(QWidget *form)
{
    auto *durationRow = row();
    durationRow->addWidget(fieldLabel(tr("Duration")));
    m_duration = lineEdit(tr("e.g. 12 or 1h15"), tr("Note duration"),
                          tr("Optional. Minutes, or hours and minutes such as 1h15 or 1:15"),
                          NoteCreationPanel::FocusField::duration);
    connect(m_duration, &QLineEdit::textEdited, this, [this](const QString &t) { m_panel.setDurationText(t); });
    connect(m_duration, &QLineEdit::returnPressed, this, [this] { m_panel.focusBodyFromDuration(); });
    m_durationFrame = new FieldChrome(m_duration, 8, form);
    m_durationFrame->setFixedWidth(120);
    durationRow->addWidget(m_durationFrame);
    m_minSuffix = new QLabel(tr("min"), form);
    m_minSuffix->setFont(scaledFont(font(), 12));
    setSecondary(m_minSuffix);
    durationRow->addWidget(m_minSuffix);
    m_durationCaption = new QLabel(form);
    m_durationCaption->setFont(scaledFont(font(), 11));
    setSecondary(m_durationCaption);
    durationRow->addWidget(m_durationCaption);
    durationRow->addStretch(1);
    return rowWidget(form, durationRow);
}

// Hidden until the duration can't be read. The spacing of 86 puts the warning under the duration
// field, as with the file-name preview.
QWidget *NoteCreationPanelView::buildDurationErrorRow(QWidget *form)
{
    auto *errorRow = row(4);
    errorRow->addSpacing(86);
    auto *errorIcon = new QLabel(QStringLiteral("\u26A0"), form);
    errorIcon->setStyleSheet(QStringLiteral("color: #d70015;"));
    errorRow->addWidget(errorIcon);
    m_durationError = new QLabel(tr("Try minutes (45), hours (1.5h or 1h 15m) or h:mm (1:15)."), form);
    m_durationError->setFont(scaledFont(font(), 11));
    // The row can be narrower than the sentence, so the tooltip carries the whole of it. The
    // accessible name adds that the duration was not recognised, which sighted users see from the
    // symbol and the field's frame.
    m_durationError->setToolTip(m_durationError->text());
    m_durationError->setAccessibleName(tr("Duration not recognised. %1").arg(m_durationError->text()));
    errorRow->addWidget(m_durationError, 1);
    QWidget *errors = rowWidget(form, errorRow);
    errors->setFixedHeight(14);
    return errors;
}

// The caption row, the body and the assistant's status line. The header layout is placed first but
// gets its toolbar last, so the order on screen and the order in which Tab visits the widgets
// differ on purpose.
QWidget *NoteCreationPanelView::buildEditorSection()
{
    auto *section = new QWidget(this);
    auto *column = new QVBoxLayout(section);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    QHBoxLayout *header = buildEditorHeader(section);
    column->addLayout(header);
    column->addWidget(buildBodyEditor(section), 1);
    // Made after the body, so that the toolbar's stop of Tab follows the body's instead of standing
    // between the last field and the body.
    header->addWidget(buildEditorToolbar(section));
    // The toolbar is told which widget it serves, so this has to wait until both the body and the
    // toolbar exist.
    m_toolbar->setTypingField(m_bodyEditor->textView());
    // Under the body: the assistant says here what went wrong, without taking the keyboard.
    m_assistantStatusSlot = new QHBoxLayout;
    m_assistantStatusSlot->setContentsMargins(0, 0, 0, 0);
    column->addLayout(m_assistantStatusSlot);
    m_guidePopup = buildFormattingGuide();
    return section;
}

// Returns the layout so that the caller can still append the toolbar to it once the body has been
// made. The empty slot before the word count is the place handed to the assistant's controls.
QHBoxLayout *NoteCreationPanelView::buildEditorHeader(QWidget *section)
{
    auto *header = row(8);
    auto *caption = new QLabel(tr("Note"), section);
    caption->setFont(scaledFont(font(), 12, QFont::Medium));
    caption->setContentsMargins(2, 0, 0, 0);
    setSecondary(caption);
    header->addWidget(caption);
    header->addStretch(1);
    m_tidyOfferSlot = new QHBoxLayout;
    m_tidyOfferSlot->setContentsMargins(0, 0, 0, 0);
    header->addLayout(m_tidyOfferSlot);
    m_wordCount = new QLabel(section);
    m_wordCount->setFont(scaledFont(font(), 11));
    setSecondary(m_wordCount);
    header->addWidget(m_wordCount);
    return header;
}

// The buttons act on the body editor through m_bodyEditor, which is already set when the toolbar
// is built. The dictation and assistant buttons get no click handler here; they are handed to
// PanelAssistantControls when there is an assistant.
KeyboardToolbar *NoteCreationPanelView::buildEditorToolbar(QWidget *section)
{
    m_toolbar = new KeyboardToolbar(section);
    m_toolbar->setAccessibleName(tr("Note toolbar"));
    m_toolbar->setAccessibleDescription(tr("F6 goes to the toolbar and back to the note"));
    m_toolbar->refused = [this] { refuse(); };
    // Dictation and the assistant arrive with the writing assistance; their places stay, hidden.
    m_dictation = toolbarButton(QStringLiteral("\U0001F3A4"), tr("Dictate"), tr("Dictate"),
                                tr("Dictate into the note at the cursor"));
    m_dictation->hide();
    m_bold = toolbarButton(QStringLiteral("B"),
                           tr("Bold (%1)").arg(ShortcutText::displayString(QStringLiteral("b"), Qt::ControlModifier)),
                           tr("Bold"), tr("Make the selected text bold"));
    m_bold->setFont(scaledFont(font(), 12, QFont::Bold));
    m_italic = toolbarButton(
        QStringLiteral("I"),
        tr("Italic (%1)").arg(ShortcutText::displayString(QStringLiteral("i"), Qt::ControlModifier)), tr("Italic"),
        tr("Make the selected text italic"));
    QFont italic = scaledFont(font(), 12, QFont::Medium);
    italic.setItalic(true);
    m_italic->setFont(italic);
    m_list = toolbarButton(QStringLiteral("\u2022\u2261"), tr("Bulleted list"), tr("Bulleted list"),
                           tr("Turn the selected lines into a bulleted list"));
    m_insert = toolbarButton(
        QStringLiteral("\u2295"),
        tr("Insert the current time (%1) or a snippet")
            .arg(ShortcutText::displayString(QStringLiteral("t"), Qt::ControlModifier | Qt::ShiftModifier)),
        tr("Insert"), tr("Insert the current time or saved text at the cursor"));
    m_insertMenu = new QMenu(m_insert);
    // Refilled at each opening, so snippets edited in the settings appear without rebuilding the
    // panel.
    connect(m_insertMenu, &QMenu::aboutToShow, this, &NoteCreationPanelView::rebuildInsertMenu);
    m_insert->setMenu(m_insertMenu);
    m_insert->setPopupMode(QToolButton::InstantPopup);
    // A tool button with an attached menu draws a small arrow over its corner; at 28 by 24 pixels
    // it would run into the glyph.
    m_insert->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    m_assistant = toolbarButton(QStringLiteral("\u2728"), QString(), tr("The assistant"),
                                tr("Suggest a description and type, tidy the text, or expand points into a note"));
    m_assistant->hide();
    m_guideButton = toolbarButton(QStringLiteral("?"), tr("Formatting guide"), tr("Formatting guide"),
                                  tr("Shows the text styles available in saved notes"));
    // The order of this list is the order of the buttons in the toolbar. The hidden ones are added
    // as well, so they already have their place when they are shown.
    for (QToolButton *button : {m_dictation, m_bold, m_italic, m_list, m_insert, m_assistant, m_guideButton})
        m_toolbar->addButton(button);

    connect(m_bold, &QToolButton::clicked, this, [this] { m_bodyEditor->toggleBold(); });
    connect(m_italic, &QToolButton::clicked, this, [this] { m_bodyEditor->toggleItalic(); });
    connect(m_list, &QToolButton::clicked, this, [this] { m_bodyEditor->toggleList(); });
    // Goes through the flag rather than showing the popup directly. That keeps a popup closed by
    // Qt and one closed by this button in the same state.
    connect(m_guideButton, &QToolButton::clicked, this,
            [this] { setFormattingPopoverShown(!m_isFormattingPopoverShown); });
    return m_toolbar;
}

// Makes the editor from the injected factory and connects it to the model in both directions:
// edits go out through onTextChanged, and the model's text comes in through bodyTextChanged.
QWidget *NoteCreationPanelView::buildBodyEditor(QWidget *section)
{
    m_bodyEditor = m_controls.bodyEditor(section);
    // Set before the callbacks are attached, so filling in the seeded text isn't reported to the
    // model as an edit by the user.
    m_bodyEditor->setText(m_panel.bodyText());
    m_bodyEditor->setTimeFormat(m_panel.settings().timeFormat());
    m_bodyEditor->onTextChanged = [this](const QString &text, PanelBodyEditor::Change change) {
        if (m_syncing)
            return;
        // editBody() emits bodyTextChanged before it returns, and that slot must know the text
        // came from this editor. The flag therefore covers exactly this call. The changed stretch
        // is passed along with the text so the model can take in only that part.
        m_takingBodyEdit = true;
        m_panel.editBody(text, change.position, change.removed, change.added);
        m_takingBodyEdit = false;
    };
    m_bodyEditor->onCaretStyleChange = [this](bool bold, bool italic) { updateFormattingState(bold, italic); };
    // Through this filter the model learns when the body gains or loses the keyboard, and
    // Shift+Tab in the body is caught there as well.
    m_bodyEditor->textView()->installEventFilter(this);
    m_bodyEditor->widget()->setMinimumHeight(64);
    m_bodyFrame = new FieldChrome(m_bodyEditor->widget(), 10, section, &accessibility());
    m_bodyFrame->animateFocusChanges(m_panel.timers(), m_panel.clock(), bodyFocusTransitionMs);
    return m_bodyFrame;
}

// A popup with fixed contents: each row shows a style as it will look and what to type for it.
// Like the calendar, it may be closed by Qt itself, which the event filter notices.
QFrame *NoteCreationPanelView::buildFormattingGuide()
{
    auto *popup = new QFrame(this, Qt::Popup);
    popup->setFrameShape(QFrame::StyledPanel);
    // toggleFormattingGuide() uses the same 320 to place the popup; change both together.
    popup->setFixedWidth(320);
    popup->installEventFilter(this);
    auto *guide = new QVBoxLayout(popup);
    guide->setContentsMargins(16, 16, 16, 16);
    guide->setSpacing(12);
    auto *heading = new QLabel(tr("Formatting"), popup);
    heading->setFont(scaledFont(font(), 13, QFont::DemiBold));
    guide->addWidget(heading);
    auto *intro = new QLabel(tr("Saved notes show these styles:"), popup);
    setSecondary(intro);
    guide->addWidget(intro);
    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(16);
    grid->setVerticalSpacing(8);
    // Each row is look, typed text and shortcut. An empty shortcut means that the style can only
    // be typed.
    const QList<std::tuple<QString, QString, QString>> rows{
        {QStringLiteral("<b>%1</b>").arg(tr("Bold")), QStringLiteral("**%1**").arg(tr("Bold")),
         ShortcutText::displayString(QStringLiteral("b"), Qt::ControlModifier)},
        {QStringLiteral("<i>%1</i>").arg(tr("Italic")), QStringLiteral("*%1*").arg(tr("Italic")),
         ShortcutText::displayString(QStringLiteral("i"), Qt::ControlModifier)},
        {QStringLiteral("\u2022  %1").arg(tr("First point")), QStringLiteral("- %1").arg(tr("First point")), QString()},
        {QStringLiteral("1. %1").arg(tr("First step")), QStringLiteral("1. %1").arg(tr("First step")), QString()},
        {QStringLiteral("<b>%1</b>").arg(tr("Heading")), QStringLiteral("## %1").arg(tr("Heading")), QString()},
    };
    int r = 0;
    for (const auto &[look, typed, shortcut] : rows) {
        grid->addWidget(new QLabel(look, popup), r, 0);
        // The hint is shown as rich text, so the typed characters are escaped first: a translation
        // containing < or & would otherwise be read as markup. The bold row becomes "Type **Bold**
        // or" and its shortcut, the heading row just "Type ## Heading". Passing both values to one
        // arg() call keeps a %1 inside the first from being replaced by the second.
        const QString code = QStringLiteral("<tt>%1</tt>").arg(typed.toHtmlEscaped());
        const QString hint = shortcut.isEmpty() ? tr("Type %1").arg(code) : tr("Type %1 or %2").arg(code, shortcut);
        grid->addWidget(new QLabel(hint, popup), r, 1);
        ++r;
    }
    guide->addLayout(grid);
    auto *footnote = new QLabel(tr("Press Return in a list to continue it on the next line."), popup);
    footnote->setWordWrap(true);
    setSecondary(footnote);
    guide->addWidget(footnote);
    return popup;
}

// Format picker on the left, Cancel and Save on the right. Cancel and Save hand over to the model,
// which decides whether to ask first or to refuse.
QWidget *NoteCreationPanelView::buildFooter()
{
    auto *footer = new QWidget(this);
    auto *layout = new QHBoxLayout(footer);
    layout->setContentsMargins(20, 14, 20, 14);
    layout->setSpacing(12);
    auto *formatLabel = new QLabel(tr("Format"), footer);
    layout->addWidget(formatLabel);
    m_formatPicker = new QComboBox(footer);
    // Each item carries its format as an int. The handler and the refresh go by that value, not by
    // the row, so the items can be reordered or renamed freely.
    m_formatPicker->addItem(tr("PDF"), int(OutputFormat::pdf));
    m_formatPicker->addItem(tr("Markdown"), int(OutputFormat::markdown));
    m_formatPicker->addItem(tr("Both"), int(OutputFormat::both));
    m_formatPicker->setMaximumWidth(110);
    m_formatPicker->setToolTip(
        tr("Format for this note (%1 switches)")
            .arg(ShortcutText::displayString(QStringLiteral("f"), Qt::ControlModifier | Qt::AltModifier)));
    m_formatPicker->setAccessibleName(tr("Output format"));
    connect(m_formatPicker, &QComboBox::activated, this, [this](int index) {
        m_panel.setNoteOutputFormat(OutputFormat(OutputFormat::Value(m_formatPicker->itemData(index).toInt())));
    });
    layout->addWidget(m_formatPicker);
    layout->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel"), footer);
    m_cancel->setToolTip(tr("Cancel (Esc)"));
    m_cancel->setAccessibleName(tr("Cancel"));
    m_cancel->setAccessibleDescription(tr("Dismiss this panel without saving"));
    m_cancel->setAutoDefault(false);
    connect(m_cancel, &QPushButton::clicked, this, [this] { m_panel.cancel(); });
    layout->addWidget(m_cancel);
    m_save = new QPushButton(tr("Save"), footer);
    m_save->setAccessibleName(tr("Save file note"));
    m_save->setAutoDefault(false);
    // Drawn as the prominent button; outside a dialog this changes only its look, never Return.
    m_save->setDefault(true);
    connect(m_save, &QPushButton::clicked, this, [this] { m_panel.saveAction(); });
    layout->addWidget(m_save);
    return footer;
}

// A combination added here that a text field also uses must be added to isPanelKey() too, or the
// field would keep the key while it has the focus. Escape and F6 have no modifier and aren't in
// that list.
void NoteCreationPanelView::installShortcuts()
{
    // The panel's invisible keys: they act while the panel's window is active, whichever field
    // has the focus.
    auto add = [this](const QKeySequence &keys, std::function<void()> action) {
        auto *shortcut = new QShortcut(keys, this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
    };
    add(QKeySequence(Qt::Key_Escape), [this] { m_panel.cancel(); });
    // Ctrl+W takes the same way out as Escape and Cancel, so unsaved text gets the same question
    // whichever is used.
    add(QKeySequence(Qt::CTRL | Qt::Key_W), [this] { m_panel.cancel(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_Return), [this] { m_panel.saveAction(); });
    // Return and the keypad's Enter are different keys to Qt, so each needs its own shortcut.
    add(QKeySequence(Qt::CTRL | Qt::Key_Enter), [this] { m_panel.saveAction(); });
    for (int digit = 1; digit <= 9; ++digit) {
        // The key codes of the digits follow one another, so Key_0 + 3 is Key_3. The model counts
        // from 1 as well: Ctrl+3 asks for the third visible type and beeps when there are only
        // two. The digit is captured by value because the loop variable is gone when the key is
        // pressed.
        add(QKeySequence(Qt::CTRL | Qt::Key(Qt::Key_0 + digit)), [this, digit] {
            if (!m_panel.selectNoteType(digit))
                refuse();
        });
    }
    add(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F), [this] { m_panel.cycleOutputFormat(); });
    add(QKeySequence(Qt::CTRL | Qt::Key_D), [this] {
        // The date has no FocusField value of its own. Clearing the model's field first keeps it
        // from still naming a line edit when the keyboard moves to the date.
        m_panel.setFocusedField(std::nullopt);
        m_dateField->focusTarget()->setFocus(Qt::ShortcutFocusReason);
    });
    add(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A), [this] {
        if (!m_panel.focusParticipants())
            refuse();
    });
    // F6, the desktop's key from one pane of a window to the next: to the toolbar, and from it back
    // to the note it acts on.
    add(QKeySequence(Qt::Key_F6), [this] {
        // takeFocus() answers false when the toolbar can't take the keyboard; the key then beeps
        // instead of seeming dead.
        if (m_toolbar->hasFocusedButton())
            m_bodyEditor->textView()->setFocus(Qt::ShortcutFocusReason);
        else if (!m_toolbar->takeFocus())
            refuse();
    });
    add(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_S), [this] {
        if (m_assistantControls)
            m_assistantControls->suggest();
        else
            refuse();
    });
}

// The single answer to a key or button that can't act just now. The beep is a member that may be
// replaced or cleared; without one the refusal is silent.
void NoteCreationPanelView::refuse()
{
    if (beep)
        beep();
}

// --- Model to widgets -------------------------------------------------------------------------------

void NoteCreationPanelView::connectModel()
{
    // One handler per model signal. The panel emits only for real changes, so a handler that
    // writes a value the model already has doesn't set off another round.
    NoteCreationPanel *p = &m_panel;
    connect(p, &NoteCreationPanel::selectedNoteTypeChanged, this, [this] {
        refreshTypePicker();
        // The one place that asks for animation: rows slide when the user changes the type, but
        // not when a refresh only brings them up to date.
        refreshParticipants(true);
        refreshPreview();
    });
    connect(p, &NoteCreationPanel::noteDescriptionChanged, this, [this] {
        // This also runs for the user's own typing, since textEdited has just set the model. The
        // texts are then equal and the field is left untouched; setText() would throw the cursor
        // to the end in the middle of a word.
        if (m_description->text() != m_panel.noteDescription())
            m_description->setText(m_panel.noteDescription());
        refreshPreview();
        refreshSave();
    });
    connect(p, &NoteCreationPanel::telephoneNumberChanged, this, [this] {
        if (m_telephone->text() != m_panel.telephoneNumber())
            m_telephone->setText(m_panel.telephoneNumber());
    });
    connect(p, &NoteCreationPanel::attendeesTextChanged, this, [this] {
        if (m_attendees->text() != m_panel.attendeesText())
            m_attendees->setText(m_panel.attendeesText());
    });
    connect(p, &NoteCreationPanel::counterpartyChanged, this, [this] {
        if (m_callWith->text() != m_panel.counterparty())
            m_callWith->setText(m_panel.counterparty());
    });
    connect(p, &NoteCreationPanel::callDirectionChanged, this, [this] { refreshParticipants(); });
    connect(p, &NoteCreationPanel::durationTextChanged, this, [this] {
        refreshDuration();
        refreshSave();
    });
    connect(p, &NoteCreationPanel::bodyTextChanged, this, [this] {
        // What the editor has just handed over is what it holds: comparing the two would read a
        // long body whole at every key.
        if (!m_takingBodyEdit && m_bodyEditor->text() != m_panel.bodyText()) {
            // Replacing the text makes the editor call onTextChanged. Without the flag the model's
            // own text would return to it as one large edit.
            m_syncing = true;
            m_bodyEditor->setText(m_panel.bodyText());
            m_syncing = false;
        }
        refreshSave();
    });
    connect(p, &NoteCreationPanel::customDateChanged, this, [this] {
        refreshDate();
        refreshPreview();
    });
    connect(p, &NoteCreationPanel::noteOutputFormatChanged, this, [this] {
        m_formatPicker->setCurrentIndex(m_formatPicker->findData(int(m_panel.noteOutputFormat())));
        refreshPreview();
        refreshSave();
    });
    // The number comes from a background scan of the folder, so the preview may change some time
    // after the panel has opened, without any input.
    connect(p, &NoteCreationPanel::previewIncrementChanged, this, &NoteCreationPanelView::refreshPreview);
    connect(p, &NoteCreationPanel::wordCountChanged, this, &NoteCreationPanelView::refreshWordCount);
    connect(p, &NoteCreationPanel::isDraftRestoredChanged, this,
            [this] { m_banner->setVisible(m_panel.isDraftRestored()); });
    connect(p, &NoteCreationPanel::isDraftWriteFailingChanged, this,
            [this] { m_draftWriteFailure->setVisible(m_panel.isDraftWriteFailing()); });
    connect(p, &NoteCreationPanel::focusedFieldChanged, this, &NoteCreationPanelView::applyFocusFromModel);
    connect(p, &NoteCreationPanel::isBodyFocusedChanged, this, &NoteCreationPanelView::applyFocusFromModel);
    // Only the change to true opens the question. The change to false comes from the question's
    // own closing handler and needs nothing more.
    connect(p, &NoteCreationPanel::isDiscardConfirmShownChanged, this, [this] {
        if (m_panel.isDiscardConfirmShown())
            showDiscardConfirmation();
    });
    connect(p, &NoteCreationPanel::contextChanged, this, [this] {
        refreshHeader();
        refreshPreview();
    });
    // The two editors get the new time format before refreshAll(), so the date is written again in
    // the new format.
    connect(p, &NoteCreationPanel::settingsChanged, this, [this] {
        m_bodyEditor->setTimeFormat(m_panel.settings().timeFormat());
        m_dateField->setTimeFormat(m_panel.settings().timeFormat());
        refreshAll();
    });
    NotePanelSession &session = m_panel.session();
    // A save starting or ending touches four areas: whether the fields can be edited, the Save
    // button, the Change button in the header, and the notice about a folder that doesn't answer.
    connect(&session, &NotePanelSession::isSavingChanged, this, [this] {
        refreshEditable();
        refreshSave();
        refreshHeader();
        refreshHeldSave();
    });
    connect(&session, &NotePanelSession::isSaveHeldChanged, this, &NoteCreationPanelView::refreshHeldSave);
    connect(&session, &NotePanelSession::isPreparingSaveChanged, this, &NoteCreationPanelView::refreshSave);
    connect(&session, &NotePanelSession::hasManualSizeChanged, this, &NoteCreationPanelView::refreshHeader);
}

// Brings every widget in line with the model. It runs once at construction and again whenever the
// settings change, so what it calls must be harmless when nothing is different.
void NoteCreationPanelView::refreshAll()
{
    // Only texts that differ are set, so a field being typed in keeps its caret.
    for (auto [edit, text] :
         {std::pair{m_description, m_panel.noteDescription()}, std::pair{m_telephone, m_panel.telephoneNumber()},
          std::pair{m_attendees, m_panel.attendeesText()}, std::pair{m_callWith, m_panel.counterparty()},
          std::pair{m_duration, m_panel.durationText()}}) {
        if (edit->text() != text)
            edit->setText(text);
    }
    m_formatPicker->setCurrentIndex(m_formatPicker->findData(int(m_panel.noteOutputFormat())));
    m_banner->setVisible(m_panel.isDraftRestored());
    m_draftWriteFailure->setVisible(m_panel.isDraftWriteFailing());
    refreshHeader();
    refreshTypePicker();
    refreshParticipants();
    refreshDuration();
    refreshDate();
    refreshPreview();
    refreshWordCount();
    refreshSave();
    refreshEditable();
    refreshFormattingButtons();
}

// The whole header is rewritten whichever part changed: it is called for a new context, for saving
// starting or ending and for a manual window size.
void NoteCreationPanelView::refreshHeader()
{
    m_title->setText(m_panel.title());
    const MatterContext &context = m_panel.session().context();
    // Without a number the badge is hidden and keeps its old text, which nobody sees and which is
    // replaced before it shows again.
    m_matterNumber->setVisible(context.matterNumber.has_value());
    if (context.matterNumber) {
        // Read from the folder's name, as the rest of the header.
        const QString number = VisibleText::of(*context.matterNumber);
        m_matterNumber->setText(number);
        m_matterNumber->setAccessibleName(tr("Matter number %1").arg(number));
    }
    const bool unparsed = m_panel.isUnparsedMatter();
    // One label serves for both cases, and a QLabel holds either a text or a pixmap, the later
    // call replacing the earlier. The warning colour applies to the sign alone, so it is removed
    // again for the folder icon.
    if (unparsed) {
        m_destinationIcon->setPixmap(QPixmap());
        m_destinationIcon->setText(QStringLiteral("\u26A0"));
        m_destinationIcon->setStyleSheet(QStringLiteral("color: #ff9500;"));
    } else {
        m_destinationIcon->setStyleSheet(QString());
        m_destinationIcon->setPixmap(style()->standardIcon(QStyle::SP_DirIcon).pixmap(14, 14));
    }
    const QString text = m_panel.destinationText();
    m_destination->setTexts(text, isolated(text));
    m_destination->setAccessibleName(m_panel.destinationAccessibleText());
    m_destination->setToolTip(VisibleText::of(context.savePath()));
    // The folder can be chosen for a new note only; for a note being edited the button is gone
    // altogether. While a save runs it stays visible but off, since the save has already taken its
    // destination.
    m_changeFolder->setVisible(!m_panel.isEditing());
    m_changeFolder->setEnabled(!m_panel.session().isSaving());
    m_resetSize->setVisible(m_panel.session().hasManualSize());
}

void NoteCreationPanelView::refreshTypePicker()
{
    const QList<NoteType> types = m_panel.pickerNoteTypes();
    // clear() and the first addItem() change the current index by themselves. Blocking the signals
    // keeps these passing states from listeners, and the real selection is set before they are let
    // through again.
    m_typePicker->blockSignals(true);
    m_typePicker->clear();
    for (const NoteType &type : types)
        m_typePicker->addItem(type.name(), type.id());
    // pickerNoteTypes() adds the selected type at the end when it isn't among the visible ones, so
    // a note of a hidden type still shows its type here. If indexOf() were to give -1, the picker
    // would show no selection.
    m_typePicker->setCurrentIndex(int(types.indexOf(m_panel.selectedNoteType())));
    m_typePicker->blockSignals(false);
}

// Shows the rows that suit the type, words the attendees label and marks the call direction. It is
// also called after a direction click simply to restore the buttons.
void NoteCreationPanelView::refreshParticipants(bool animated)
{
    const auto kind = m_panel.participantKind();
    // All three rows go in one call, so that a change from attendees to telephone runs as one
    // movement. isVisible() is false until the panel is on screen, so the first layout appears
    // finished, without sliding.
    showRows({{m_attendeesRow, kind == NoteCreationPanel::ParticipantKind::attendees},
              {m_telephoneRow, kind == NoteCreationPanel::ParticipantKind::telephone},
              {m_callWithRow, kind == NoteCreationPanel::ParticipantKind::telephone}},
             animated && isVisible());
    const QString label = m_panel.attendeesLabel();
    m_attendeesLabel->setText(label);
    m_attendees->setAccessibleName(label);
    // A long label shrinks to 80 % before it is cut.
    QFont labelFont = scaledFont(font(), 12, QFont::Medium);
    // 12 × 0.8 is 9.6, cut to 9 pixels. The width is then measured again in the smaller font, and
    // only a label still over 76 pixels gets an ellipsis. The accessible name keeps the full
    // wording.
    if (QFontMetrics(labelFont).horizontalAdvance(label) > labelWidth)
        labelFont.setPixelSize(int(12 * 0.8));
    m_attendeesLabel->setFont(labelFont);
    m_attendeesLabel->setText(QFontMetrics(labelFont).elidedText(label, Qt::ElideRight, labelWidth));
    const auto direction = m_panel.callDirection();
    // With no direction chosen the optional is empty and both buttons are unchecked.
    for (QToolButton *button : m_directionButtons)
        button->setChecked(direction && button->property("direction").toInt() == int(*direction));
}

// Takes the wanted state of each row and moves only the rows that differ from it. Rows to be moved
// are collected first, so that a single transition drives them together and they end at the same
// moment.
void NoteCreationPanelView::showRows(const QList<std::pair<QWidget *, bool>> &rows, bool animated)
{
    // A change still under way ends where it was going before the next begins.
    m_rowTransition->finish();
    struct Moving
    {
        // A row may be destroyed while the transition is still running; the pointer then becomes
        // null and the steps below pass over it.
        QPointer<QWidget> row;
        bool appearing;
        int height;
    };
    QList<Moving> moving;
    for (const auto &[row, shown] : rows) {
        // isHidden() is the row's own setting, whereas isVisible() would be false for every row
        // before the window is shown. Equal values mean a change is due: hidden but wanted, or
        // showing but not wanted. The natural height is noted now, before the row is squeezed.
        if (row->isHidden() == shown)
            moving.append({row, shown, row->sizeHint().height()});
        else
            row->setVisible(shown);
    }
    if (moving.isEmpty())
        return;
    // Each row comes in from its top edge while fading in, and leaves the same way; the rows
    // below follow its height. Nothing is disabled meanwhile.
    for (const Moving &m : moving) {
        // The widget owns its effect, and setting another deletes the previous one. The row may
        // therefore be used again in a later transition without cleaning up here.
        m.row->setGraphicsEffect(new QGraphicsOpacityEffect(m.row));
        if (m.appearing) {
            // The height goes to 0 before the row becomes visible; the other way round it could
            // flash up at full size for a frame.
            m.row->setMaximumHeight(0);
            m.row->setVisible(true);
        }
    }
    // With reduced motion the same transition still runs, only in one step, so the closing
    // function below is reached in either case.
    const bool instant = !animated || accessibility().reduceMotion();
    m_rowTransition->start(
        rowTransitionMs, QEasingCurve::InOutQuad,
        [moving](double p) {
            for (const Moving &m : moving) {
                if (!m.row)
                    continue;
                // At p = 0.25 a 40-pixel row that is appearing has 10 pixels and 25 % opacity, and
                // one that is leaving has 30 pixels and 75 %. The clamp keeps the opacity and
                // height in range should the progress go beyond 0 or 1.
                const double shown = std::clamp(m.appearing ? p : 1.0 - p, 0.0, 1.0);
                m.row->setMaximumHeight(int(std::lround(m.height * shown)));
                if (auto *fade = qobject_cast<QGraphicsOpacityEffect *>(m.row->graphicsEffect()))
                    fade->setOpacity(shown);
            }
        },
        [moving] {
            for (const Moving &m : moving) {
                if (!m.row)
                    continue;
                // Removes all traces of the animation. If the height limit stayed, an appearing
                // row could never grow past its measured height and a leaving one would remain at
                // 0 when next shown. A leaving row is truly hidden only here, so it takes part in
                // the layout up to the end.
                m.row->setGraphicsEffect(nullptr);
                m.row->setMaximumHeight(QWIDGETSIZE_MAX);
                m.row->setVisible(m.appearing);
            }
        },
        instant);
}

// The injected settings if there are any, else the system's. The row transition, the body's frame
// and the assistant's controls get them from here, so they all follow the same choice.
AccessibilitySettings &NoteCreationPanelView::accessibility() const
{
    return m_controls.accessibility ? *m_controls.accessibility : AccessibilitySettings::system();
}

// The suffix, the caption and the error all depend on how the model reads the text, so they are
// renewed together on each change. "45" shows "min" after the field, while "1h15" doesn't consist
// of digits alone and shows no suffix.
void NoteCreationPanelView::refreshDuration()
{
    if (m_duration->text() != m_panel.durationText())
        m_duration->setText(m_panel.durationText());
    m_minSuffix->setVisible(m_panel.isPlainMinutes());
    const auto caption = m_panel.durationCaption();
    m_durationCaption->setVisible(caption.has_value());
    m_durationCaption->setText(caption.value_or(QString()));
    m_durationCaption->setAccessibleName(m_panel.durationCaptionAccessibleText().value_or(QString()));
    const bool invalid = m_panel.isDurationInvalid();
    m_durationFrame->setInvalid(invalid);
    m_durationErrorRow->setVisible(invalid);
}

void NoteCreationPanelView::refreshDate()
{
    // setDate() may call onDateChanged; with the flag set, the model's date isn't handed back as
    // if the user had edited it.
    m_syncing = true;
    m_dateField->setDate(m_panel.customDate());
    m_syncing = false;
    // The label is worked out from the note's date and the present moment together, both taken
    // from the panel so that an injected clock counts here too.
    const QString day = m_controls.dayLabel(m_panel.customDate(), m_panel.currentTime());
    m_dayLabel->setText(day);
    m_calendarButton->setAccessibleName(tr("Note date: %1").arg(day));
    m_resetDate->setVisible(m_panel.isDateChanged());
    m_resetDate->setToolTip(m_panel.isEditing() ? tr("Reset to the note's original date") : tr("Reset to now"));
    m_resetDate->setAccessibleName(m_panel.isEditing() ? tr("Reset to original date") : tr("Reset date to now"));
}

// Two forms of the name are used: the visible text may end in "(+ .md)" when both formats are
// written, while the tooltip and the accessible name give the plain file name.
void NoteCreationPanelView::refreshPreview()
{
    const QString name = m_panel.previewFileName();
    const QString shown = m_panel.previewText();
    m_preview->setTexts(shown, m_panel.previewIsolatedText());
    m_preview->setToolTip(VisibleText::of(m_panel.session().context().savePath()) + u'/' + name);
    m_preview->setAccessibleName(tr("Will be saved as %1").arg(name));
}

// At zero the count is hidden instead of reading "0 words". %Ln writes the number in the locale's
// way and lets a translation choose the plural form.
void NoteCreationPanelView::refreshWordCount()
{
    const int count = m_panel.wordCount();
    m_wordCount->setVisible(count >= 1);
    m_wordCount->setText(tr("%Ln word(s)", nullptr, int(count)));
    m_wordCount->setAccessibleName(m_wordCount->text());
}

// Save is enabled exactly when the model gives no reason against it, and that reason then serves
// as the tooltip and spoken description. Ctrl+Return isn't tied to the button: it calls
// saveAction() even while the button is off, so the model can take the user to the field at fault.
void NoteCreationPanelView::refreshSave()
{
    const auto reason = m_panel.saveDisabledReason();
    // The button reads "Saving…" from the preparation on, not just from the writing, so a slow
    // start doesn't look like a click that was missed.
    const bool busy = m_panel.session().isSaving() || m_panel.session().isPreparingSave();
    m_save->setText(busy ? tr("Saving…") : tr("Save"));
    m_save->setEnabled(!reason);
    m_save->setToolTip(reason ? *reason : tr("Save (Ctrl+Return)"));
    QString format;
    switch (m_panel.noteOutputFormat()) {
    case OutputFormat::pdf:
        format = tr("PDF");
        break;
    case OutputFormat::markdown:
        format = tr("Markdown");
        break;
    case OutputFormat::both:
        format = tr("Both");
        break;
    }
    m_save->setAccessibleDescription(reason ? tr("unavailable: %1").arg(*reason)
                                            : tr("Save this note as %1").arg(format));
}

// Runs when a save starts and again when it ends, and has to give back exactly what it took, as a
// failed save returns the user to the same fields.
void NoteCreationPanelView::refreshEditable()
{
    // While a save runs the fields still show the note and take the keyboard, read-only, so that a
    // screen reader goes on reading them; what would change a choice is off, as Change is.
    const bool editable = m_panel.isEditable();
    for (QLineEdit *edit : {m_description, m_telephone, m_callWith, m_attendees, m_duration})
        edit->setReadOnly(!editable);
    for (QWidget *choice : std::initializer_list<QWidget *>{m_banner, m_typePicker, m_formatPicker,
                                                            m_dateField->widget(), m_calendarButton, m_resetDate})
        choice->setEnabled(editable);
    for (QToolButton *button : m_directionButtons)
        button->setEnabled(editable);
    // A body the editor only shows (a line too long to edit) is read-only already, and stays so
    // after the save.
    auto *body = qobject_cast<QTextEdit *>(m_bodyEditor->textView());
    if (!body)
        return;
    // m_bodyReadOnlyForSave records that the body was locked here. Without it, the end of the save
    // would also unlock a body that had been read-only before. The isReadOnly() test also makes a
    // second call during the same save harmless.
    if (!editable && !body->isReadOnly()) {
        body->setReadOnly(true);
        // The caret still walks the text, line by line for a screen reader.
        body->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
        m_bodyReadOnlyForSave = true;
    } else if (editable && m_bodyReadOnlyForSave) {
        // setReadOnly(false) restores the full set of editing interactions, so the narrower flags
        // set above need no undoing of their own.
        body->setReadOnly(false);
        m_bodyReadOnlyForSave = false;
    }
}

// The notice and the Cancel button change together, because closing the panel means something
// different once the save is waiting for its folder: the note is kept, not dropped.
void NoteCreationPanelView::refreshHeldSave()
{
    const std::optional<QString> notice = m_panel.heldSaveNotice();
    // Cancel now puts the panel away with the note kept: it says so.
    m_cancel->setText(notice ? tr("Close") : tr("Cancel"));
    m_cancel->setAccessibleName(m_cancel->text());
    m_cancel->setAccessibleDescription(notice ? tr("Close this panel; the note is saved when the folder answers")
                                              : tr("Dismiss this panel without saving"));
    m_cancel->setToolTip(notice ? tr("Close (Esc)") : tr("Cancel (Esc)"));
    if (!notice) {
        m_heldSaveNotice->hide();
        return;
    }
    // Read before show(), so the alert goes out once when the notice appears and not again each
    // time its text is updated.
    const bool wasShown = m_heldSaveNotice->isVisible();
    m_heldSaveText->setText(*notice);
    m_heldSaveNotice->setAccessibleName(*notice);
    m_heldSaveNotice->show();
    if (!wasShown) {
        // Nothing the user did brought it: screen readers are told at once.
        QAccessibleEvent alert(m_heldSaveNotice, QAccessible::Alert);
        QAccessible::updateAccessibility(&alert);
    }
}

// The state at the caret comes from updateFormattingState(). The buttons are made checkable first,
// as setChecked() has no effect on a button that isn't.
void NoteCreationPanelView::refreshFormattingButtons()
{
    for (auto [button, active] : {std::pair{m_bold, m_isBoldAtCaret}, std::pair{m_italic, m_isItalicAtCaret}}) {
        button->setCheckable(true);
        button->setChecked(active);
    }
}

// clear() deletes the actions the menu owns and their connections with them, so building the menu
// anew at each opening doesn't pile up handlers.
void NoteCreationPanelView::rebuildDestinationMenu()
{
    m_destinationMenu->clear();
    const MatterContext &context = m_panel.session().context();
    auto addFolder = [this](const QString &title, const QUrl &url) {
        // Worked out while the menu is being filled and kept with the action: the check mark the
        // user saw and the flag given to selectSaveFolder() are then the same.
        const bool current = m_panel.isCurrentSaveFolder(url);
        QAction *action = m_destinationMenu->addAction(VisibleText::inMenu(title));
        action->setCheckable(true);
        action->setChecked(current);
        connect(action, &QAction::triggered, this, [this, url, current] { m_panel.selectSaveFolder(url, current); });
    };
    addFolder(m_panel.matterFolderMenuTitle(), context.matterRootURL);
    const QList<QUrl> subfolders = m_panel.matterSubfolders();
    // The list is empty when the folder has no subfolders or when the background listing hasn't
    // answered yet. The menu then offers only the matter folder and "Other…", with no doubled
    // separator.
    if (!subfolders.isEmpty()) {
        m_destinationMenu->addSeparator();
        for (const QUrl &folder : subfolders)
            addFolder(VisibleText::of(QFileInfo(folder.toLocalFile()).fileName()), folder);
    }
    m_destinationMenu->addSeparator();
    connect(m_destinationMenu->addAction(tr("Other…")), &QAction::triggered, this,
            [this] { m_panel.chooseOtherFolder(); });
}

void NoteCreationPanelView::rebuildInsertMenu()
{
    m_insertMenu->clear();
    connect(m_insertMenu->addAction(tr("Current Time")), &QAction::triggered, this,
            [this] { m_bodyEditor->insertTimestamp(); });
    m_insertMenu->addSeparator();
    const QList<Snippet> snippets = m_panel.settings().snippets();
    // A disabled entry stands in for the list, so the menu explains itself instead of showing two
    // separators in a row.
    if (snippets.isEmpty())
        m_insertMenu->addAction(tr("No snippets yet"))->setEnabled(false);
    for (int i = 0; i < snippets.size(); ++i) {
        const QString name = snippets.at(i).name.isEmpty() ? tr("Untitled Snippet") : snippets.at(i).name;
        QAction *action = m_insertMenu->addAction(name);
        // Only the position is kept; insertSnippet() reads the snippets again when the entry is
        // chosen.
        connect(action, &QAction::triggered, this, [this, i] { insertSnippet(i); });
    }
    m_insertMenu->addSeparator();
    connect(m_insertMenu->addAction(tr("Edit Snippets…")), &QAction::triggered, this, [this] {
        if (onEditSnippets)
            onEditSnippets();
    });
}

// Expands the snippet's tokens at the moment of insertion, not when the menu was filled, so a time
// in it is the current one.
void NoteCreationPanelView::insertSnippet(int index)
{
    const QList<Snippet> snippets = m_panel.settings().snippets();
    // The snippets may have been shortened in the settings since the menu was filled; a position
    // that no longer exists does nothing.
    if (index < 0 || index >= snippets.size())
        return;
    const QString text = m_panel.expandSnippet(snippets.at(index));
    // insertAtCursor() needs an editor on screen. Without one the text goes to the model instead,
    // which adds it at the end of the body, and nothing is lost.
    if (!m_bodyEditor->textView()->isVisible()) {
        m_panel.appendToBody(text);
        return;
    }
    m_bodyEditor->insertAtCursor(text);
}

// The counterpart of the "focusField" property: eventFilter() goes from widget to value, this from
// value to widget. A new FocusField needs an entry here. The return after the switch covers a
// value outside the enumeration, since such values are also cast from an int.
QLineEdit *NoteCreationPanelView::fieldFor(NoteCreationPanel::FocusField field) const
{
    switch (field) {
    case NoteCreationPanel::FocusField::description:
        return m_description;
    case NoteCreationPanel::FocusField::telephone:
        return m_telephone;
    case NoteCreationPanel::FocusField::counterparty:
        return m_callWith;
    case NoteCreationPanel::FocusField::attendees:
        return m_attendees;
    case NoteCreationPanel::FocusField::duration:
        return m_duration;
    }
    return m_description;
}

// Carries out the model's wish for the keyboard. A named field wins over the body, and when the
// model names neither, the focus stays where it is.
void NoteCreationPanelView::applyFocusFromModel()
{
    // The model is being told about a focus that has already moved; acting on its signal would
    // move the keyboard a second time, in the middle of Qt's own focus change.
    if (m_syncing)
        return;
    if (const auto field = m_panel.focusedField()) {
        QLineEdit *edit = fieldFor(*field);
        if (!edit->hasFocus())
            edit->setFocus(Qt::OtherFocusReason);
    } else if (m_panel.isBodyFocused() && !m_bodyEditor->textView()->hasFocus()) {
        m_bodyEditor->textView()->setFocus(Qt::OtherFocusReason);
    }
}

// The window's focus widget is remembered even while another window is active. Null means that
// nothing in this view had the keyboard: no widget has it, or it is one outside this view.
QPointer<QWidget> NoteCreationPanelView::focusInPanel() const
{
    QWidget *focus = window()->focusWidget();
    return focus && isAncestorOf(focus) ? focus : nullptr;
}

void NoteCreationPanelView::returnFocus(const QPointer<QWidget> &field)
{
    // The window manager may hand the keyboard to another of our windows (the tray's stand-in when
    // no tray host runs) or to none once the question closes: take it back to where the user typed.
    window()->raise();
    window()->activateWindow();
    // The field may have been destroyed, or hidden with its row, while the question was open; then
    // the window is activated and the focus left alone.
    if (field && field->isVisible())
        field->setFocus(Qt::ActiveWindowFocusReason);
}

// Opened by the model's isDiscardConfirmShown. open() returns at once, so the answer is dealt with
// in the finished handler and not after the call.
void NoteCreationPanelView::showDiscardConfirmation()
{
    // Shared with the draft's question, so that only one of the two can be open at a time.
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Discard this note?"), tr("Discard this note?"),
                                QMessageBox::NoButton, this);
    box->setInformativeText(tr("Your note has unsaved text that will be lost."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *discard = box->addButton(tr("Discard Note"), QMessageBox::DestructiveRole);
    QPushButton *keep = box->addButton(tr("Keep Editing"), QMessageBox::RejectRole);
    // Return and Escape both keep the note; discarding takes a deliberate choice of the other
    // button.
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    // focusInPanel() is called while the handler is being made, before the box opens and takes the
    // keyboard. Called inside the handler, it could no longer be relied on to name the field the
    // user was typing in.
    connect(box, &QMessageBox::finished, this, [this, box, discard, typingIn = focusInPanel()] {
        const bool discarding = box->clickedButton() == discard;
        // Both marks are cleared before the answer is acted on. If the model's flag stayed true,
        // the next Cancel would change nothing, no signal would be sent and the question would not
        // appear again.
        m_confirmation = nullptr;
        m_panel.setDiscardConfirmShown(false);
        if (discarding)
            m_panel.discardNote();
        else
            returnFocus(typingIn);
    });
    m_confirmation = box;
    box->open();
}

// The same pattern as the note's question, but the flag behind it lives in this view, because the
// model only needs to hear about an actual discard.
void NoteCreationPanelView::showDraftDiscardConfirmation()
{
    if (m_confirmation)
        return;
    auto *box = new QMessageBox(QMessageBox::Warning, tr("Discard the restored draft?"),
                                tr("Discard the restored draft?"), QMessageBox::NoButton, this);
    box->setInformativeText(tr("The recovered text will be removed and cannot be brought back."));
    box->setAttribute(Qt::WA_DeleteOnClose);
    QPushButton *discard = box->addButton(tr("Discard Draft"), QMessageBox::DestructiveRole);
    QPushButton *keep = box->addButton(tr("Keep Draft"), QMessageBox::RejectRole);
    box->setDefaultButton(keep);
    box->setEscapeButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, discard, typingIn = focusInPanel()] {
        const bool discarding = box->clickedButton() == discard;
        m_confirmation = nullptr;
        // Lowers the flag whatever the answer was; otherwise a later click on "Discard Draft…"
        // would find it already raised and do nothing.
        setDraftDiscardConfirmShown(false);
        if (!discarding) {
            returnFocus(typingIn);
            return;
        }
        m_panel.discardRestoredDraft();
        // "Discard Draft…" had the keyboard and went with the banner; the next control, the type
        // picker, would take what is typed next as a choice of type. The note is written next,
        // after what the reset put in the body.
        if (auto *body = qobject_cast<QTextEdit *>(m_bodyEditor->textView()))
            body->moveCursor(QTextCursor::End);
        returnFocus(m_bodyEditor->textView());
    });
    m_confirmation = box;
    box->open();
}

// --- What only the widgets hold ---------------------------------------------------------------------

void NoteCreationPanelView::setDraftDiscardConfirmShown(bool shown)
{
    // Raising the flag opens the question. Lowering it only records that the question is over and
    // doesn't close a box, so it belongs in the box's finished handler.
    if (m_isDraftDiscardConfirmShown == shown)
        return;
    m_isDraftDiscardConfirmShown = shown;
    if (shown)
        showDraftDiscardConfirmation();
}

// The editor may report the caret's style at every move; the buttons are touched only when bold or
// italic really differs.
void NoteCreationPanelView::updateFormattingState(bool bold, bool italic)
{
    if (m_isBoldAtCaret == bold && m_isItalicAtCaret == italic)
        return;
    m_isBoldAtCaret = bold;
    m_isItalicAtCaret = italic;
    refreshFormattingButtons();
}

// The flag changes first and the popup follows. Hiding the popup sends a Hide event, which makes
// eventFilter() call this again with false; the flag is false by then, so the second call ends at
// once. When Qt closes the popup itself, the same path brings the flag up to date.
void NoteCreationPanelView::setCalendarPopoverShown(bool shown)
{
    if (m_isCalendarPopoverShown == shown)
        return;
    m_isCalendarPopoverShown = shown;
    toggleCalendar();
}

void NoteCreationPanelView::toggleCalendarPopover()
{
    setCalendarPopoverShown(!m_isCalendarPopoverShown);
}

// Works as setCalendarPopoverShown() does, with its own flag, so that the two popups don't affect
// each other.
void NoteCreationPanelView::setFormattingPopoverShown(bool shown)
{
    if (m_isFormattingPopoverShown == shown)
        return;
    m_isFormattingPopoverShown = shown;
    toggleFormattingGuide();
}

// Brings the popup in line with the flag; call setCalendarPopoverShown() instead, which keeps both
// together.
void NoteCreationPanelView::toggleCalendar()
{
    if (!m_isCalendarPopoverShown) {
        m_calendarPopup->hide();
        return;
    }
    // The calendar opens on the note's present date, which may have been changed in the date field
    // since last time. setSelectedDate() doesn't send clicked, so this doesn't alter the note.
    if (auto *calendar = qobject_cast<QCalendarWidget *>(m_calendarPopup->property("calendar").value<QObject *>()))
        calendar->setSelectedDate(m_panel.customDate().date());
    // Sized first and moved while still hidden, so it appears at once in its place: its left edge
    // under the calendar button's.
    m_calendarPopup->adjustSize();
    m_calendarPopup->move(m_calendarButton->mapToGlobal(QPoint(0, m_calendarButton->height())));
    m_calendarPopup->show();
}

void NoteCreationPanelView::toggleFormattingGuide()
{
    if (!m_isFormattingPopoverShown) {
        m_guidePopup->hide();
        return;
    }
    m_guidePopup->adjustSize();
    // Lines up the right edges, as the button is near the right end of the panel. With a button 28
    // wide the popup starts at 28 − 320 = −292 relative to it and ends at 28, instead of running
    // out to the right.
    m_guidePopup->move(m_guideButton->mapToGlobal(QPoint(m_guideButton->width() - 320, m_guideButton->height())));
    m_guidePopup->show();
}

// --- Widgets to model -------------------------------------------------------------------------------

void NoteCreationPanelView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // A window can be shown more than once, for example after being hidden. appear() starts the
    // scans and timers and belongs to the first time only.
    if (m_appeared)
        return;
    m_appeared = true;
    // The body takes the keyboard before the window is mapped: keys typed the moment the window
    // manager activates the panel go to the window's focus widget, and a window without one drops
    // them. The panel's own later step still brings the focus back to the body.
    m_bodyEditor->textView()->setFocus(Qt::OtherFocusReason);
    // Only now, with the widgets built and connected, may the model start its work: its answers
    // come as signals to this view.
    m_panel.appear();
}

// The combinations that must reach the panel's shortcuts even from inside a text field. Keep it in
// step with installShortcuts().
bool NoteCreationPanelView::isPanelKey(const QKeyEvent *key)
{
    // The keypad's flag is left out by the mask: Ctrl+Enter on the keypad carries it as well and
    // would otherwise fail the comparisons below. The comparisons are exact, so Ctrl+Shift+W isn't
    // taken for Ctrl+W.
    const auto modifiers = key->modifiers()
                           & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    const int k = key->key();
    if (modifiers == Qt::ControlModifier)
        return k == Qt::Key_W || k == Qt::Key_D || k == Qt::Key_Return || k == Qt::Key_Enter
               || (k >= Qt::Key_1 && k <= Qt::Key_9);
    if (modifiers == (Qt::ControlModifier | Qt::AltModifier))
        return k == Qt::Key_F || k == Qt::Key_S;
    if (modifiers == (Qt::ControlModifier | Qt::ShiftModifier))
        return k == Qt::Key_A;
    return false;
}

// Watches the text fields, the date, the body and the two popups. Focus changes are reported to
// the model but the event is passed on, so the widgets still draw their cursor and selection as
// usual.
bool NoteCreationPanelView::eventFilter(QObject *watched, QEvent *event)
{
    // The panel's keys win over a field's own use of them (Ctrl+Shift+A deselects in a text
    // field; Ctrl+D deletes a character in a line edit).
    if (event->type() == QEvent::ShortcutOverride && isPanelKey(static_cast<QKeyEvent *>(event))) {
        // A field that accepts this event claims the key for itself. Ignoring it and stopping it
        // here, before the field sees it, leaves the key to the shortcut.
        event->ignore();
        return true;
    }
    if (m_bodyEditor && watched == m_bodyEditor->textView()) {
        if (event->type() == QEvent::KeyPress) {
            auto *key = static_cast<QKeyEvent *>(event);
            const auto modifiers = key->modifiers()
                                   & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
            // Qt delivers Shift+Tab as Backtab with Shift still set. It is stopped here because
            // the body is left for the description, whatever stands before it in the Tab order.
            if (key->key() == Qt::Key_Backtab && modifiers == Qt::ShiftModifier) {
                m_panel.focusDescriptionFromBody();
                return true;
            }
        } else if (event->type() == QEvent::FocusIn) {
            // The model answers with isBodyFocusedChanged, which runs applyFocusFromModel(); the
            // flag makes that call return, as the focus is already where it should be.
            m_syncing = true;
            m_panel.setBodyFocused(true);
            m_syncing = false;
        } else if (event->type() == QEvent::FocusOut && m_panel.isBodyFocused()) {
            m_syncing = true;
            m_panel.setBodyFocused(false);
            m_syncing = false;
        }
        return false;
    }
    if (auto *edit = qobject_cast<QLineEdit *>(watched); edit && edit->property("focusField").isValid()) {
        // The int stored by lineEdit(), turned back into its enum value.
        const auto field = NoteCreationPanel::FocusField(edit->property("focusField").toInt());
        if (event->type() == QEvent::FocusIn) {
            m_syncing = true;
            m_panel.setFocusedField(field);
            m_syncing = false;
        } else if (event->type() == QEvent::FocusOut && m_panel.focusedField() == field) {
            m_syncing = true;
            // Cleared only if the model still names this field. When the model moves the keyboard
            // from attendees to duration, it already names duration by the time attendees loses
            // the focus; clearing then would wipe out the new target.
            m_panel.setFocusedField(std::nullopt);
            m_syncing = false;
        }
        return false;
    }
    // Reached when Qt closes the popup on its own as well as through the button. In the second
    // case the flag is already down and the call does nothing. The guide below is handled the same
    // way.
    if (watched == m_calendarPopup && event->type() == QEvent::Hide)
        setCalendarPopoverShown(false);
    if (watched == m_guidePopup && event->type() == QEvent::Hide)
        setFormattingPopoverShown(false);
    return QWidget::eventFilter(watched, event);
}

} // namespace quillane
