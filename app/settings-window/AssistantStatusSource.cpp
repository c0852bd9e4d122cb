#include "app/settings-window/AssistantStatusSource.h"

#include <utility>

namespace quillane {

namespace {

class AbsentAssistant final : public AssistantStatusSource
{
public:
    AssistantAvailability availability() const override
    {
        return AssistantAvailability::unavailableBecause(tr("The assistant isn't available"));
    }
    std::optional<AssistantRoute> currentRoute() const override { return std::nullopt; }
    void refreshAvailability() override {}
};

AssistantStatusSource *g_shared = nullptr;
std::function<AssistantStatusSource *()> g_make;

} // namespace

AssistantStatusSource &AssistantStatusSource::shared()
{
    // The maker is emptied before it runs, so it is called once even if it returns null.
    if (!g_shared && g_make)
        g_shared = std::exchange(g_make, nullptr)();
    if (!g_shared) {
        static AbsentAssistant absent;
        return absent;
    }
    return *g_shared;
}

void AssistantStatusSource::setShared(AssistantStatusSource *source)
{
    // Dropped so that an earlier maker can't replace a null source.
    g_make = nullptr;
    g_shared = source;
}

void AssistantStatusSource::setShared(std::function<AssistantStatusSource *()> make)
{
    g_shared = nullptr;
    g_make = std::move(make);
}

} // namespace quillane
