#include "app/settings/FilingChoices.h"
#include "app/settings/IndustryProfile.h"
#include "app/settings/LogoSize.h"
#include "app/settings/PageMarginsDisplay.h"

#include <QSet>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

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
    ASSERT_EQ(all.size(), 6);
    const char *names[] = {"Legal", "Medical", "Real Estate", "Accounting", "Generic", "Simple"};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(all[i].name, QString::fromLatin1(names[i]));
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
    EXPECT_NE(qHash(changed), qHash(IndustryProfile::medical()));
}

TEST(IndustryProfile, DefaultAndHiddenNoteTypes)
{
    EXPECT_EQ(IndustryProfile::legal().defaultNoteTypes(), NoteType::legalDefaults());
    EXPECT_EQ(IndustryProfile::legal().hiddenBuiltInNoteTypeIDs(), ids(NoteType::additionalBuiltIns()));
    const QSet<QUuid> simpleHidden = IndustryProfile::simple().hiddenBuiltInNoteTypeIDs();
    EXPECT_EQ(simpleHidden.size(), 12);
    for (const NoteType &t : {NoteType::fileNote(), NoteType::phoneCall(), NoteType::meetingNote()})
        EXPECT_FALSE(simpleHidden.contains(t.id()));
    EXPECT_EQ(IndustryProfile::medical().defaultNoteTypes().first(), NoteType::consultationNote());
    // Site Inspection belongs to no profile.
    for (const IndustryProfile &p : IndustryProfile::builtIns())
        EXPECT_TRUE(p.hiddenBuiltInNoteTypeIDs().contains(NoteType::siteInspection().id())) << p.name.toStdString();
}

TEST(FilingChoices, DetectionMethodExplanation)
{
    const QString legalExample = QStringLiteral("For example \u201C013456 - SMITH John - Estate of\u201D. "
                                                "Starting a note inside it, or in one of its subfolders, finds it.");
    using FDM = FolderDetectionMethod;
    EXPECT_EQ(FDM(FDM::numericPrefix).explanation(IndustryProfile::legal()), legalExample);
    EXPECT_EQ(FDM(FDM::numericPrefix).explanation(IndustryProfile::realEstate()),
              QStringLiteral("For example \u201C2024-0123 - 123 Main St - Purchase\u201D. "
                             "Starting a note inside it, or in one of its subfolders, finds it."));
    for (const IndustryProfile *p : {&IndustryProfile::medical(), &IndustryProfile::accounting(),
                                     &IndustryProfile::generic(), &IndustryProfile::simple()})
        EXPECT_EQ(FDM(FDM::numericPrefix).explanation(*p), legalExample) << p->name.toStdString();
    EXPECT_TRUE(FDM(FDM::anyParseable).explanation(IndustryProfile::simple()).contains(QStringLiteral("\u201CAny folder name\u201D")));
    EXPECT_EQ(FDM(FDM::manual).explanation(IndustryProfile::medical()),
              QStringLiteral("Notes are filed in the folder you start from; parent folders aren't searched."));
}

TEST(FilingChoices, StoredFormsAndFlags)
{
    struct Case
    {
        OutputFormat format;
        const char *stored;
        bool pdf;
        bool markdown;
    };
    for (const Case &c : {Case{OutputFormat::pdf, "pdf", true, false}, Case{OutputFormat::markdown, "markdown", false, true},
                          Case{OutputFormat::both, "both", true, true}}) {
        EXPECT_EQ(c.format.storedValue(), QString::fromLatin1(c.stored));
        EXPECT_EQ(OutputFormat::fromStoredValue(QString::fromLatin1(c.stored)), c.format);
        EXPECT_EQ(c.format.includesPDF(), c.pdf);
        EXPECT_EQ(c.format.includesMarkdown(), c.markdown);
    }
    EXPECT_FALSE(OutputFormat::fromStoredValue(u"PDF").has_value());
    EXPECT_EQ(SubfolderMode::fromStoredValue(u"saveToRoot"), SubfolderMode(SubfolderMode::saveToRoot));
    EXPECT_EQ(FolderDetectionMethod::fromStoredValue(u"anyParseable"), FolderDetectionMethod(FolderDetectionMethod::anyParseable));
    EXPECT_FALSE(FolderDetectionMethod::fromStoredValue(u"Manual").has_value());
}

TEST(DisplaySettings, MarginNamesAndLogoPresets)
{
    using M = LayoutConstants::PageMargins;
    struct Case
    {
        M margins;
        const char *inches;
        const char *millimetres;
    };
    for (const Case &c : {Case{M::narrow, "Narrow (0.75\")", "Narrow (19 mm)"},
                          Case{M::standard, "Standard (1\")", "Standard (25 mm)"},
                          Case{M::wide, "Wide (1.25\")", "Wide (32 mm)"}}) {
        EXPECT_EQ(PageMarginsDisplay::displayName(c.margins, false), QString::fromLatin1(c.inches));
        EXPECT_EQ(PageMarginsDisplay::displayName(c.margins, true), QString::fromLatin1(c.millimetres));
    }
    EXPECT_EQ(LogoSize::fromPoints(45.0), LogoSize(LogoSize::medium));
    EXPECT_EQ(LogoSize::fromPoints(30), LogoSize(LogoSize::small));
    EXPECT_EQ(LogoSize::fromPoints(60), LogoSize(LogoSize::large));
    EXPECT_FALSE(LogoSize::fromPoints(44.9).has_value());
    EXPECT_FALSE(LogoSize::fromPoints(50).has_value());
}

} // namespace
