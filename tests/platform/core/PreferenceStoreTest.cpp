/*
 * Puts one set of contract tests to three kinds of preference store: a fake, a file store and an
 * app group store. A StoreKind pairs a label with an opener, the instantiation at the end supplies
 * the three kinds, and the fixture's open() calls the opener with its own temporary folder. The
 * tests therefore see just the PreferenceStore interface: the kind of a value is kept, fallbacks
 * stay out of storage, and removal can depend on the value held.
 */
#include "platform/core/AppGroupStore.h"
#include "platform/core/PreferenceFileStore.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace quillane;

namespace {

// The three stores behave alike wherever the caller can see it; each test below runs on all.
struct StoreKind
{
    // Becomes part of the generated test name, where googletest takes letters, digits and
    // underscores only; it must also be unique among the kinds.
    const char *name;
    // Opens the store kept in `dir`; a second call opens the same domain again (another launch).
    std::function<std::unique_ptr<PreferenceStore>(const QString &dir)> open;
};

class PreferenceStoreContract : public ::testing::TestWithParam<StoreKind>
{
protected:
    // Each call builds a new store on the same folder, so calling it twice within a test imitates
    // a relaunch.
    std::unique_ptr<PreferenceStore> open() { return GetParam().open(m_dir.path()); }
    testsupport::TempDir m_dir;
};

TEST_P(PreferenceStoreContract, KeepsTheKindOfEveryValue)
{
    auto store = open();
    store->setString(QStringLiteral("text"), QStringLiteral("15"));
    store->setInteger(QStringLiteral("int"), 15);
    store->setReal(QStringLiteral("real"), 30.5);
    store->setBool(QStringLiteral("flag"), true);
    // The explicit length is needed because the first byte is zero, where a length found by
    // scanning would stop at once. Ten covers the nine bytes written plus the literal's closing
    // zero, so the value also ends in a zero byte.
    store->setData(QStringLiteral("data"), QByteArray("\x00\xff{\"a\":1}", 10));

    // Text that looks like a number is still text: a reader wanting a number gets none.
    EXPECT_EQ(store->integer(QStringLiteral("text")), 0);
    EXPECT_EQ(store->string(QStringLiteral("text")), QStringLiteral("15"));
    EXPECT_EQ(store->integer(QStringLiteral("int")), 15);
    // A mismatch shows differently by type: string() gives an empty optional, while integer()
    // gives 0 and boolean() gives false.
    EXPECT_FALSE(store->string(QStringLiteral("int")).has_value());
    EXPECT_DOUBLE_EQ(store->real(QStringLiteral("real")), 30.5);
    EXPECT_TRUE(store->boolean(QStringLiteral("flag")));
    EXPECT_FALSE(store->boolean(QStringLiteral("text")));
    EXPECT_EQ(store->data(QStringLiteral("data")), QByteArray("\x00\xff{\"a\":1}", 10));

    const PreferenceMap before = store->storedValues();
    // The fake's opener ignores the folder, so a second fake would have nothing to read back.
    if (GetParam().name != std::string("fake")) {
        // The file keeps the kinds across launches.
        store.reset();
        EXPECT_EQ(open()->storedValues(), before);
    }
}

TEST_P(PreferenceStoreContract, FallbacksAnswerAbsentKeysAndAreNeverStored)
{
    auto store = open();
    store->registerDefaults({{QStringLiteral("height"), 30.0}, {QStringLiteral("name"), QStringLiteral("n")}});
    EXPECT_DOUBLE_EQ(store->real(QStringLiteral("height")), 30.0);
    // contains() looks at stored values alone, so a key with just a fallback counts as absent
    // although real() answers 30.0 for it.
    EXPECT_FALSE(store->contains(QStringLiteral("height")));
    EXPECT_TRUE(store->storedValues().isEmpty());

    store->setString(QStringLiteral("name"), QStringLiteral("k"));
    EXPECT_EQ(store->string(QStringLiteral("name")), QStringLiteral("k"));
    // Removing the stored "k" uncovers the fallback "n" again; the fallback survives both the
    // write and the removal.
    store->remove(QStringLiteral("name"));
    EXPECT_EQ(store->string(QStringLiteral("name")), QStringLiteral("n"));
    EXPECT_FALSE(store->storedValues().contains(QStringLiteral("height")));
}

TEST_P(PreferenceStoreContract, CompareAndRemoveTakesOnlyTheExpectedValue)
{
    auto store = open();
    const QString key = QStringLiteral("pendingNoteRequest");
    store->setData(key, "first");

    EXPECT_FALSE(store->compareAndRemove(key, QByteArray("other")));
    EXPECT_FALSE(store->compareAndRemove(key, QStringLiteral("first"))); // same bytes, other kind
    EXPECT_EQ(store->data(key), QByteArray("first"));
    EXPECT_TRUE(store->compareAndRemove(key, QByteArray("first")));
    EXPECT_FALSE(store->contains(key));
    // The key went with the successful call above, so the same expected value no longer matches.
    EXPECT_FALSE(store->compareAndRemove(key, QByteArray("first")));

    store->setInteger(key, 3);
    // take() hands back the value and removes it in one call, so a second call finds nothing.
    EXPECT_EQ(store->take(key), std::optional<PreferenceValue>(qint64(3)));
    EXPECT_FALSE(store->take(key).has_value());
}

INSTANTIATE_TEST_SUITE_P(Stores, PreferenceStoreContract,
                         ::testing::Values(StoreKind{"fake",
                                                     [](const QString &) -> std::unique_ptr<PreferenceStore> {
                                                         return std::make_unique<FakePreferenceStore>();
                                                     }},
                                           StoreKind{"applicationFile",
                                                     [](const QString &dir) -> std::unique_ptr<PreferenceStore> {
                                                         return std::make_unique<PreferenceFileStore>(
                                                             dir + QStringLiteral("/quillane"), QStringLiteral("app"));
                                                     }},
                                           StoreKind{"appGroup",
                                                     [](const QString &dir) -> std::unique_ptr<PreferenceStore> {
                                                         return std::make_unique<AppGroupStore>(
                                                             dir + QStringLiteral("/quillane"));
                                                     }}),
                         [](const auto &info) { return std::string(info.param.name); });

} // namespace
