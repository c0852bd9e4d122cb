/*
 * Performs the intent four times against one fixture: with an attachment, with a blank name,
 * without a folder, and complete. A failed outcome carries either an error or a request for a
 * missing value, and a successful one carries the note as JSON.
 */
#include "app/intents/NotesCreateNoteIntent.h"

#include "tests/app/intents/IntentFixture.h"

#include <QJsonArray>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(NotesCreateNoteIntent, RefusesAttachmentsAndSavesANamedNoteInTheMatter)
{
    IntentFixture f;
    const MatterEntity matter = MatterEntity::make(QUrl::fromLocalFile(f.makeMatter()),
                                                   ParsingPattern::PatternType::legal);

    const IntentOutcome attached =
        NotesCreateNoteIntent{QStringLiteral("Call"), {}, {QStringLiteral("/tmp/a.png")}, matter}.perform(
            f.environment());
    // Each outcome is asserted before its error or value is read, because it holds only one of the
    // two.
    ASSERT_FALSE(attached);
    EXPECT_EQ(attached.error().error()->errorDescription(), QStringLiteral("Quillane notes can't have attachments."));

    // A name made only of a space counts as empty.
    const IntentOutcome blank = NotesCreateNoteIntent{QStringLiteral(" "), {}, {}, matter}.perform(f.environment());
    ASSERT_FALSE(blank);
    EXPECT_EQ(blank.error().error()->kind(), QuillaneIntentError::Kind::emptyText);

    // A missing matter is not an error here: the outcome names the parameter to ask for, so a
    // caller can supply it and perform the intent again.
    const IntentOutcome asked = NotesCreateNoteIntent{QStringLiteral("Call"), {}, {}, {}}.perform(f.environment());
    ASSERT_FALSE(asked);
    ASSERT_TRUE(asked.error().valueRequest());
    EXPECT_EQ(asked.error().valueRequest()->parameter, QStringLiteral("folder"));

    const IntentOutcome created = NotesCreateNoteIntent{QStringLiteral("Call with agent"), {}, {}, matter}.perform(
        f.environment());
    ASSERT_TRUE(created);
    const QJsonObject note = created.value().value.toObject();
    EXPECT_EQ(note.value(QStringLiteral("content")).toString(), QString());
    EXPECT_FALSE(note.value(QStringLiteral("isPinned")).toBool());
    EXPECT_TRUE(note.value(QStringLiteral("attachments")).toArray().isEmpty());
    const QJsonObject folder = note.value(QStringLiteral("folder")).toObject();
    EXPECT_EQ(folder.value(QStringLiteral("name")).toString(),
              QStringLiteral("013456 \u2013 SMITH John \u2013 Estate of"));
    EXPECT_EQ(folder.value(QStringLiteral("account")).toObject().value(QStringLiteral("name")).toString(),
              QStringLiteral("Quillane"));
    // The name given to the intent is recorded as the note's description; it does not become body
    // text, which is why the content above is empty.
    EXPECT_EQ(f.recent.load().first().noteDescription, QStringLiteral("Call with agent"));
}

} // namespace
