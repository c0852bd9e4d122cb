#pragma once

#include "app/assistant/AssistantAvailability.h"
#include "app/assistant/AssistantRoute.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

namespace quillane {

class AssistantStatusSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AssistantAvailability availability() const = 0;
    // Where requests go now; nothing when they go nowhere.
    virtual std::optional<AssistantRoute> currentRoute() const = 0;
    // Works the availability out again; emits statusChanged when it changed.
    virtual void refreshAvailability() = 0;

    // The model servers. Absent values: the assistant offers no such setting here.
    virtual std::optional<QString> serverURL() const { return std::nullopt; }
    virtual void setServerURL(const QString &) {}
    virtual std::optional<QString> model() const { return std::nullopt; }
    virtual void setModel(const QString &) {}
    virtual std::optional<QString> remoteServerURL() const { return std::nullopt; }
    virtual void setRemoteServerURL(const QString &) {}
    // The remote server's key, kept in the desktop's keyring and never shown again. False when it
    // couldn't be kept (or this source keeps no key).
    virtual bool offersRemoteKey() const { return false; }
    virtual bool setRemoteKey(const QString &) { return false; }

    // Until the application hands in the real assistant: one that is never available.
    static AssistantStatusSource &shared();
    static void setShared(AssistantStatusSource *source);
    // The real assistant made when something first asks for it, so that a start that never shows
    // the assistant's state never loads what it runs on.
    static void setShared(std::function<AssistantStatusSource *()> make);

signals:
    void statusChanged();
};

} // namespace quillane
