#pragma once

#include "app/settings/PDFLabelMappings.h"
#include "app/settings/ParsingPattern.h"

#include "Vellumcraft/NoteType.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

namespace quillane {

// Fits the application to one profession: the labels printed in a note, the folder-name
// pattern, and the filing defaults and note types that come with choosing it. The six profiles
// are built in and constant; only the active one's id is stored.
struct IndustryProfile
{
    QUuid id;
    QString name;
    bool isBuiltIn = true;
    PDFLabelMappings labelMappings;
    ParsingPattern parsingPattern;

    bool operator==(const IndustryProfile &) const = default;

    // Legal, Medical, Real Estate, Accounting, Generic, Simple.
    static const QList<IndustryProfile> &builtIns();
    // Legal.
    static const IndustryProfile &defaultProfile();
    static const IndustryProfile &legal();
    static const IndustryProfile &medical();
    static const IndustryProfile &realEstate();
    static const IndustryProfile &accounting();
    static const IndustryProfile &generic();
    static const IndustryProfile &simple();

    // The built-in note types this profile offers first, in its order (a new list each call).
    QList<NoteType> defaultNoteTypes() const;
    // Every built-in type's id except those of defaultNoteTypes().
    QSet<QUuid> hiddenBuiltInNoteTypeIDs() const;
};

size_t qHash(const IndustryProfile &profile, size_t seed = 0);

} // namespace quillane
