#pragma once

namespace quillane {

struct NoteDraft;
struct RecentNote;

// What the tray menu's items ask the application to do. The application delegate answers them.
class StatusMenuActions
{
public:
    virtual ~StatusMenuActions() = default;

    virtual void newFileNote() = 0;
    virtual void openRecentNoteFile(const RecentNote &note) = 0;
    virtual void openRecentNote(const RecentNote &note) = 0;
    virtual void revealRecentNote(const RecentNote &note) = 0;
    virtual void newNoteInRecentMatter(const RecentNote &note) = 0;
    virtual void clearRecentNotes() = 0;
    virtual void openDraft(const NoteDraft &draft) = 0;
    virtual void openSettings() = 0;
    virtual void showWelcomeGuide() = 0;
    virtual void showAbout() = 0;
    virtual void checkForUpdates() = 0;
    virtual void sendFeedback() = 0;
    virtual void quit() = 0;
};

} // namespace quillane
