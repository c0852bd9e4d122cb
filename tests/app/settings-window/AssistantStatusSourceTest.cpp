/*
 * Checks the life of the shared assistant source: a maker handed to setShared runs at the first
 * call of shared(), its result is reused, and after setShared(nullptr) the caller still gets an
 * object to ask, one that reports nothing available.
 */
#include "app/settings-window/AssistantStatusSource.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

class ReadyAssistant final : public AssistantStatusSource
{
public:
    AssistantAvailability availability() const override { return AssistantAvailability::available; }
    std::optional<AssistantRoute> currentRoute() const override { return AssistantRoute::onDevice; }
    void refreshAvailability() override {}
};

} // namespace

TEST(AssistantStatusSource, AnAssistantHandedInToBeMadeIsMadeAtTheFirstAskOnly)
{
    ReadyAssistant ready;
    int made = 0;
    // Captures two locals by reference, so it has to be taken back before the test returns.
    AssistantStatusSource::setShared([&]() -> AssistantStatusSource * {
        ++made;
        return &ready;
    });
    EXPECT_EQ(made, 0);
    EXPECT_EQ(&AssistantStatusSource::shared(), &ready);
    EXPECT_EQ(&AssistantStatusSource::shared(), &ready);
    EXPECT_EQ(made, 1);

    // Taken back at quit: the window then sees an assistant that is never available.
    AssistantStatusSource::setShared(nullptr);
    EXPECT_NE(&AssistantStatusSource::shared(), &ready);
    EXPECT_FALSE(AssistantStatusSource::shared().availability().isAvailable());
    EXPECT_EQ(made, 1);
}
