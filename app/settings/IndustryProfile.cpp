/*
 * Builds the fixed table of profiles and derives from a profile the note types it offers, the ones
 * it hides and its hash. The small builders turn plain literals into label sets, parse examples
 * and finished profiles, and builtIns() assembles them once into a list that lives for the whole
 * run. The named accessors are fixed positions in that list, so its order is part of their
 * contract. Note types follow from the profile's pattern type rather than its id, and the hidden
 * set is the complement of that choice.
 */
#include "app/settings/IndustryProfile.h"

#include "Vellumcraft/DocumentSettingsProviding.h"

namespace quillane {

namespace {

using PT = ParsingPattern::PatternType;

// Only four labels differ between professions; the other six are filled in here, so a new field of
// PDFLabelMappings needs a value here and a place in qHash() below.
PDFLabelMappings labels(const char *reference, const char *primary, const char *secondary, const char *category)
{
    return PDFLabelMappings{
        .referenceNumberLabel = QString::fromUtf8(reference),
        .primaryNameLabel = QString::fromUtf8(primary),
        .secondaryNameLabel = QString::fromUtf8(secondary),
        .categoryLabel = QString::fromUtf8(category),
        .dateLabel = QStringLiteral("Date"),
        .authorLabel = QStringLiteral("Author"),
        .telephoneLabel = QStringLiteral("Telephone"),
        .durationLabel = QStringLiteral("Duration"),
        .attendeesLabel = defaultAttendeesLabel(),
        .callWithLabel = defaultCallWithLabel(),
    };
}

// A null pointer means the example has no such part, which differs from an empty string. Medical
// passes null for its category, and Simple passes null for all three parts.
std::optional<QString> part(const char *s)
{
    if (!s)
        return std::nullopt;
    return QString::fromUtf8(s);
}

// The number becomes the last group of the id, padded to twelve decimal digits: 1 gives
// 00000000-0000-0000-0000-000000000001. The active profile is stored by this id, so renumbering an
// entry would make a stored choice point to another profile or to none.
IndustryProfile make(int number, const char *name, PDFLabelMappings mappings, PT pattern, const char *description,
                     const char *exampleInput, const char *reference, const char *primary, const char *category)
{
    return IndustryProfile{
        QUuid(QStringLiteral("00000000-0000-0000-0000-%1").arg(number, 12, 10, QLatin1Char('0'))),
        QString::fromUtf8(name),
        true,
        std::move(mappings),
        ParsingPattern{pattern, QString::fromUtf8(description), QString::fromUtf8(exampleInput),
                       ParseExample{part(reference), part(primary), part(category)}},
    };
}

} // namespace

const QList<IndustryProfile> &IndustryProfile::builtIns()
{
    // Built on the first call, and C++ guarantees that concurrent first calls build it once.
    // References handed out by the accessors stay valid because the list is constant and is not
    // rebuilt.
    static const QList<IndustryProfile> profiles{
        make(1, "Legal", labels("Matter No.", "Client", "Matter", "Matter Type"), PT::legal,
             "Matter Number - Client Name - Matter Type", "013456 - SMITH John - Estate of", "013456", "SMITH John",
             "Estate of"),
        make(2, "Medical", labels("Patient ID", "Patient", "Patient", "Diagnosis"), PT::medical,
             "Patient ID - Patient Name", "PAT-2024-001 - DOE Jane", "PAT-2024-001", "DOE Jane", nullptr),
        make(3, "Real Estate", labels("Property ID", "Property", "Property", "Transaction"), PT::realEstate,
             "Property ID - Address - Transaction Type", "2024-0123 - 123 Main St - Purchase", "2024-0123",
             "123 Main St", "Purchase"),
        make(4, "Accounting", labels("Client No.", "Client", "Client", "Engagement Type"), PT::accounting,
             "Client Number - Client Name - Engagement Type", "C-2024-456 - Acme Corp - Tax Return", "C-2024-456",
             "Acme Corp", "Tax Return"),
        make(5, "Generic", labels("Reference", "Name", "Name", "Type"), PT::generic, "Reference - Name - Type",
             "REF-001 - Project Alpha - Planning", "REF-001", "Project Alpha", "Planning"),
        make(6, "Simple", labels("", "", "", ""), PT::simple, "No folder parsing - just quick notes", "Any folder name",
             nullptr, nullptr, nullptr),
    };
    return profiles;
}

const IndustryProfile &IndustryProfile::defaultProfile()
{
    return legal();
}
// Like the accessors after it, this relies on the entry's position in builtIns(). Inserting or
// reordering entries there means changing these indexes too.
const IndustryProfile &IndustryProfile::legal()
{
    return builtIns().at(0);
}
const IndustryProfile &IndustryProfile::medical()
{
    return builtIns().at(1);
}
const IndustryProfile &IndustryProfile::realEstate()
{
    return builtIns().at(2);
}
const IndustryProfile &IndustryProfile::accounting()
{
    return builtIns().at(3);
}
const IndustryProfile &IndustryProfile::generic()
{
    return builtIns().at(4);
}
const IndustryProfile &IndustryProfile::simple()
{
    return builtIns().at(5);
}

QList<NoteType> IndustryProfile::defaultNoteTypes() const
{
    // There is no default branch, so a compiler can warn when a new pattern type gets no list. A
    // value outside the enumeration falls through to the empty list.
    switch (PT::Value(parsingPattern.patternType)) {
    case PT::legal:
        return NoteType::legalDefaults();
    case PT::medical:
        return {NoteType::consultationNote(), NoteType::clinicalNote(), NoteType::phoneCall(), NoteType::meetingNote(),
                NoteType::fileNote()};
    case PT::realEstate:
        return {NoteType::fileNote(), NoteType::phoneCall(), NoteType::propertyInspection(), NoteType::clientMeeting(),
                NoteType::emailSummary()};
    case PT::accounting:
        return {NoteType::fileNote(), NoteType::phoneCall(), NoteType::clientMeeting(), NoteType::reviewNote(),
                NoteType::emailSummary()};
    case PT::generic:
        return {NoteType::fileNote(), NoteType::phoneCall(), NoteType::meetingNote(), NoteType::emailSummary()};
    case PT::simple:
        return {NoteType::fileNote(), NoteType::phoneCall(), NoteType::meetingNote()};
    }
    return {};
}

QSet<QUuid> IndustryProfile::hiddenBuiltInNoteTypeIDs() const
{
    // Starts from every built-in id and takes away the offered ones. With an empty default list
    // nothing is taken away, so all built-in types would be hidden.
    QSet<QUuid> hidden;
    for (const NoteType &t : NoteType::allBuiltIns())
        hidden.insert(t.id());
    for (const NoteType &t : defaultNoteTypes())
        hidden.remove(t.id());
    return hidden;
}

size_t qHash(const IndustryProfile &p, size_t seed)
{
    const PDFLabelMappings &m = p.labelMappings;
    const ParsingPattern &pp = p.parsingPattern;
    // Covers the fields that the defaulted operator== compares, so equal profiles hash alike. Each
    // optional goes in as its text plus a presence flag: a missing category hashes as empty and
    // false, an empty one as empty and true.
    return qHashMulti(seed, p.id, p.name, p.isBuiltIn, m.referenceNumberLabel, m.primaryNameLabel, m.secondaryNameLabel,
                      m.categoryLabel, m.dateLabel, m.authorLabel, m.telephoneLabel, m.durationLabel, m.attendeesLabel,
                      m.callWithLabel, int(ParsingPattern::PatternType::Value(pp.patternType)), pp.description,
                      pp.exampleInput, pp.exampleOutput.referenceNumber.value_or(QString()),
                      pp.exampleOutput.referenceNumber.has_value(), pp.exampleOutput.primaryName.value_or(QString()),
                      pp.exampleOutput.primaryName.has_value(), pp.exampleOutput.category.value_or(QString()),
                      pp.exampleOutput.category.has_value());
}

} // namespace quillane
