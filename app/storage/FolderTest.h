#pragma once

#include "Vellumcraft/MatterContext.h"
#include "app/settings/IndustryProfile.h"
#include "app/settings/MatterContextResolver.h"

#include <QCoreApplication>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Tells the user, before any note is saved, what the active industry profile reads from a folder:
// whether it counts as a matter folder, which details its name yields and where notes for it
// would go, and in plain words why a name is not read. No state; writes nothing.
class FolderTest
{
    Q_DECLARE_TR_FUNCTIONS(FolderTest)

public:
    FolderTest() = delete;

    struct Field
    {
        QString label;
        QString value;
        bool operator==(const Field &) const = default;
    };

    struct Result
    {
        bool isParsed = false;
        QString headline;
        std::optional<QString> detail;
        QList<Field> fields;
        bool operator==(const Result &) const = default;
    };

    // The labels of the matter number, client name and matter type (the active profile's
    // reference-number, primary-name and category labels).
    struct Labels
    {
        QString reference;
        QString name;
        QString category;
    };

    // The test of a bare folder name.
    static Result testName(const QString &name, const MatterContextResolver::Configuration &configuration,
                           const IndustryProfile &profile, const Labels &labels);

    // The test of a folder the user chose, given the context the resolver made of it.
    // `saveLocationText` is where notes of `context` are saved as the note panel shows it
    // (the context's saveLocationText()).
    static Result testFolder(const MatterContext &context, const QUrl &chosenFolder,
                             const MatterContextResolver::Configuration &configuration, const IndustryProfile &profile,
                             const Labels &labels, const QString &saveLocationText);

    // A row for each detail present and not empty, in the order number, name, type.
    static QList<Field> makeFields(const Labels &labels, const std::optional<QString> &matterNumber,
                                   const std::optional<QString> &clientName, const std::optional<QString> &matterType);

    // "matter", "patient", "property", "client", "project" or "folder".
    static QString folderTerm(ParsingPattern::PatternType patternType);
};

} // namespace quillane
