#include "app/storage/NoteFilesStamp.h"
#include "tests/support/TestSupport.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <functional>

using namespace quillane;

namespace {

// A file a save places is known by its bytes wherever it comes to stand, whatever number the volume
// gives it: copied to another file (as a share that numbers its files afresh shows it) it still
// stands; with other bytes of the same size, or gone, or a link to it, it doesn't. A stamp of
// identity, as earlier versions wrote them, still tells only the very file it was taken of.
TEST(NoteFilesStamp, AFilePlacedIsKnownByItsBytesAndAnEarlierStampByItsIdentity)
{
    testsupport::TempDir tmp;
    const QByteArray bytes = "%PDF-1.7 the note";
    const QString placed = tmp.writeFile(QStringLiteral("placed.pdf"), bytes);
    const NoteFilesStamp byBytes({NoteFilesStamp::File::ofBytes(bytes)});
    const NoteFilesStamp byIdentity = NoteFilesStamp::read(QStringList{placed});
    struct Case
    {
        const char *name;
        std::function<QString()> make; // the path the file stands at now
        bool byBytesStands;
        bool byIdentityStands;
    };
    const QList<Case> cases = {
        {"as placed", [&] { return placed; }, true, true},
        {"the same bytes in another file", [&] { return tmp.writeFile(QStringLiteral("copy.pdf"), bytes); }, true,
         false},
        {"other bytes of the same size",
         [&] { return tmp.writeFile(QStringLiteral("other.pdf"), "%PDF-1.7 the NOTE"); }, false, false},
        {"a link to it",
         [&] {
             const QString link = tmp.filePath(QStringLiteral("link.pdf"));
             QFile::link(placed, link);
             return link;
         },
         false, false},
        {"gone", [&] { return tmp.filePath(QStringLiteral("gone.pdf")); }, false, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = c.make();
        EXPECT_EQ(byBytes.standsAt({path}), c.byBytesStands);
        EXPECT_EQ(byIdentity.standsAt({path}), c.byIdentityStands);
        // As kept beside a save under way and read back at the next start.
        EXPECT_EQ(NoteFilesStamp::fromJson(byBytes.toJson())->standsAt({path}), c.byBytesStands);
    }
    EXPECT_FALSE(byBytes.standsAt({placed, placed})) << "a stamp of one file for two";
    EXPECT_TRUE(NoteFilesStamp({NoteFilesStamp::File{}}).standsAt({tmp.filePath(QStringLiteral("gone.pdf"))}))
        << "a file stamped missing stands where there is none";

    // A digest that is not one is a damaged stamp, not a file that stands nowhere.
    QJsonArray damaged = byBytes.toJson().toArray();
    QJsonObject file = damaged.at(0).toObject();
    file.insert(QStringLiteral("sha256"), QStringLiteral("not a digest"));
    damaged[0] = file;
    EXPECT_FALSE(NoteFilesStamp::fromJson(damaged));
}

} // namespace
