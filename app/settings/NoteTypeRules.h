#pragma once

#include "app/settings/IndustryProfile.h"

#include "Vellumcraft/NoteType.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

// The rules of the note-type lists the settings keep: which built-ins a profile shows and in
// what order, which names are free, how a drag moves custom types, and how a saved note finds
// its type again.
class NoteTypeRules
{
public:
    NoteTypeRules() = delete;

    // The profile's default types in its order, then every other built-in in id order.
    static QList<NoteType> orderedBuiltIns(const IndustryProfile &profile);
    // orderedBuiltIns() without the hidden ones.
    static QList<NoteType> visibleBuiltIns(const IndustryProfile &profile, const QSet<QUuid> &hidden);
    // Whether a built-in or custom type already has the name (ignoring case).
    static bool nameTaken(const QString &name, const QList<NoteType> &customTypes);
    // A list view's drag-and-drop move: `destination` counts positions before the move.
    static QList<NoteType> moved(const QList<NoteType> &types, const QSet<int> &sourcePositions, int destination);
    // By id among the candidates, else by exact name.
    static std::optional<NoteType> find(const QList<NoteType> &candidates, const std::optional<QUuid> &id,
                                        const QString &name);
    // Note types compare by id alone; a rename must still count as a change for observers.
    static bool sameValue(const NoteType &a, const NoteType &b);
    static bool sameValue(const QList<NoteType> &a, const QList<NoteType> &b);
};

} // namespace quillane
