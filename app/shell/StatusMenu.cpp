#include "app/shell/StatusMenu.h"

#include "Vellumcraft/TextUtils.h"
#include "app/desktop/UpdateManager.h"
#include "app/shell/TrayMenuStyle.h"
#include "app/storage/MatterFolderSearch.h"
#include "platform/core/VisibleText.h"

#include <QAction>
#include <QApplication>
#include <QCursor>
#include <QDir>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QScreen>
#include <QSet>

#include <limits>

namespace quillane {

namespace {

QString fileManagerHint()
{
    return StatusMenu::tr(" — click to open, or choose Edit or Reveal in File Manager", "Recent note tooltip");
}

// A recent note's title as the menu shows it: the matter's name, read from its folder, with what
// acts on the text written out (VisibleText); the note's type and description, the user's own
// words, as they were typed.
QString shownTitle(const RecentNote &note, LayoutConstants::TimeFormat timeFormat)
{
    const QString matter = note.matterLabel();
    return VisibleText::of(matter) + note.menuTitle(timeFormat).mid(matter.size());
}

// Sets the text of an item of `menu`, `text` as it is shown, cut when it is too wide; the tooltip
// then leads with the whole text. The first `leadLength` characters name the matter.
void setMenuText(const QMenu *menu, QAction *action, const QString &text, const QString &toolTip = {},
                 qsizetype leadLength = 0)
{
    const QString shown = StatusMenu::menuText(text, menu->fontMetrics(), StatusMenu::menuTextWidth(), leadLength);
    action->setText(VisibleText::inMenu(shown));
    if (shown == text)
        action->setToolTip(toolTip.isEmpty() ? text : toolTip);
    else
        action->setToolTip(toolTip.isEmpty() ? text : text + u'\n' + toolTip);
}

} // namespace

StatusMenu::StatusMenu(QObject *parent) : QObject(parent), m_menu(new QMenu)
{
    m_menu->setToolTipsVisible(true);
    m_menu->setAccessibleName(QStringLiteral("Quillane"));
    auto *style = new TrayMenuStyle;
    style->setParent(m_menu);
    m_menu->setStyle(style);

    m_newFileNote = m_menu->addAction(tr("New File Note", "Tray menu item"));
    connect(m_newFileNote, &QAction::triggered, this, &StatusMenu::newFileNoteRequested);

    m_recentNotes = new QMenu(tr("Recent Notes", "Tray menu item"), m_menu);
    m_menu->addMenu(m_recentNotes);
    m_editNote = new QMenu(tr("Edit Note", "Tray menu item"), m_menu);
    m_editNoteItem = m_menu->addMenu(m_editNote);
    m_editNoteItem->setVisible(false);
    for (QMenu *notes : {m_recentNotes, m_editNote})
        notes->setToolTipsVisible(true);
    m_drafts = new QMenu(tr("Unsaved Drafts", "Tray menu item"), m_menu);
    m_draftsItem = m_menu->addMenu(m_drafts);
    m_draftsItem->setVisible(false);
    m_menu->addSeparator();

    m_settings = m_menu->addAction(tr("Settings…", "Tray menu item"));
    m_settings->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Comma));
    connect(m_settings, &QAction::triggered, this, &StatusMenu::settingsRequested);
    m_menu->addSeparator();

    m_welcomeGuide = m_menu->addAction(tr("Welcome Guide…", "Tray menu item"));
    connect(m_welcomeGuide, &QAction::triggered, this, &StatusMenu::welcomeGuideRequested);
    QAction *about = m_menu->addAction(tr("About Quillane", "Tray menu item"));
    connect(about, &QAction::triggered, this, &StatusMenu::aboutRequested);
    QAction *updates = m_menu->addAction(tr("Check for Updates…", "Tray menu item"));
    connect(updates, &QAction::triggered, this, &StatusMenu::updateCheckRequested);
    QAction *feedback = m_menu->addAction(tr("Send Feedback…", "Tray menu item"));
    connect(feedback, &QAction::triggered, this, &StatusMenu::feedbackRequested);
    m_menu->addSeparator();

    m_quit = m_menu->addAction(tr("Quit Quillane", "Tray menu item"));
    m_quit->setShortcut(QKeySequence(Qt::ControlModifier | Qt::Key_Q));
    connect(m_quit, &QAction::triggered, this, &StatusMenu::quitRequested);

    // Only the menu's own opening rebuilds it; its submenus opening do nothing.
    connect(m_menu, &QMenu::aboutToShow, this, &StatusMenu::aboutToOpen);

    // A menu that hangs from no menu bar gives its items' keys to nothing: the keys shown beside
    // "Settings…" and "Quit Quillane" are made to work here, in every window of the application
    // and in the open menu (eventFilter).
    for (QAction *action : {m_settings, m_quit})
        action->setShortcutContext(Qt::ApplicationShortcut);
    QCoreApplication::instance()->installEventFilter(this);
}

StatusMenu::~StatusMenu()
{
    QCoreApplication::instance()->removeEventFilter(this);
    delete m_menu.data();
}

bool StatusMenu::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::Show:
        // An application-wide key works while one of the widgets holding its action shows: each
        // window takes the two as it shows. A menu would list them as its items.
        if (auto *window = qobject_cast<QWidget *>(watched);
            window && window->isWindow() && !qobject_cast<QMenu *>(window) && !window->actions().contains(m_quit))
            window->addActions({m_settings, m_quit});
        break;
    case QEvent::ShortcutOverride:
    case QEvent::KeyPress:
        // The open menu, or one of its submenus, has the keyboard: the key is claimed before any
        // shortcut sees it, and acts as the item does once the menu has closed.
        if (isInMenu(watched)) {
            if (QAction *action = itemWithKey(*static_cast<QKeyEvent *>(event))) {
                event->accept();
                if (event->type() == QEvent::KeyPress) {
                    // The submenu with the keyboard and every menu it hangs from close, as when an
                    // item is chosen.
                    while (QWidget *popup = QApplication::activePopupWidget()) {
                        if (!isInMenu(popup))
                            break;
                        popup->hide();
                    }
                    action->trigger();
                }
                return true;
            }
        }
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

bool StatusMenu::isInMenu(const QObject *object) const
{
    for (; object; object = object->parent()) {
        if (object == m_menu)
            return true;
    }
    return false;
}

QAction *StatusMenu::itemWithKey(const QKeyEvent &key) const
{
    const QKeySequence pressed(QKeyCombination(
        key.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier),
        Qt::Key(key.key())));
    for (QAction *action : {m_settings, m_quit}) {
        if (action->isEnabled() && action->shortcut() == pressed)
            return action;
    }
    return nullptr;
}

void StatusMenu::setSettingsAvailable(bool available)
{
    m_settings->setEnabled(available);
}

void StatusMenu::setWelcomeGuideAvailable(bool available)
{
    m_welcomeGuide->setEnabled(available);
}

void StatusMenu::rebuild(const Contents &contents)
{
    rebuildRecentNotes(contents);
    rebuildDrafts(contents);
    m_newFileNote->setShortcut(contents.newNoteShortcut.value_or(QKeySequence()));
    m_newNoteFolder.reset();
    updateNewFileNoteText();
}

void StatusMenu::setNewNoteFolder(const std::optional<QString> &folderName)
{
    m_newNoteFolder = folderName;
    updateNewFileNoteText();
}

void StatusMenu::updateNewFileNoteText()
{
    // Qt menus have no subtitle line: the folder follows the title.
    QString text = tr("New File Note", "Tray menu item");
    if (m_newNoteFolder)
        text += QStringLiteral(" — ")
                + tr("in %1", "Tray menu, folder of New File Note").arg(VisibleText::of(*m_newNoteFolder));
    setMenuText(m_menu, m_newFileNote, text);
}

void StatusMenu::rebuildRecentNotes(const Contents &contents)
{
    m_recentNotes->clear();
    m_editNote->clear();
    m_editNoteItem->setVisible(!contents.recentNotes.isEmpty());

    // Every item names, and hands on, the note's matter folder, also for notes recorded without it.
    const QList<RecentNote> notes = RecentNote::withMatterFolders(contents.recentNotes, contents.resolverConfiguration);

    for (const RecentNote &note : notes) {
        QAction *edit = m_editNote->addAction(QString());
        setMenuText(m_editNote, edit, shownTitle(note, contents.timeFormat), note.dateText(contents.timeFormat),
                    VisibleText::of(note.matterLabel()).size());
        connect(edit, &QAction::triggered, this, [this, note] { emit editRecentNoteRequested(note); });
    }

    if (notes.isEmpty()) {
        QAction *none = m_recentNotes->addAction(tr("No Recent Notes", "Tray menu, empty recent notes"));
        none->setEnabled(false);
        return;
    }

    // Linux menus have no alternate items shown while a key is held: each note opens a submenu with
    // the three things one can do with it, opening first.
    for (const RecentNote &note : notes) {
        const QString title = shownTitle(note, contents.timeFormat);
        const qsizetype matter = VisibleText::of(note.matterLabel()).size();
        auto *noteMenu = new QMenu(m_recentNotes);
        noteMenu->setToolTipsVisible(true);
        QAction *item = m_recentNotes->addMenu(noteMenu);
        setMenuText(m_recentNotes, item, title, note.dateText(contents.timeFormat) + fileManagerHint(), matter);
        noteMenu->setTitle(item->text());

        QAction *open = noteMenu->addAction(tr("Open", "Recent note action"));
        connect(open, &QAction::triggered, this, [this, note] { emit openRecentNoteFileRequested(note); });
        // The action's words stay whole; the title is cut to the width they leave.
        const auto setActionText = [&](QAction *action, const QString &words) {
            const QFontMetrics metrics = noteMenu->fontMetrics();
            const int width = menuTextWidth() - metrics.horizontalAdvance(words.arg(QString()));
            action->setText(words.arg(VisibleText::inMenu(menuText(title, metrics, width, matter))));
            action->setToolTip(words.arg(title));
        };
        QAction *edit = noteMenu->addAction(QString());
        setActionText(edit, tr("Edit: %1", "Recent note action"));
        connect(edit, &QAction::triggered, this, [this, note] { emit editRecentNoteRequested(note); });
        QAction *reveal = noteMenu->addAction(QString());
        setActionText(reveal, tr("Reveal in File Manager: %1", "Recent note action"));
        connect(reveal, &QAction::triggered, this, [this, note] { emit revealRecentNoteRequested(note); });
    }

    m_recentNotes->addSeparator();
    auto *newNoteIn = new QMenu(tr("New Note In", "Tray menu, recent matters"), m_recentNotes);
    m_recentNotes->addMenu(newNoteIn);
    for (const RecentNote &note : recentMatters(notes)) {
        QAction *matter = newNoteIn->addAction(QString());
        setMenuText(newNoteIn, matter, VisibleText::of(note.matterLabel()));
        connect(matter, &QAction::triggered, this, [this, note] { emit newNoteInRecentMatterRequested(note); });
    }

    m_recentNotes->addSeparator();
    QAction *clear = m_recentNotes->addAction(tr("Clear Recent Notes", "Tray menu item"));
    connect(clear, &QAction::triggered, this, &StatusMenu::clearRecentNotesRequested);
}

void StatusMenu::rebuildDrafts(const Contents &contents)
{
    m_drafts->clear();
    m_draftsItem->setVisible(!contents.drafts.isEmpty());
    if (contents.drafts.isEmpty())
        return;
    const QString title = tr("Unsaved Drafts (%1)", "Tray menu item with a count").arg(contents.drafts.size());
    m_draftsItem->setText(title);
    m_drafts->setTitle(title);
    m_drafts->setToolTipsVisible(true);
    for (const NoteDraft &draft : contents.drafts) {
        QAction *item = m_drafts->addAction(QString());
        setMenuText(m_drafts, item, draftTitle(draft, contents.patternType, contents.now), draftToolTip(draft));
        connect(item, &QAction::triggered, this, [this, draft] { emit openDraftRequested(draft); });
    }
}

std::optional<QKeySequence> StatusMenu::newNoteKeySequence(const QString &key, int modifierBitmask,
                                                           KeyboardShortcutManager::Status status)
{
    if (status != KeyboardShortcutManager::Status::active)
        return std::nullopt;
    const QString name = key.toLower();
    const auto parsed = KeyboardShortcutManager::keyNamed(name);
    if (!parsed)
        return std::nullopt;
    constexpr int commandBit = 8;
    if ((modifierBitmask & 15) == commandBit && (name == QLatin1String("q") || name == QLatin1String(",")))
        return std::nullopt;
    const Qt::KeyboardModifiers flags = KeyboardShortcutManager::modifierFlags(modifierBitmask);
    const QKeySequence sequence(QKeySequence(name.toUpper())[0].key() | flags);
    return sequence;
}

int StatusMenu::menuTextWidth()
{
    // A tray menu opens where it was clicked.
    QScreen *screen = QGuiApplication::screenAt(QCursor::pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().width() / 2 : std::numeric_limits<int>::max();
}

QString StatusMenu::menuText(const QString &text, const QFontMetrics &metrics, int maxWidth, qsizetype leadLength)
{
    if (metrics.horizontalAdvance(text) <= maxWidth)
        return text;
    // The matter may take half of the width: the rest is for the note's type and description, whose
    // start tells two notes of one matter apart. Eliding counts whole characters.
    const QString lead = text.left(leadLength);
    if (leadLength > 0 && metrics.horizontalAdvance(lead) > maxWidth / 2) {
        const QString shownLead = metrics.elidedText(lead, Qt::ElideRight, maxWidth / 2);
        const QString rest = text.mid(leadLength);
        return shownLead + metrics.elidedText(rest, Qt::ElideRight, maxWidth - metrics.horizontalAdvance(shownLead));
    }
    return metrics.elidedText(text, Qt::ElideRight, maxWidth);
}

QList<RecentNote> StatusMenu::recentMatters(const QList<RecentNote> &notes)
{
    QList<RecentNote> matters;
    QSet<QString> seen;
    for (const RecentNote &note : notes) {
        const QString folder = text::nfc(QDir::cleanPath(note.matterFolder()));
        if (seen.contains(folder))
            continue;
        seen.insert(folder);
        matters.append(note);
    }
    return matters;
}

QString StatusMenu::draftTitle(const NoteDraft &draft, ParsingPattern::PatternType patternType, const QDateTime &now)
{
    QStringList parts;
    parts.append(VisibleText::of(
        MatterFolderSearch::folderDisplayName(QUrl::fromLocalFile(draft.contextSavePath), patternType)));
    const QString title = draft.title();
    if (!title.isEmpty())
        parts.append(title);
    parts.append(UpdateManager::relativeDescription(draft.updatedAt, now));
    return parts.join(QStringLiteral(" — "));
}

QString StatusMenu::draftToolTip(const NoteDraft &draft)
{
    const QString kind = draft.editingNoteID ? tr("Edit", "Draft tooltip") : tr("New note", "Draft tooltip");
    return tr("%1 in %2. Unsaved drafts are kept for 30 days.", "Draft tooltip")
        .arg(kind, VisibleText::of(draft.contextSavePath));
}

} // namespace quillane
