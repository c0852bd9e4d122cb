/*
 * Checks which note types are listed, resolved by id and found by text, after one custom type is
 * added and one built-in type is hidden.
 */
#include "app/intents/NoteTypeQuery.h"

#include "tests/app/intents/IntentFixture.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(NoteTypeQuery, ListsVisibleTypesThenCustomOnesAndResolvesHiddenOnes)
{
    IntentFixture f;
    ASSERT_TRUE(f.settings.addCustomNoteType(QStringLiteral("Court Attendance")));
    ASSERT_TRUE(f.settings.hideNoteType(NoteType::adviceNote().id()));
    const NoteTypeQuery query(f.environment());

    const QList<NoteTypeEntity> all = query.allEntities();
    ASSERT_FALSE(all.isEmpty());
    EXPECT_EQ(all.last().name, QStringLiteral("Court Attendance"));
    EXPECT_FALSE(all.contains(NoteTypeEntity::make(NoteType::adviceNote())));
    // A hidden type still resolves, so an id kept from before it was hidden goes on working. The
    // random id is dropped without an error.
    EXPECT_EQ(query.entitiesFor({NoteType::adviceNote().id(), QUuid::createUuid()}),
              QList<NoteTypeEntity>{NoteTypeEntity::make(NoteType::adviceNote())});

    const auto names = [&](const QString &text) {
        QStringList out;
        for (const auto &e : query.entitiesMatching(text))
            out.append(e.name);
        return out;
    };
    // Spaces around the text and its case are ignored, but the words must come in the name's
    // order. Hidden types are not found, and blank text gives the whole list, unlike the matter
    // search.
    EXPECT_EQ(names(QStringLiteral("tele")), QStringList{QStringLiteral("Telephone Attendance")});
    EXPECT_EQ(names(QStringLiteral(" TELE\t")), QStringList{QStringLiteral("Telephone Attendance")});
    EXPECT_TRUE(names(QStringLiteral("attendance telephone")).isEmpty());
    EXPECT_TRUE(names(NoteType::adviceNote().name()).isEmpty());
    EXPECT_EQ(names(QStringLiteral("  ")).size(), all.size());
}

} // namespace
