#pragma once

#include "app/requests/NoteRequest.h"

#include <QObject>

#include <functional>
#include <optional>

namespace quillane {

class Clock;
class DistributedNotificationCenter;
class PreferenceStore;

// Picks up the requests that the file-manager helper leaves in the app group. The helper stores one
// request, or a refusal of a folder for its name (FolderNameRefusal), and then posts
// "com.quillane.newNoteRequest" (no payload, any sender); each notification, and the start of
// listening, makes the application take what is stored, consuming it in the same step. Main
// thread only.
class ExtensionCommunicator : public QObject
{
    Q_OBJECT
public:
    static QString notificationName();

    // `sharedDefaults` absent means the app group can't be opened: no request is ever found.
    ExtensionCommunicator(PreferenceStore *sharedDefaults, DistributedNotificationCenter &center, const Clock &clock,
                          QObject *parent = nullptr);
    ~ExtensionCommunicator() override;

    // Made on first use with the app group, the session bus and the system clock.
    static ExtensionCommunicator &shared();

    // Replaces any earlier listener, then serves a request, or shows a refusal, left while the
    // application was not running. Without `onFolderNameRefused` a refusal is left where it is.
    void startListening(std::function<void(const NoteRequest &)> action,
                        std::function<void()> onFolderNameRefused = {});
    void stopListening();

    // Hands a fresh pending request to the listener's action, and tells it of a fresh refusal.
    void checkForPendingRequest();
    // Takes the pending request out of the app group and gives it when it decodes and is fresh.
    std::optional<NoteRequest> readPendingRequest(const QDateTime &now);

private:
    PreferenceStore *m_sharedDefaults;
    DistributedNotificationCenter &m_center;
    const Clock &m_clock;
    std::function<void(const NoteRequest &)> m_onRequestReceived;
    std::function<void()> m_onFolderNameRefused;
    quint64 m_observer = 0;
};

} // namespace quillane
