/*
 * Checks what the filing choices show and store: the explanation of each folder detection method,
 * which may quote an example from the industry profile, and the text form of the enum-like
 * settings, which has to survive a round trip.
 */
#include "app/settings/FilingChoices.h"
#include "app/settings/IndustryProfile.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(FilingChoices, DetectionMethodExplanation)
{
    // Expected for the legal profile and reused below for those that get the same example.
    const QString legalExample = QStringLiteral("For example \u201C013456 - SMITH John - Estate of\u201D. "
                                                "Starting a note inside it, or in one of its subfolders, finds it.");
    using FDM = FolderDetectionMethod;
    // The enum value is wrapped in its class because explanation() is a member of the class.
    EXPECT_EQ(FDM(FDM::numericPrefix).explanation(IndustryProfile::legal()), legalExample);
    EXPECT_EQ(FDM(FDM::numericPrefix).explanation(IndustryProfile::realEstate()),
              QStringLiteral("For example \u201C2024-0123 - 123 Main St - Purchase\u201D. "
                             "Starting a note inside it, or in one of its subfolders, finds it."));
    // Pointers avoid copying the profiles into the list. These four have no numeric-prefix example
    // of their own and show the legal one.
    for (const IndustryProfile *p : {&IndustryProfile::medical(), &IndustryProfile::accounting(),
                                     &IndustryProfile::generic(), &IndustryProfile::simple()})
        EXPECT_EQ(FDM(FDM::numericPrefix).explanation(*p), legalExample) << p->name.toStdString();
    EXPECT_TRUE(FDM(FDM::anyParseable)
                    .explanation(IndustryProfile::simple())
                    .contains(QStringLiteral("\u201CAny folder name\u201D")));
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
    // Each row is tested in both directions. "both" sets the two flags together, so callers can
    // ask for each kind of output separately.
    for (const Case &c :
         {Case{OutputFormat::pdf, "pdf", true, false}, Case{OutputFormat::markdown, "markdown", false, true},
          Case{OutputFormat::both, "both", true, true}}) {
        EXPECT_EQ(c.format.storedValue(), QString::fromLatin1(c.stored));
        EXPECT_EQ(OutputFormat::fromStoredValue(QString::fromLatin1(c.stored)), c.format);
        EXPECT_EQ(c.format.includesPDF(), c.pdf);
        EXPECT_EQ(c.format.includesMarkdown(), c.markdown);
    }
    // Reading is case-sensitive and yields nothing for unknown text, leaving the fallback to the
    // caller.
    EXPECT_FALSE(OutputFormat::fromStoredValue(u"PDF").has_value());
    EXPECT_EQ(SubfolderMode::fromStoredValue(u"saveToRoot"), SubfolderMode(SubfolderMode::saveToRoot));
    EXPECT_EQ(FolderDetectionMethod::fromStoredValue(u"anyParseable"),
              FolderDetectionMethod(FolderDetectionMethod::anyParseable));
    EXPECT_FALSE(FolderDetectionMethod::fromStoredValue(u"Manual").has_value());
}

} // namespace
