/*
 * Follows a NoteRequest from its JSON bytes to the moment it is served. The coding tests check
 * what decode accepts and refuses, and the freshness test checks how far a timestamp may lie from
 * now. The PendingRequestTest fixture puts encoded requests in a FakePreferenceStore under
 * pendingKey() and checks when they are peeked at, taken or cleared. The current time is passed in
 * as a fixed value, so no result depends on the clock.
 */
#include "RequestTestSupport.h"

#include "app/requests/NoteRequest.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <gtest/gtest.h>

using namespace quillane;
using requesttest::jsonBytes;
using requesttest::makeRequest;

namespace {

const QString kID = QStringLiteral("6F9619FF-8B86-D011-B42D-00C04FC964FF");

// The base for the tables below: each row changes a copy of it, so a refusal can be traced to the
// one member that was altered.
QJsonObject validObject()
{
    return QJsonObject{
        {"folderPath", "/home/ann/Matters/013456 - SMITH John"}, {"timestamp", 789'000'000.5}, {"requestID", kID}};
}

TEST(NoteRequestCoding, RoundTripsWithAndWithoutKind)
{
    // The odd 123 milliseconds make the round trip fail if the timestamp loses its fraction of a
    // second.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'000'000'123);
    for (const std::optional<NewFileType> kind :
         {std::optional<NewFileType>(), std::optional<NewFileType>(NewFileType::richTextFile)}) {
        const NoteRequest request = makeRequest(QStringLiteral("/tmp/Matters/A"), now, 0, kind);
        const QByteArray data = request.encoded();
        const auto decoded = NoteRequest::decode(data);
        ASSERT_TRUE(decoded.ok()) << qPrintable(decoded.error().toString());
        EXPECT_EQ(decoded.value(), request);
        // Written upper-case, and the kind only when there is one.
        EXPECT_TRUE(data.contains(json::uuidText(request.requestID).toUtf8()));
        EXPECT_EQ(data.contains("newFileKind"), kind.has_value());
    }
}

TEST(NoteRequestCoding, AcceptsWhatTheHelperMayWrite)
{
    struct Case
    {
        const char *name;
        std::function<void(QJsonObject &)> change;
        std::optional<NewFileType> kind;
    };
    // A null kind reads the same as a missing one, and members that decode doesn't know are
    // ignored. The lower-case identifier must give the same UUID, since the comparison below is by
    // value and not by text.
    const Case cases[] = {
        {"no kind", [](QJsonObject &) {}, std::nullopt},
        {"null kind", [](QJsonObject &o) { o["newFileKind"] = QJsonValue::Null; }, std::nullopt},
        {"rtf", [](QJsonObject &o) { o["newFileKind"] = "rtf"; }, NewFileType::richTextFile},
        {"md", [](QJsonObject &o) { o["newFileKind"] = "md"; }, NewFileType::markdownFile},
        {"lower-case id", [](QJsonObject &o) { o["requestID"] = kID.toLower(); }, std::nullopt},
        {"whole-second timestamp", [](QJsonObject &o) { o["timestamp"] = 789'000'000; }, std::nullopt},
        {"extra members",
         [](QJsonObject &o) {
             o["sender"] = "nautilus";
             o["n"] = 3;
         },
         std::nullopt},
    };
    for (const Case &c : cases) {
        QJsonObject o = validObject();
        c.change(o);
        const auto decoded = NoteRequest::decode(jsonBytes(o));
        ASSERT_TRUE(decoded.ok()) << c.name << ": " << qPrintable(decoded.error().toString());
        EXPECT_EQ(decoded.value().newFileKind, c.kind) << c.name;
        EXPECT_EQ(decoded.value().requestID, QUuid::fromString(kID)) << c.name;
    }
}

TEST(NoteRequestCoding, RefusesMalformedRequestsWhole)
{
    struct Case
    {
        const char *name;
        QByteArray data;
    };
    // Replaces one member of the valid object, or adds it if it is absent, as with "newFileKind".
    const auto with = [](const char *key, const QJsonValue &value) {
        QJsonObject o = validObject();
        o[key] = value;
        return jsonBytes(o);
    };
    const auto without = [](const char *key) {
        QJsonObject o = validObject();
        o.remove(key);
        return jsonBytes(o);
    };
    // A kind that is present but unknown, such as "pdf", fails the whole request instead of
    // reading as no kind. 1e300 is a valid JSON number but far beyond what a 64-bit count of
    // milliseconds can hold. The NUL row passes its length, 8 units, because the text would
    // otherwise end at the NUL and become a valid "/tmp/a". The last rows are written as raw
    // bytes, since a QJsonObject can't produce them.
    const Case cases[] = {
        {"unknown kind", with("newFileKind", "pdf")},
        {"kind of wrong type", with("newFileKind", 1)},
        {"no folder", without("folderPath")},
        {"no timestamp", without("timestamp")},
        {"no identifier", without("requestID")},
        {"null folder", with("folderPath", QJsonValue::Null)},
        {"folder as number", with("folderPath", 7)},
        {"timestamp as text", with("timestamp", "789000000")},
        {"timestamp far out", with("timestamp", 1e300)},
        {"braced identifier", with("requestID", "{" + kID + "}")},
        {"identifier not a UUID", with("requestID", "not-a-uuid")},
        {"relative folder", with("folderPath", "Matters/A")},
        {"empty folder", with("folderPath", "")},
        {"NUL in folder", with("folderPath", QString::fromUtf16(u"/tmp/a\u0000b", 8))},
        {"line break in folder", with("folderPath", "/tmp/a\nb")},
        {"escape in folder", with("folderPath", "/tmp/\x1b[31m")},
        {"a list", "[1,2]"},
        {"a string", "\"x\""},
        {"not JSON", "{folderPath:"},
        {"NaN timestamp", "{\"folderPath\":\"/tmp\",\"timestamp\":NaN,\"requestID\":\"" + kID.toUtf8() + "\"}"},
        {"empty", ""},
    };
    for (const Case &c : cases)
        EXPECT_FALSE(NoteRequest::decode(c.data).ok()) << c.name;
}

TEST(NoteRequestFreshness, ThirtySecondsEitherWay)
{
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'000'000'000);
    struct Case
    {
        double ageSeconds;
        bool fresh;
    };
    // The limit itself is still fresh and one millisecond more is not. A negative age is a
    // timestamp ahead of now, held to the same limit.
    const Case cases[] = {{0, true},   {30, true},       {30.001, false}, {31, false},
                          {-30, true}, {-30.001, false}, {-3600, false}};
    for (const Case &c : cases)
        EXPECT_EQ(makeRequest("/tmp", now, c.ageSeconds).isFresh(now), c.fresh) << c.ageSeconds;
}

class PendingRequestTest : public ::testing::Test
{
protected:
    FakePreferenceStore store;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'000'000'000);

    // Writes the request as data, replacing whatever was under the key, and returns it so that a
    // test can ask for it by its identifier.
    NoteRequest store_(double age)
    {
        const NoteRequest r = makeRequest(QStringLiteral("/tmp"), now, age);
        store.setData(NoteRequest::pendingKey(), r.encoded());
        return r;
    }
};

TEST_F(PendingRequestTest, ClearRemovesOnlyTheDataThatWasRead)
{
    // The two encodings must differ for this test to mean anything: clearing compares the stored
    // bytes with those given.
    const QByteArray first = store_(0).encoded();
    const QByteArray second = store_(0).encoded(); // the helper wrote again meanwhile
    // Removing the key without that comparison would lose the second request, which nobody has
    // read yet.
    NoteRequest::clearPendingRequest(first, &store);
    EXPECT_EQ(store.data(NoteRequest::pendingKey()), second);
    NoteRequest::clearPendingRequest(second, &store);
    EXPECT_FALSE(store.contains(NoteRequest::pendingKey()));
    NoteRequest::clearPendingRequest(std::nullopt, nullptr); // no suite: nothing to do, no crash
}

TEST_F(PendingRequestTest, PeekLeavesItTakeConsumesItOnlyWhenItMatches)
{
    const NoteRequest r = store_(10);
    EXPECT_EQ(NoteRequest::pendingRequest(&store, r.requestID, now), r);
    // Without an identifier to match, a stored and fresh request is still not handed out.
    EXPECT_FALSE(NoteRequest::pendingRequest(&store, std::nullopt, now));
    // A take with the wrong identifier must leave the data in place, so that the caller with the
    // right one can still get it.
    EXPECT_FALSE(NoteRequest::takePendingRequest(&store, QUuid::createUuid(), now));
    EXPECT_TRUE(store.contains(NoteRequest::pendingKey()));

    EXPECT_EQ(NoteRequest::takePendingRequest(&store, r.requestID, now), r);
    EXPECT_FALSE(store.contains(NoteRequest::pendingKey()));
    // The same identifier finds nothing the second time, so a request is served once.
    EXPECT_FALSE(NoteRequest::takePendingRequest(&store, r.requestID, now));
}

TEST_F(PendingRequestTest, StaleOrFutureRequestIsNotServed)
{
    // One second past the limit on either side. The identifier is the right one, so only the age
    // can be the reason for refusing.
    for (double age : {31.0, -31.0}) {
        const NoteRequest r = store_(age);
        EXPECT_FALSE(NoteRequest::pendingRequest(&store, r.requestID, now)) << age;
        EXPECT_FALSE(NoteRequest::takePendingRequest(&store, r.requestID, now)) << age;
    }
}

TEST_F(PendingRequestTest, NonDataValueIsNoRequest)
{
    // store_ runs first, as an argument, and writes the request as data; setString then replaces
    // it with the same JSON as a string. Only the type of the value is wrong, and that is enough
    // to refuse it.
    store.setString(NoteRequest::pendingKey(), QString::fromUtf8(store_(0).encoded()));
    EXPECT_FALSE(NoteRequest::takePendingData(&store));
    // A value of the wrong type is left where it is, not consumed.
    EXPECT_TRUE(store.contains(NoteRequest::pendingKey()));
}

} // namespace
