#pragma once

#include "app/assistant/AssistantAvailability.h"
#include "app/assistant/AssistantRoute.h"
#include "app/assistant/NoteAssistantError.h"
#include "app/assistant/RawMetadataSuggestion.h"
#include "platform/core/Result.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// One request in flight. Cancelling it ends it with NoteAssistantError::timedOut.
class LanguageModelRequest
{
public:
    virtual ~LanguageModelRequest() = default;
    virtual void cancel() = 0;
};

using TextAnswer = Result<QString, NoteAssistantError>;
using MetadataAnswer = Result<RawMetadataSuggestion, NoteAssistantError>;

// The one way to the language model. Every generation calls its completion exactly once, on the
// main thread and never from inside the call that started it; every failure is already a
// NoteAssistantError. The availability questions answer at once from what the client last learnt.
class LanguageModelClient : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual AssistantAvailability onDeviceAvailability() = 0;
    // Absent when no remote model server is set up.
    virtual std::optional<AssistantAvailability> privateCloudAvailability() = 0;

    // The model's text exactly as generated (not trimmed; may be empty).
    virtual std::shared_ptr<LanguageModelRequest> generateText(const QString &instructions, const QString &prompt,
                                                               AssistantRoute route, ModelGuardrails guardrails,
                                                               std::function<void(TextAnswer)> completion) = 0;
    virtual std::shared_ptr<LanguageModelRequest> generateMetadata(const QString &instructions, const QString &prompt,
                                                                   AssistantRoute route,
                                                                   std::function<void(MetadataAnswer)> completion) = 0;

    // Forgets how old the last answer about availability is, so that the next availability question
    // asks the servers again at once. A question already on its way is not repeated; its answer,
    // like every answer, comes as availabilityMayHaveChanged.
    virtual void forgetAvailability() {}

    // Keeps the key the remote model server asks for (an empty key forgets it) and uses it from
    // the next request on; false when it couldn't be kept. Clients without a remote server keep none.
    virtual bool setRemoteKey(const QString &key)
    {
        Q_UNUSED(key);
        return false;
    }

signals:
    // What the availability questions answer may have changed since they were last asked.
    void availabilityMayHaveChanged();
};

} // namespace quillane
