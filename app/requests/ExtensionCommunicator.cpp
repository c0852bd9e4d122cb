/*
 * Turns a bare notification into at most one callback for a stored request and one for a stored
 * refusal. startListening() sets both callbacks, registers the observer and checks once; each
 * later notification runs the same checkForPendingRequest(). That reads the request first, through
 * readPendingRequest(), which drops what it can't decode or finds expired, and then looks for a
 * refusal.
 */
#include "app/requests/ExtensionCommunicator.h"

#include "Vellumcraft/JsonCoding.h"
#include "app/requests/FolderNameRefusal.h"
#include "platform/core/Clock.h"
#include "platform/desktop/DistributedNotificationCenter.h"

#include <QLoggingCategory>

namespace quillane {

namespace {
Q_LOGGING_CATEGORY(lcExtension, "com.quillane.ExtensionCommunicator", QtInfoMsg)
}

QString ExtensionCommunicator::notificationName()
{
    return QStringLiteral("com.quillane.newNoteRequest");
}

ExtensionCommunicator::ExtensionCommunicator(PreferenceStore *sharedDefaults, DistributedNotificationCenter &center,
                                             const Clock &clock, QObject *parent)
    : QObject(parent), m_sharedDefaults(sharedDefaults), m_center(center), m_clock(clock)
{
}

ExtensionCommunicator::~ExtensionCommunicator()
{
    stopListening();
}

void ExtensionCommunicator::startListening(std::function<void(const NoteRequest &)> action,
                                           std::function<void()> onFolderNameRefused)
{
    // Must come first: it clears both callbacks, and the old observer's id would be overwritten
    // below and could no longer be removed.
    stopListening();
    m_onRequestReceived = std::move(action);
    m_onFolderNameRefused = std::move(onFolderNameRefused);
    // The observer's receiver belongs to this object, so a notification can't reach it once it is gone.
    m_observer = m_center.addObserver(notificationName(), this, [this] { checkForPendingRequest(); });
    if (m_observer == 0)
        qCWarning(lcExtension, "Could not listen for %s", qUtf8Printable(notificationName()));
    // Runs after registration, so a request stored in between is still noticed; checking first
    // would leave a gap.
    checkForPendingRequest();
}

void ExtensionCommunicator::stopListening()
{
    // 0 stands for no observer, so a repeated call, such as the destructor's after an explicit
    // stop, removes nothing twice.
    if (m_observer != 0) {
        m_center.removeObserver(m_observer);
        m_observer = 0;
    }
    m_onRequestReceived = nullptr;
    m_onFolderNameRefused = nullptr;
}

void ExtensionCommunicator::checkForPendingRequest()
{
    const std::optional<NoteRequest> request = readPendingRequest(m_clock.now());
    if (request && m_onRequestReceived)
        m_onRequestReceived(*request);
    // take() removes the refusal, so the callback is tested first; in the other order a refusal
    // would be lost with nobody to show it.
    if (m_onFolderNameRefused && FolderNameRefusal::take(m_sharedDefaults, m_clock.now()))
        m_onFolderNameRefused();
}

std::optional<NoteRequest> ExtensionCommunicator::readPendingRequest(const QDateTime &now)
{
    // Taken out before it is even decoded: a request that can't be read must not stay to be read again.
    const std::optional<QByteArray> data = NoteRequest::takePendingData(m_sharedDefaults);
    if (!data)
        return std::nullopt;

    json::Decoded<NoteRequest> request = NoteRequest::decode(*data);
    if (!request) {
        qCCritical(lcExtension, "Failed to decode request: %s", qUtf8Printable(request.error().toString()));
        return std::nullopt;
    }
    if (!request.value().isFresh(now)) {
        qCInfo(lcExtension, "Ignoring expired request: %s", qUtf8Printable(json::uuidText(request.value().requestID)));
        return std::nullopt;
    }
    return std::move(request).value();
}

} // namespace quillane
