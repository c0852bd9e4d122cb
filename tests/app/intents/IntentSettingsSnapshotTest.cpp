/*
 * Checks how a snapshot turns stored settings into values an intent can use, namely an optional
 * matters root and a default note type the user can see. Each check changes the settings first and
 * then builds a new snapshot from them.
 */
#include "app/intents/IntentSettingsSnapshot.h"

#include "tests/app/intents/IntentFixture.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(IntentSettingsSnapshot, MattersRootIsAbsentWithoutAFolder)
{
    IntentFixture f;
    f.settings.setGrantedMattersFolderPath(QString());
    EXPECT_FALSE(IntentSettingsSnapshot(f.settings).mattersRoot.has_value());
    f.settings.setGrantedMattersFolderPath(f.matters());
    // The root names a folder, so its path ends in a slash that the granted path lacks.
    EXPECT_EQ(IntentSettingsSnapshot(f.settings).mattersRoot->toLocalFile(), f.matters() + u'/');
}

TEST(IntentSettingsSnapshot, AHiddenDefaultGivesWayToTheFirstVisibleType)
{
    IntentFixture f;
    ASSERT_TRUE(f.settings.addCustomNoteType(QStringLiteral("Court Attendance")));
    const NoteType custom = f.settings.customNoteTypes().first();

    f.settings.setDefaultNoteType(NoteType::telephoneAttendance());
    EXPECT_EQ(IntentSettingsSnapshot(f.settings).defaultNoteType, NoteType::telephoneAttendance());

    f.settings.setDefaultNoteType(custom);
    IntentSettingsSnapshot withCustom(f.settings);
    EXPECT_EQ(withCustom.defaultNoteType, custom);
    EXPECT_EQ(withCustom.visibleNoteTypes.last(), custom);
    EXPECT_EQ(withCustom.allNoteTypes.last(), custom);

    ASSERT_TRUE(f.settings.hideNoteType(NoteType::telephoneAttendance().id()));
    f.settings.setDefaultNoteType(NoteType::telephoneAttendance());
    // The settings still hand out the hidden type, so the fallback to the first visible one below
    // is the snapshot's own doing.
    ASSERT_EQ(f.settings.defaultNoteType(), NoteType::telephoneAttendance());
    const IntentSettingsSnapshot hidden(f.settings);
    EXPECT_EQ(hidden.defaultNoteType, hidden.visibleNoteTypes.first());
    EXPECT_FALSE(hidden.visibleNoteTypes.contains(NoteType::telephoneAttendance()));
    EXPECT_TRUE(hidden.allNoteTypes.contains(NoteType::telephoneAttendance()));
}

} // namespace
