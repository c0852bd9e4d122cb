/*
 * Shows the folder picker and turns its clicks and keys into calls on the model. The constructor
 * builds the fixed parts around a middle area, which rebuildMiddle empties and fills afresh from
 * the model's state when the model signals a change. makeRow gathers the new rows in m_rows,
 * takeRows then gives them their key filter and Tab order, and eventFilter and handleKey work from
 * that same list. A folder from a row or from the dialog goes to the model's select. Once
 * showWaiting has set a text, each rebuild shows that text instead of rows.
 */
#include "app/shell/FolderPickerView.h"

#include "app/shell/FolderPickerModel.h"
#include "app/widgets/FolderDialogKeeper.h"
#include "platform/core/VisibleText.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace quillane {

namespace {

// Serves both as the view's minimum width and as the base from which makeRow works out how much of
// a title fits.
constexpr int contentWidth = 440;
constexpr int resultsMaxHeight = 220;
// Each row keeps the folder it opens, so that the keyboard can stay on it when the rows are made
// again.
constexpr const char *rowFolderProperty = "quillaneFolder";

// The keypad flag is masked out, so a key from the keypad counts as plain, while Shift, Ctrl, Alt
// or Meta held with it does not.
bool isPlain(const QKeyEvent &key, int which)
{
    return key.key() == which && (key.modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

bool isReturn(const QKeyEvent &key)
{
    // Qt reports the main key as Key_Return and the keypad's as Key_Enter.
    return isPlain(key, Qt::Key_Return) || isPlain(key, Qt::Key_Enter);
}

// The row with the keyboard is drawn as a list draws its highlighted row: a flat button shows no
// focus of its own. Its labels take their colours from the row.
void setHighlighted(QPushButton *row, bool highlighted)
{
    row->setAutoFillBackground(highlighted);
    if (!highlighted) {
        // An empty palette drops the row's own colours, so that it inherits from its parent again
        // and follows the theme.
        row->setPalette(QPalette());
        return;
    }
    QPalette palette = row->palette();
    const QColor text = palette.color(QPalette::HighlightedText);
    palette.setColor(row->backgroundRole(), palette.color(QPalette::Highlight));
    // PlaceholderText is among the roles because setSecondary draws the trailing label with it;
    // left out, that label would keep its dim colour on the highlight.
    for (const QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::PlaceholderText})
        palette.setColor(role, text);
    row->setPalette(palette);
}

void setSecondary(QLabel *label)
{
    // A palette role rather than a fixed colour, so that the label changes along with the palette
    // setHighlighted puts on its row.
    label->setForegroundRole(QPalette::PlaceholderText);
    label->setWordWrap(true);
}

// Empties a layout together with the widgets in it. The widgets of a nested layout, such as
// busyRow's, belong to m_middle and not to that layout, so deleting the layout alone would leave
// them on screen; hence the recursion.
void clearLayout(QLayout *layout)
{
    while (QLayoutItem *item = layout->takeAt(0)) {
        // Deleted later and not at once, because a rebuild can be reached while a row is still
        // delivering its own click or key event.
        if (QWidget *widget = item->widget())
            widget->deleteLater();
        if (QLayout *child = item->layout())
            clearLayout(child);
        delete item;
    }
}

} // namespace

FolderPickerView::FolderChooser FolderPickerView::standardFolderChooser()
{
    return [](QWidget *parent, const QString &message, const QUrl &startFolder) -> std::optional<QUrl> {
        // The home folder goes along as the second candidate. With an empty start URL, toLocalFile
        // gives an empty string, which leaves home as the one real path in the list.
        return FolderDialogKeeper::shared().choose(parent, {startFolder.toLocalFile(), QDir::homePath()},
                                                   [&message](QFileDialog &dialog) {
                                                       dialog.setWindowTitle(message);
                                                       dialog.setLabelText(QFileDialog::Accept, tr("Select"));
                                                   });
    };
}

FolderPickerView::FolderPickerView(FolderPickerModel &model, FolderChooser chooser, QWidget *parent)
    : QWidget(parent), m_model(model), m_chooser(std::move(chooser))
{
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(14);
    setMinimumWidth(contentWidth);

    m_intro = new QLabel(m_model.introduction(), this);
    setSecondary(m_intro);
    column->addWidget(m_intro);

    auto *searchBlock = new QVBoxLayout;
    searchBlock->setSpacing(4);
    m_search = new QLineEdit(this);
    m_search->setPlaceholderText(m_model.searchPlaceholder());
    m_search->setAccessibleName(m_model.searchAccessibleName());
    if (QIcon::hasThemeIcon(QStringLiteral("edit-find")))
        m_search->addAction(QIcon::fromTheme(QStringLiteral("edit-find")), QLineEdit::LeadingPosition);
    // Read once, here: nothing later in this view enables the field, and the code that moves the
    // keyboard to it checks for that.
    m_search->setEnabled(m_model.hasMattersFolder());
    m_search->setTextMargins(4, 3, 4, 3);
    // The filter sees Return and Down before the line edit does.
    m_search->installEventFilter(this);
    searchBlock->addWidget(m_search);
    if (!m_model.hasMattersFolder()) {
        // Made just when there is no matters folder; otherwise m_hint stays null.
        m_hint = new QLabel(m_model.noMattersFolderHint(), this);
        setSecondary(m_hint);
        QFont caption = m_hint->font();
        caption.setPointSizeF(caption.pointSizeF() * 0.85);
        m_hint->setFont(caption);
        searchBlock->addWidget(m_hint);
    }
    column->addLayout(searchBlock);

    m_middle = new QWidget(this);
    m_middleLayout = new QVBoxLayout(m_middle);
    m_middleLayout->setContentsMargins(0, 0, 0, 0);
    m_middleLayout->setSpacing(6);
    column->addWidget(m_middle);
    // The stretch takes the spare height, so the middle stays under the search field and the
    // buttons at the bottom.
    column->addStretch(1);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);
    column->addWidget(divider);

    auto *footer = new QHBoxLayout;
    footer->addStretch(1);
    m_cancel = new QPushButton(tr("Cancel", "Folder picker button"), this);
    m_cancel->setAutoDefault(false);
    m_choose = new QPushButton(tr("Choose Folder…", "Folder picker button"), this);
    m_choose->setAutoDefault(false);
    // Not auto-default, so that Return in the field keeps its own meaning; a button with the
    // keyboard takes Return through the filter instead.
    m_cancel->installEventFilter(this);
    m_choose->installEventFilter(this);
    footer->addWidget(m_cancel);
    footer->addWidget(m_choose);
    column->addLayout(footer);

    connect(m_search, &QLineEdit::textChanged, &m_model, &FolderPickerModel::setQuery);
    connect(m_cancel, &QPushButton::clicked, &m_model, &FolderPickerModel::cancel);
    connect(m_choose, &QPushButton::clicked, this, &FolderPickerView::chooseFolderWithPanel);
    // Each of these four signals leads to a complete rebuild, so no row is ever updated in place.
    connect(&m_model, &FolderPickerModel::resultsChanged, this, &FolderPickerView::rebuildMiddle);
    connect(&m_model, &FolderPickerModel::recentFoldersChanged, this, &FolderPickerView::rebuildMiddle);
    connect(&m_model, &FolderPickerModel::suggestedFolderChanged, this, &FolderPickerView::rebuildMiddle);
    connect(&m_model, &FolderPickerModel::mattersFolderReachabilityChanged, this, &FolderPickerView::rebuildMiddle);
    // Comes last because takeRows links the rows to m_search, m_cancel and m_choose in the Tab
    // order, so these must exist by now.
    rebuildMiddle();
}

void FolderPickerView::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // Asked for on each showing and not in the constructor; what changes reaches the rows through
    // the signals connected there.
    m_model.loadRecentFolders();
    m_model.checkMattersFolder();
    if (m_model.hasMattersFolder())
        m_search->setFocus(Qt::OtherFocusReason);
}

void FolderPickerView::hideEvent(QHideEvent *event)
{
    // A search has no one to show its results to once the view is off the screen.
    m_model.cancelSearch();
    QWidget::hideEvent(event);
}

bool FolderPickerView::eventFilter(QObject *watched, QEvent *event)
{
    // Focus events are only watched here: they go on to the widget, which still has to handle them
    // itself.
    if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
        // The check against m_rows leaves out Cancel and Choose Folder, and also old rows that
        // lose the focus while they wait to be deleted.
        if (auto *row = qobject_cast<QPushButton *>(watched); row && m_rows.contains(row))
            setHighlighted(row, event->type() == QEvent::FocusIn);
        if (event->type() == QEvent::FocusIn)
            markReturnTarget(qobject_cast<QWidget *>(watched));
    }
    // A handled key stops here. Passed on, it would also trigger the widget's or the dialog's own
    // response, such as a second press.
    if (event->type() == QEvent::KeyPress
        && handleKey(qobject_cast<QWidget *>(watched), *static_cast<QKeyEvent *>(event)))
        return true;
    return QWidget::eventFilter(watched, event);
}

// Returns true when the key has been used up. The search field is dealt with first, then Return on
// any button, then the arrows, which apply to rows alone.
bool FolderPickerView::handleKey(QWidget *watched, const QKeyEvent &key)
{
    if (watched == m_search) {
        // Return in the search field takes the first result; with no query it falls through to
        // the file manager's row, the window's default action.
        if (isReturn(key) && m_model.middle() != FolderPickerModel::Middle::sections) {
            m_model.submitFirstResult();
            return true;
        }
        // Without rows, Down is left to the field.
        if (isPlain(key, Qt::Key_Down) && !m_rows.isEmpty()) {
            focusRow(0);
            return true;
        }
        return false;
    }
    auto *button = qobject_cast<QPushButton *>(watched);
    if (!button)
        return false;
    if (isReturn(key)) {
        button->click();
        return true;
    }
    // Cancel and Choose Folder are not in m_rows, so indexOf gives -1 and their arrow keys keep
    // Qt's own handling.
    const int at = m_rows.indexOf(button);
    if (at < 0)
        return false;
    if (isPlain(key, Qt::Key_Down)) {
        // Stops at the last row instead of wrapping: with three rows and the keyboard on index 2,
        // min(3, 2) gives 2 again.
        focusRow(std::min(at + 1, int(m_rows.size()) - 1));
        return true;
    }
    if (isPlain(key, Qt::Key_Up)) {
        if (at > 0)
            focusRow(at - 1);
        else if (m_search->isEnabled())
            m_search->setFocus(Qt::OtherFocusReason);
        // Used up even when there is nowhere to go, on the first row with the field disabled;
        // otherwise Qt's button code could move the focus by itself.
        return true;
    }
    return false;
}

void FolderPickerView::focusRow(int index)
{
    // value gives null for an index out of range, so a call on an empty list does nothing.
    QPushButton *row = m_rows.value(index);
    if (!row)
        return;
    // Tab skips widgets with ClickFocus, so giving StrongFocus to this row alone moves the list's
    // single Tab stop here.
    for (QPushButton *other : std::as_const(m_rows))
        other->setFocusPolicy(other == row ? Qt::StrongFocus : Qt::ClickFocus);
    row->setFocus(Qt::OtherFocusReason);
    // Null while the sections are shown, as their rows stand directly in the middle.
    if (m_resultsScroll)
        m_resultsScroll->ensureWidgetVisible(row);
}

// The ↩ stands on the result Return opens: the row with the keyboard, or the first one while the
// search field has it; none while a button does.
void FolderPickerView::markReturnTarget(QWidget *focus)
{
    // The file manager's row also has a label named "trailing", with words in it instead of the
    // mark. Without this return, moving the focus elsewhere would hide those words.
    if (m_model.middle() != FolderPickerModel::Middle::results)
        return;
    // When a button such as Cancel has the keyboard, it becomes the target, matches no row, and so
    // every mark is hidden.
    QWidget *target = !focus || focus == m_search ? m_rows.value(0) : focus;
    for (QPushButton *row : std::as_const(m_rows)) {
        if (auto *mark = row->findChild<QLabel *>(QStringLiteral("trailing")))
            mark->setVisible(row == target);
    }
}

void FolderPickerView::takeRows(const std::optional<QUrl> &focusedFolder)
{
    // One Tab stop for the whole list, the first row until the arrows move on.
    for (QPushButton *row : std::as_const(m_rows)) {
        row->setFocusPolicy(row == m_rows.first() ? Qt::StrongFocus : Qt::ClickFocus);
        row->installEventFilter(this);
    }
    // Qt puts newly made widgets at the end of the window's Tab chain, which would be after the
    // buttons. The chain is therefore tied again as field, rows top to bottom, Cancel, Choose
    // Folder.
    QWidget *previous = m_search;
    for (QPushButton *row : std::as_const(m_rows)) {
        setTabOrder(previous, row);
        previous = row;
    }
    setTabOrder(previous, m_cancel);
    setTabOrder(m_cancel, m_choose);
    // A row that had the keyboard is being replaced: the keyboard stays on its folder, or goes back
    // to the field when the folder is no longer offered, never to no widget at all.
    if (!focusedFolder)
        return;
    // The first match wins, so if two rows hold the same folder the upper one gets the keyboard.
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i)->property(rowFolderProperty).toUrl() == *focusedFolder) {
            focusRow(i);
            return;
        }
    }
    // A disabled field cannot take the keyboard, so Cancel gets it then.
    if (m_search->isEnabled())
        m_search->setFocus(Qt::OtherFocusReason);
    else
        m_cancel->setFocus(Qt::OtherFocusReason);
}

QHBoxLayout *FolderPickerView::busyRow(const QString &text)
{
    auto *row = new QHBoxLayout;
    row->setSpacing(8);
    auto *spinner = new QProgressBar(m_middle);
    // A range of 0 to 0 makes the bar run without showing a share done.
    spinner->setRange(0, 0);
    spinner->setMaximumWidth(60);
    spinner->setTextVisible(false);
    spinner->setAccessibleName(text);
    row->addWidget(spinner, 0, Qt::AlignTop);
    auto *label = new QLabel(text, m_middle);
    setSecondary(label);
    label->setAccessibleName(text);
    row->addWidget(label, 1);
    return row;
}

void FolderPickerView::showWaiting(const QString &text)
{
    // Nothing in this view clears the text again: later calls replace it, and signals from the
    // model just build the same busy row anew. Rows come back with a new view.
    m_waiting = text;
    rebuildMiddle();
}

QLabel *FolderPickerView::makeHeading(const QString &text)
{
    auto *heading = new QLabel(text, m_middle);
    setSecondary(heading);
    QFont caption = heading->font();
    // A heading is 0.85 of the label's size, so 10 points become 8.5.
    caption.setPointSizeF(caption.pointSizeF() * 0.85);
    caption.setWeight(QFont::DemiBold);
    heading->setFont(caption);
    heading->setAccessibleName(text);
    return heading;
}

QLabel *FolderPickerView::makeMessage(const QString &text)
{
    auto *label = new QLabel(text, m_middle);
    setSecondary(label);
    return label;
}

// Builds a row and appends it to m_rows, so the order of the calls is the order in which the
// arrows and Tab go through the rows. The caller still has to put the row in a layout.
QPushButton *FolderPickerView::makeRow(const QString &iconName, const QString &title, const QString &trailing,
                                       const QString &accessibleName, const QUrl &folder)
{
    auto *row = new QPushButton(m_middle);
    row->setFlat(true);
    // In a dialog, an auto-default button becomes the default one when it gets the focus, which
    // would take that place from the file manager's row.
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    row->setToolTip(folder.toLocalFile());
    row->setAccessibleName(accessibleName);
    row->setAccessibleDescription(folder.toLocalFile());
    row->setProperty(rowFolderProperty, folder);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(6, 4, 6, 4);
    auto *icon = new QLabel(row);
    const QStyle::StandardPixmap fallback = iconName == QLatin1String("folder") ? QStyle::SP_DirIcon
                                                                                : QStyle::SP_ComputerIcon;
    icon->setPixmap(QIcon::fromTheme(iconName, style()->standardIcon(fallback)).pixmap(16, 16));
    layout->addWidget(icon);
    auto *titleLabel = new QLabel(row);
    // Leaves 440 - 40 - 16 = 384 pixels for a title alone and 294 beside a trailing text. A longer
    // title is cut in the middle, which keeps its beginning and end; the whole path is in the
    // tooltip.
    const int available = contentWidth - 40 - 16 - (trailing.isEmpty() ? 0 : 90);
    titleLabel->setText(titleLabel->fontMetrics().elidedText(title, Qt::ElideMiddle, available));
    layout->addWidget(titleLabel, 1);
    if (!trailing.isEmpty()) {
        auto *trailingLabel = new QLabel(trailing, row);
        // markReturnTarget finds the label by this name.
        trailingLabel->setObjectName(QStringLiteral("trailing"));
        setSecondary(trailingLabel);
        // Undoes the wrapping that setSecondary has just turned on.
        trailingLabel->setWordWrap(false);
        layout->addWidget(trailingLabel);
    }
    // A push button takes its size from its own text and icon, both empty here, and not from a
    // layout inside it, so the height has to be set by hand.
    row->setMinimumHeight(layout->sizeHint().height());
    connect(row, &QPushButton::clicked, &m_model, [this, folder] { m_model.select(folder); });
    m_rows.append(row);
    return row;
}

void FolderPickerView::rebuildMiddle()
{
    // Must be read before the rows are cleared: the new rows are other widgets, and the folder is
    // all that links them to the old ones.
    std::optional<QUrl> focusedFolder;
    for (QPushButton *row : std::as_const(m_rows))
        if (row->hasFocus())
            focusedFolder = row->property(rowFolderProperty).toUrl();
    clearLayout(m_middleLayout);
    m_fileManagerRow = nullptr;
    m_rows.clear();
    // The old scroll area lives on until its delayed deletion, so the QPointer would not be null
    // yet and focusRow would scroll the wrong list.
    m_resultsScroll = nullptr;

    if (m_waiting) {
        m_middleLayout->addLayout(busyRow(*m_waiting));
        // There are no rows now, so this just ties the field to the buttons; with no folder given,
        // the focus is not moved.
        takeRows(std::nullopt);
        emit contentChanged();
        return;
    }
    switch (m_model.middle()) {
    case FolderPickerModel::Middle::sections: {
        // Said before the user types: searching an offline folder would only find nothing.
        if (m_model.hasMattersFolder() && !m_model.isMattersFolderReachable())
            m_middleLayout->addWidget(makeMessage(m_model.unreachableText()));
        if (const auto &suggested = m_model.suggestedFolder()) {
            m_middleLayout->addWidget(makeHeading(tr("Open in File Manager")));
            const QString title = m_model.folderTitle(*suggested);
            // Made before the recent folders, so it is the first of m_rows and the row Down
            // reaches from the field.
            m_fileManagerRow = makeRow(QStringLiteral("window"), title, tr("Use This Folder"),
                                       tr("Use folder from file manager", "Folder picker row, spoken")
                                           + QStringLiteral(": ") + title,
                                       *suggested);
            // The window's default action: Return chooses the file manager's folder.
            m_fileManagerRow->setDefault(true);
            m_middleLayout->addWidget(m_fileManagerRow);
        }
        const QList<QUrl> recent = m_model.visibleRecentFolders();
        if (!recent.isEmpty()) {
            m_middleLayout->addWidget(makeHeading(m_model.recentHeading()));
            for (const QUrl &folder : recent) {
                const QString title = m_model.folderTitle(folder);
                m_middleLayout->addWidget(
                    makeRow(QStringLiteral("folder"), title, QString(),
                            tr("Recent folder", "Folder picker row, spoken") + QStringLiteral(": ") + title, folder));
            }
        }
        break;
    }
    case FolderPickerModel::Middle::searching:
        m_middleLayout->addLayout(busyRow(tr("Searching…", "Folder picker while listing")));
        break;
    case FolderPickerModel::Middle::results: {
        auto *scroll = new QScrollArea(m_middle);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        // Titles are already cut to the picker's width, so there is nothing to scroll to sideways.
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *list = new QWidget(scroll);
        auto *listLayout = new QVBoxLayout(list);
        listLayout->setContentsMargins(0, 0, 0, 0);
        listLayout->setSpacing(2);
        for (const MatterSearchResult &result : m_model.results()) {
            // Each result is made with the mark; markReturnTarget below then leaves it on one row
            // at most.
            listLayout->addWidget(makeRow(QStringLiteral("folder"), VisibleText::of(result.displayName()),
                                          QStringLiteral("↩"), m_model.resultAccessibleName(result), result.url));
        }
        listLayout->addStretch(1);
        scroll->setWidget(list);
        // As tall as the rows up to the list's most, whatever the window's height was before.
        scroll->setFixedHeight(std::min(resultsMaxHeight, list->sizeHint().height() + 2 * scroll->frameWidth()));
        m_middleLayout->addWidget(scroll);
        m_resultsScroll = scroll;
        break;
    }
    case FolderPickerModel::Middle::noResults:
        m_middleLayout->addWidget(makeMessage(m_model.noResultsText()));
        break;
    }
    // Before markReturnTarget, because takeRows may move the keyboard and the mark has to follow
    // where it ends up.
    takeRows(focusedFolder);
    // New rows come while the keyboard stays where it was, on a button as well.
    markReturnTarget(window()->focusWidget());
    m_intro->setText(m_model.introduction());
    // Sent last, when the whole content is in place, since the window takes its new height from
    // it.
    emit contentChanged();
}

void FolderPickerView::chooseFolderWithPanel()
{
    // Stays empty when there is neither a suggested folder nor a matters folder, and the chooser
    // then gets no wish for a start.
    QUrl start;
    if (const auto &suggested = m_model.suggestedFolder())
        start = *suggested;
    else if (m_model.hasMattersFolder())
        start = QUrl::fromLocalFile(m_model.mattersFolderPath());
    // The chooser runs the events while it looks for its start folder: the picker may be made
    // afresh meanwhile, this view with it.
    QPointer<FolderPickerView> self(this);
    const std::optional<QUrl> folder = m_chooser(window(), m_model.openPanelMessage(), start);
    // self is tested first, as m_model is a plain reference and may be read only while this view
    // lives. No folder means the user cancelled, and the picker stays as it was.
    if (self && folder)
        m_model.select(*folder);
}

} // namespace quillane
