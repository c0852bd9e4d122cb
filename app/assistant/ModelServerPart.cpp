/*
 * Gives the caller a language model client whether or not its part loads. If the lookup fails, a
 * substitute takes its place: it reports the assistant as unavailable with the loader's reason,
 * and answers each generation with that same error. Callers can therefore use the result without a
 * separate path for a missing part.
 */
#include "app/assistant/ModelServerPart.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

namespace quillane {

namespace {

class AbsentRequest final : public LanguageModelRequest
{
public:
    // The failure is already queued when the caller receives this request, so cancelling changes
    // nothing and the completion still gets the unavailable error.
    void cancel() override {}
};

// Stands in for a client whose part could not be loaded.
class UnavailableLanguageModelClient final : public LanguageModelClient
{
public:
    explicit UnavailableLanguageModelClient(const QString &reason)
        : m_availability(AssistantAvailability::unavailableBecause(
            QCoreApplication::translate("Assistant availability", "The assistant isn't installed completely (%1)")
                .arg(reason)))
    {
    }

    AssistantAvailability onDeviceAvailability() override { return m_availability; }
    // Nothing here reads as no remote server being set up, which leaves the on-device answer to
    // carry the reason.
    std::optional<AssistantAvailability> privateCloudAvailability() override { return std::nullopt; }

    std::shared_ptr<LanguageModelRequest> generateText(const QString &, const QString &, AssistantRoute,
                                                       ModelGuardrails,
                                                       std::function<void(TextAnswer)> completion) override
    {
        failLater(std::move(completion));
        return std::make_shared<AbsentRequest>();
    }

    std::shared_ptr<LanguageModelRequest> generateMetadata(const QString &, const QString &, AssistantRoute,
                                                           std::function<void(MetadataAnswer)> completion) override
    {
        failLater(std::move(completion));
        return std::make_shared<AbsentRequest>();
    }

private:
    template <typename Answer>
    void failLater(std::function<void(Answer)> completion)
    {
        // A zero timer keeps the client's promise that a completion never runs inside the call
        // that started it. With this object as context, destroying the client first drops the
        // completion. The bare error converts to either answer type, so one template serves text
        // and metadata.
        QTimer::singleShot(0, this, [completion = std::move(completion), availability = m_availability] {
            completion(NoteAssistantError::unavailableBecause(availability));
        });
    }

    AssistantAvailability m_availability;
};

} // namespace

std::unique_ptr<LanguageModelClient>
ModelServerPart::makeClient(std::function<ModelServerConfiguration()> configuration, const QStringList &folders,
                            TimerFactory &timers, Clock &clock)
{
    const auto make = PartLoader::entry<MakeClient>(QString::fromLatin1(partName), clientEntry, folders);
    if (!make.ok())
        return std::make_unique<UnavailableLanguageModelClient>(make.error());
    return std::unique_ptr<LanguageModelClient>(make.value()(std::move(configuration), timers, clock));
}

} // namespace quillane
