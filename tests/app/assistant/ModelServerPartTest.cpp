/*
 * Exercises the loading of the model server client from a part found in a list of folders. The
 * first test uses the built part and points it at a closed port, so its status moves from checking
 * to not running and a request fails. The others give an empty folder or damaged parts, where a
 * client still comes back but reports itself unavailable with a reason.
 */
#include "app/assistant/ModelServerPart.h"

#include "tests/support/TestSupport.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace quillane;
using testsupport::waitUntil;

static const QStringList builtModelServerParts{QStringLiteral(QUILLANE_PART_DIR)};

// A port nothing listens on: taken, then let go.
static QString closedServerURL()
{
    // With no port given, listen() lets the system choose a free one. The number has to be read
    // while the server lives, as its destructor closes the socket on return.
    QTcpServer server;
    server.listen(QHostAddress::LocalHost);
    return QStringLiteral("http://127.0.0.1:%1/v1").arg(server.serverPort());
}

TEST(ModelServerPart, TheBuiltPartAsksTheServerTheSettingsName)
{
    const QString url = closedServerURL();
    const auto client = ModelServerPart::makeClient(
        [url] {
            return ModelServerConfiguration{url, QString(), QString()};
        },
        builtModelServerParts);
    ASSERT_TRUE(client);
    // nullopt means there is no remote side at all, which differs from one that is there but
    // unavailable.
    EXPECT_EQ(client->privateCloudAvailability(), std::nullopt);
    // The first answer comes before the server's: the part really asks it.
    EXPECT_EQ(client->onDeviceAvailability(), AssistantAvailability::checking());
    ASSERT_TRUE(waitUntil(
        [&] { return client->onDeviceAvailability().kind() == AssistantAvailability::modelServerNotRunning; }, 10000));

    std::optional<TextAnswer> answer;
    client->generateText(QStringLiteral("Reply."), QStringLiteral("Hello"), AssistantRoute::onDevice,
                         ModelGuardrails::standard, [&](TextAnswer a) { answer = std::move(a); });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }, 10000));
    EXPECT_FALSE(answer->ok());
}

TEST(ModelServerPart, WithoutThePartTheAssistantIsUnavailableAndEveryRequestFailsLater)
{
    testsupport::TempDir empty;
    // The folder list replaces the built one, so an installed part can't be picked up by accident.
    const auto client = ModelServerPart::makeClient([] { return ModelServerConfiguration{}; }, {empty.path()});
    ASSERT_TRUE(client);
    EXPECT_EQ(client->onDeviceAvailability().kind(), AssistantAvailability::unavailable);
    EXPECT_FALSE(client->onDeviceAvailability().reason().isEmpty());
    EXPECT_EQ(client->privateCloudAvailability(), std::nullopt);

    std::optional<MetadataAnswer> answer;
    client->generateMetadata(QStringLiteral("i"), QStringLiteral("p"), AssistantRoute::onDevice,
                             [&](MetadataAnswer a) { answer = std::move(a); });
    // Even a failure known beforehand isn't delivered inside the call; a caller may finish its own
    // setup first.
    EXPECT_FALSE(answer);
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    ASSERT_FALSE(answer->ok());
    EXPECT_EQ(answer->error().kind(), NoteAssistantError::unavailable);
}

// A part cut short is refused before it is loaded, as a missing one is: mapped past the end of its
// file it would end the program when a panel first asks the assistant.
TEST(ModelServerPart, APartThatIsBrokenOrCutShortLeavesTheAssistantUnavailable)
{
    const testsupport::UnloadablePartFolders folders(QStringLiteral("modelserver"), builtModelServerParts.first());
    for (const QString &folder : folders.paths()) {
        SCOPED_TRACE(folder.toStdString());
        const auto client = ModelServerPart::makeClient([] { return ModelServerConfiguration{}; }, {folder});
        ASSERT_TRUE(client);
        EXPECT_EQ(client->onDeviceAvailability().kind(), AssistantAvailability::unavailable);
        // The reason must be the one for this kind of damage, so a part refused on other grounds
        // fails the test.
        EXPECT_TRUE(client->onDeviceAvailability().reason().contains(folders.reasonFor(folder)))
            << client->onDeviceAvailability().reason().toStdString();
    }
}
