#include "app/settings-window/AssistantStatusSource.h"

namespace quillane {

namespace {

class AbsentAssistant final : public AssistantStatusSource
{
public:
    AssistantAvailability availability() const override
    {
        return AssistantAvailability::unavailableBecause(QStringLiteral("The assistant isn't available"));
    }
    std::optional<AssistantRoute> currentRoute() const override { return std::nullopt; }
    void refreshAvailability() override {}
};

AssistantStatusSource *g_shared = nullptr;

} // namespace

AssistantStatusSource &AssistantStatusSource::shared()
{
    if (!g_shared) {
        static AbsentAssistant absent;
        return absent;
    }
    return *g_shared;
}

void AssistantStatusSource::setShared(AssistantStatusSource *source)
{
    g_shared = source;
}

} // namespace quillane
