/*
 * Pins the built-in industry profiles: their order, names, ids and labels, equality and hashing,
 * and which note types each one shows or hides.
 */
#include "app/settings/IndustryProfile.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// Drops the order, as the hidden types are themselves returned as a set.
QSet<QUuid> ids(const QList<NoteType> &types)
{
    QSet<QUuid> out;
    for (const NoteType &t : types)
        out.insert(t.id());
    return out;
}

TEST(IndustryProfile, SixFixedProfilesInOrder)
{
    const QList<IndustryProfile> &all = IndustryProfile::builtIns();
    // Ends the test on a wrong size, since the loop indexes six elements.
    ASSERT_EQ(all.size(), 6);
    const char *names[] = {"Legal", "Medical", "Real Estate", "Accounting", "Generic", "Simple"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].name, QString::fromLatin1(names[i]));
        // The last digit is the position plus one: Legal ends in 1, Simple in 6. Settings find the
        // stored profile by this id, so reordering the list must not renumber it.
        EXPECT_EQ(all[i].id, QUuid(QStringLiteral("00000000-0000-0000-0000-00000000000%1").arg(i + 1)));
        EXPECT_EQ(all[i].labelMappings.attendeesLabel, QStringLiteral("Attendees"));
    }
    EXPECT_EQ(IndustryProfile::defaultProfile(), IndustryProfile::legal());
    EXPECT_NE(IndustryProfile::legal(), IndustryProfile::medical());
    EXPECT_EQ(IndustryProfile::simple().labelMappings.referenceNumberLabel, QString());

    // Equality covers the nested records: a changed example output makes another profile.
    IndustryProfile changed = IndustryProfile::medical();
    changed.parsingPattern.exampleOutput.category = QStringLiteral("Cardiology");
    EXPECT_NE(changed, IndustryProfile::medical());
    // Shows that the nested field goes into the hash too.
    EXPECT_NE(qHash(changed), qHash(IndustryProfile::medical()));
}

TEST(IndustryProfile, DefaultAndHiddenNoteTypes)
{
    EXPECT_EQ(IndustryProfile::legal().defaultNoteTypes(), NoteType::legalDefaults());
    EXPECT_EQ(IndustryProfile::legal().hiddenBuiltInNoteTypeIDs(), ids(NoteType::additionalBuiltIns()));
    const QSet<QUuid> simpleHidden = IndustryProfile::simple().hiddenBuiltInNoteTypeIDs();
    // Fifteen built-in types less the three this profile shows leaves twelve.
    EXPECT_EQ(simpleHidden.size(), 12);
    for (const NoteType &t : {NoteType::fileNote(), NoteType::phoneCall(), NoteType::meetingNote()})
        EXPECT_FALSE(simpleHidden.contains(t.id()));
    // The profile's own order counts here, as it decides which type is listed first.
    EXPECT_EQ(IndustryProfile::medical().defaultNoteTypes().first(), NoteType::consultationNote());
    // Site Inspection belongs to no profile.
    for (const IndustryProfile &p : IndustryProfile::builtIns())
        EXPECT_TRUE(p.hiddenBuiltInNoteTypeIDs().contains(NoteType::siteInspection().id())) << p.name.toStdString();
}

} // namespace
