/*
 * Pins the stored names, order and JSON form of the enum-like value classes, because files on disk
 * hold those names. Two templates carry the shared checks: expectWellFormedTable walks a class's
 * table of rows, and expectStrictStringForm compares its names with a literal list and feeds it
 * bad JSON. The tests then instantiate them per class and add the rules that belong to one class,
 * such as a default or a list form. The last test reads labels through a settings snapshot built
 * in Fixtures.h.
 */
#include "Vellumcraft/AIComputePolicy.h"
#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/DocumentSettingsSnapshot.h"
#include "Vellumcraft/NewFileType.h"
#include "Vellumcraft/TemplateExpander.h"

#include "Fixtures.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {
// Collects the names in allCases() order, so comparing the result with a literal list checks the
// order as well as the spelling.
template <typename E>
QStringList storedValues()
{
    QStringList out;
    for (E e : E::allCases())
        out << e.storedValue();
    return out;
}

// Every case survives JSON, and only the fixed strings read back.
template <typename E>
void expectStrictStringForm(const QStringList &expected)
{
    // The expected list must not be empty, since its first entry is also used to build a bad value
    // below.
    EXPECT_EQ(storedValues<E>(), expected);
    for (E e : E::allCases())
        EXPECT_EQ(E::fromJson(e.toJson()).value(), e);
    // Three kinds of rejection: an unknown name, a number, and a known name in the wrong case. For
    // CallDirection the last one is "INCOMING", which must fail although "incoming" reads.
    for (const QJsonValue &bad :
         {QJsonValue(QStringLiteral("other")), QJsonValue(0), QJsonValue(expected.first().toUpper())})
        EXPECT_FALSE(E::fromJson(bad).ok());
}

// A table row per value, in value order, each stored name different: a missing or repeated row
// would make one case unreadable from disk.
template <typename E>
void expectWellFormedTable()
{
    QSet<QString> names;
    int index = 0;
    // Names are gathered in a set as the rows go by, so a repeated stored name is caught at its
    // second row.
    for (const auto &row : E::cases) {
        // The row's position must equal its numeric value, counting from 0. With values 0, 1, 2 a
        // missing middle row puts 2 at position 1 and fails there.
        EXPECT_EQ(int(row.value), index++) << row.stored;
        EXPECT_FALSE(names.contains(QLatin1String(row.stored))) << row.stored;
        names.insert(QLatin1String(row.stored));
        EXPECT_EQ(E::fromStoredValue(E(row.value).storedValue()), E(row.value));
        EXPECT_EQ(qHash(E(row.value)), qHash(E(row.value)));
    }
    // After the loop index holds the number of rows, so allCases() must list exactly as many
    // values as the table.
    EXPECT_EQ(E::allCases().size(), index);
}
} // namespace

TEST(Enums, everyTableHasOneRowPerValue)
{
    expectWellFormedTable<CallDirection>();
    expectWellFormedTable<NewFileType>();
    expectWellFormedTable<AIComputePolicy>();
    expectWellFormedTable<PDFField>();
    expectWellFormedTable<TemplateExpander::Token>();
    expectWellFormedTable<LayoutConstants::PageSize>();
    expectWellFormedTable<LayoutConstants::PageMargins>();
    expectWellFormedTable<LayoutConstants::DateFormatStyle>();
    expectWellFormedTable<LayoutConstants::TimeFormat>();
    // The repeated markdownFile must collapse into one entry, which needs equality and qHash to
    // agree: three items go in and two remain.
    const QSet<NewFileType> kinds{NewFileType::markdownFile, NewFileType::markdownFile, NewFileType::textFile};
    EXPECT_EQ(kinds.size(), 2);
}

TEST(Enums, fixedStringsInOrder)
{
    expectStrictStringForm<CallDirection>({QStringLiteral("incoming"), QStringLiteral("outgoing")});
    expectStrictStringForm<NewFileType>({QStringLiteral("txt"), QStringLiteral("md"), QStringLiteral("rtf")});
    expectStrictStringForm<AIComputePolicy>(
        {QStringLiteral("onDeviceOnly"), QStringLiteral("preferOnDevice"), QStringLiteral("preferPrivateCloud")});
}

TEST(Enums, aiComputePolicyFallsBackToPreferOnDevice)
{
    EXPECT_EQ(AIComputePolicy::fromStoredValueOrDefault(u"preferPrivateCloud"), AIComputePolicy::preferPrivateCloud);
    // Text that matches no stored name yields the default instead of an error, unlike the strict
    // fromJson tested above.
    EXPECT_EQ(AIComputePolicy::fromStoredValueOrDefault(u"cloud"), AIComputePolicy::preferOnDevice);
    EXPECT_EQ(AIComputePolicy::fromStoredValueOrDefault(u""), AIComputePolicy::preferOnDevice);
}

TEST(Enums, newFileTypeListsAreWrittenInOrderAndReadAsAWhole)
{
    // The values are given as rtf, txt but written as txt, rtf: writing follows the order of the
    // cases, not that of the argument.
    const QJsonArray written = NewFileType::listToJson({NewFileType::richTextFile, NewFileType::textFile});
    EXPECT_EQ(written, (QJsonArray{QStringLiteral("txt"), QStringLiteral("rtf")}));
    // Reading keeps the order of the array, so md stays ahead of txt here.
    EXPECT_EQ(NewFileType::listFromJson(QJsonArray{QStringLiteral("md"), QStringLiteral("txt")}).value(),
              (QList<NewFileType>{NewFileType::markdownFile, NewFileType::textFile}));
    // One unknown entry fails the whole list; the valid "md" before it is not returned on its own.
    EXPECT_FALSE(NewFileType::listFromJson(QJsonArray{QStringLiteral("md"), QStringLiteral("docx")}).ok());
}

TEST(Enums, callDirectionTexts)
{
    // The enumerator is wrapped in its class because a bare enumerator has no member functions to
    // call.
    EXPECT_EQ(CallDirection(CallDirection::incoming).displayText(), QStringLiteral("Incoming call"));
    EXPECT_EQ(CallDirection(CallDirection::outgoing).displayText(), QStringLiteral("Outgoing call"));
    EXPECT_EQ(CallDirection(CallDirection::incoming).midSentenceText(), QStringLiteral("incoming call"));
    EXPECT_EQ(CallDirection(CallDirection::outgoing).midSentenceText(), QStringLiteral("outgoing call"));
}

TEST(DocumentSettings, labelsAreEmptyNeverAbsent)
{
    EXPECT_EQ(PDFField::allCases().size(), 8);
    EXPECT_EQ(PDFField::allCases().first(), PDFField::referenceNumber);
    EXPECT_EQ(PDFField::allCases().last(), PDFField::duration);

    // Starts from the full set of labels, then takes one out and sets another to a null string.
    // Both must read as empty text, so a caller needs no separate test for a missing label.
    auto labels = fixtures::legalLabels();
    labels.remove(PDFField::telephone);
    labels.insert(PDFField::category, QString());
    const auto settings = fixtures::snapshot(labels);
    const DocumentSettingsProviding &role = *settings;
    EXPECT_EQ(role.label(PDFField::telephone), QString());
    EXPECT_EQ(role.label(PDFField::category), QString());
    EXPECT_EQ(role.label(PDFField::primaryName), QStringLiteral("Client"));
    EXPECT_EQ(role.attendeesLabel(), QStringLiteral("Attendees"));
    EXPECT_EQ(role.callWithLabel(), QStringLiteral("Call with"));
}
