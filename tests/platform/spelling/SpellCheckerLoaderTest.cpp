#include "platform/spelling/SpellCheckerLoader.h"
#include "tests/support/TestSupport.h"

#include <QObject>

#include <gtest/gtest.h>

#include <atomic>

namespace {

using namespace quillane;

class NamedChecker final : public SpellChecker
{
public:
    QString language() const override { return "en_AU"; }
    bool isCorrect(const QString &) override { return true; }
    QStringList suggestions(const QString &, int) override { return {}; }
    Result<void, QString> addToPersonalDictionary(const QString &) override { return {}; }
    void ignore(const QString &) override {}
};

TEST(SpellCheckerLoader, MakesOneCheckerOnceAndSkipsCallersThatAreGone)
{
    std::atomic<int> made = 0;
    SpellCheckerLoader loader([&] {
        ++made;
        return std::make_unique<NamedChecker>();
    });
    QObject first;
    auto gone = std::make_unique<QObject>();
    std::shared_ptr<SpellChecker> firstGot;
    bool goneCalled = false;
    loader.whenReady(&first, [&](std::shared_ptr<SpellChecker> checker) { firstGot = checker; });
    loader.whenReady(gone.get(), [&](std::shared_ptr<SpellChecker>) { goneCalled = true; });
    gone.reset();
    ASSERT_TRUE(testsupport::waitUntil([&] { return firstGot != nullptr; }));
    EXPECT_FALSE(goneCalled);

    // A later caller gets the same checker, on a later turn of the event loop.
    QObject later;
    std::shared_ptr<SpellChecker> laterGot;
    loader.whenReady(&later, [&](std::shared_ptr<SpellChecker> checker) { laterGot = checker; });
    EXPECT_EQ(laterGot, nullptr);
    ASSERT_TRUE(testsupport::waitUntil([&] { return laterGot != nullptr; }));
    EXPECT_EQ(laterGot, firstGot);
    EXPECT_EQ(made, 1);
}

} // namespace
