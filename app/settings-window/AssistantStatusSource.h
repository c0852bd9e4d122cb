#pragma once

#include <QObject>
#include <QString>

#include <optional>

namespace quillane {

// Whether the writing assistant can run now, and where its requests go. The assistant itself lives
// in its own library; the Note Panel pane sees it only through this.
struct AssistantAvailability
{
    enum class Kind { available, deviceNotEligible, modelServerNotRunning, modelNotReady, unavailable };
    Kind kind = Kind::unavailable;
    QString reason;  // for `unavailable`

    bool operator==(const AssistantAvailability &) const = default;
};

enum class AssistantRoute { thisComputer, remoteServer, none };

class AssistantStatusSource : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    virtual AssistantAvailability availability() const = 0;
    virtual AssistantRoute currentRoute() const = 0;
    // Works the availability out again; emits statusChanged when it changed.
    virtual void refreshAvailability() = 0;

    // The model servers. Absent values: the assistant offers no such setting here.
    virtual std::optional<QString> serverURL() const { return std::nullopt; }
    virtual void setServerURL(const QString &) {}
    virtual std::optional<QString> model() const { return std::nullopt; }
    virtual void setModel(const QString &) {}
    virtual std::optional<QString> remoteServerURL() const { return std::nullopt; }
    virtual void setRemoteServerURL(const QString &) {}

    // Until the application hands in the real assistant: one that is never available.
    static AssistantStatusSource &shared();
    static void setShared(AssistantStatusSource *source);

signals:
    void statusChanged();
};

} // namespace quillane
