#pragma once

#include "Vellumcraft/LayoutConstants.h"
#include "app/desktop/KeyboardShortcutManager.h"
#include "app/settings/MatterContextResolver.h"
#include "app/settings/ParsingPattern.h"
#include "app/storage/NoteDraft.h"
#include "app/storage/RecentNote.h"

#include <QDateTime>
#include <QKeySequence>
#include <QList>
#include <QMenu>
#include <QObject>
#include <QPointer>

#include <optional>

class QAction;
class QFontMetrics;
class QKeyEvent;
class QMenu;

namespace quillane {

// The menu under the tray icon. Its fixed items are made once; the recent notes, the drafts and the
// shortcut shown on "New File Note" are rebuilt each time it opens, from what the application reads
// then, so the menu always reflects saves, drafts and settings changed since. Each item says what
// it asks for with a signal; the application shell connects them. The keys shown beside
// "Settings…" and "Quit Quillane" work in the open menu and wherever a window of the application
// has the keyboard, unless the control there takes the key for itself (the shortcut recorder).
class StatusMenu : public QObject
{
    Q_OBJECT

public:
    // What one opening of the menu shows.
    struct Contents
    {
        QList<RecentNote> recentNotes; // newest first
        // The filing settings, which give the matter folder of a note recorded without one
        // (`RecentNote::withMatterFolder`).
        MatterContextResolver::Configuration resolverConfiguration;
        QList<NoteDraft> drafts; // newest first
        LayoutConstants::TimeFormat timeFormat = LayoutConstants::TimeFormat::system;
        ParsingPattern::PatternType patternType = ParsingPattern::PatternType::legal;
        QDateTime now;
        std::optional<QKeySequence> newNoteShortcut;
    };

    explicit StatusMenu(QObject *parent = nullptr);
    ~StatusMenu() override;

    QMenu *menu() const { return m_menu; }
    void rebuild(const Contents &contents);

    // The folder the file manager shows, named under "New File Note" ("in 013456 - SMITH John");
    // nothing clears it.
    void setNewNoteFolder(const std::optional<QString> &folderName);
    // The settings window and the welcome guide are offered only once the application has them.
    void setSettingsAvailable(bool available);
    void setWelcomeGuideAvailable(bool available);

    QAction *newFileNoteAction() const { return m_newFileNote; }
    QMenu *recentNotesMenu() const { return m_recentNotes; }
    QMenu *editNoteMenu() const { return m_editNote; }
    QMenu *draftsMenu() const { return m_drafts; }

    // The global shortcut as the menu shows it, or nothing when it is not live or would collide
    // with the menu's own Ctrl+Q and Ctrl+, .
    static std::optional<QKeySequence> newNoteKeySequence(const QString &key, int modifierBitmask,
                                                          KeyboardShortcutManager::Status status);
    // The widest a menu text is shown: half the width of the screen the menu opens on, so a long
    // description can't widen a submenu over the menu it hangs from.
    static int menuTextWidth();
    // `text` whole when it is no wider than `maxWidth` in `metrics`, else cut at its end with "…".
    // Its first `leadLength` characters (the matter) keep at most half of the width, so that what
    // follows them (a note's type and description) still starts in view.
    static QString menuText(const QString &text, const QFontMetrics &metrics, int maxWidth, qsizetype leadLength = 0);
    // Each matter folder once, standing for its newest note. Two folders are two matters even when
    // their notes read alike, and notes of one folder one matter whatever they read.
    static QList<RecentNote> recentMatters(const QList<RecentNote> &notes);
    static QString draftTitle(const NoteDraft &draft, ParsingPattern::PatternType patternType, const QDateTime &now);
    static QString draftToolTip(const NoteDraft &draft);

signals:
    // Emitted as the menu opens, before it is shown: the application answers with `rebuild`.
    void aboutToOpen();

    // The items.
    void newFileNoteRequested();
    void openRecentNoteFileRequested(const quillane::RecentNote &note);
    void editRecentNoteRequested(const quillane::RecentNote &note);
    void revealRecentNoteRequested(const quillane::RecentNote &note);
    void newNoteInRecentMatterRequested(const quillane::RecentNote &note);
    void clearRecentNotesRequested();
    void openDraftRequested(const quillane::NoteDraft &draft);
    void settingsRequested();
    void welcomeGuideRequested();
    void aboutRequested();
    void updateCheckRequested();
    void feedbackRequested();
    void quitRequested();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The object is the menu, one of its submenus or a widget in them.
    bool isInMenu(const QObject *object) const;
    // "Settings…" or "Quit Quillane", when the key is the one it shows and it is offered.
    QAction *itemWithKey(const QKeyEvent &key) const;
    void rebuildRecentNotes(const Contents &contents);
    void rebuildDrafts(const Contents &contents);
    void updateNewFileNoteText();

    QPointer<QMenu> m_menu;
    QAction *m_newFileNote = nullptr;
    QMenu *m_recentNotes = nullptr;
    QMenu *m_editNote = nullptr;
    QMenu *m_drafts = nullptr;
    QAction *m_editNoteItem = nullptr;
    QAction *m_draftsItem = nullptr;
    QAction *m_settings = nullptr;
    QAction *m_welcomeGuide = nullptr;
    QAction *m_quit = nullptr;
    std::optional<QString> m_newNoteFolder;
};

} // namespace quillane
