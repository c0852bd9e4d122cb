/*
 * Works out note-type lists as fresh copies, leaving the caller's lists as they were.
 * visibleBuiltIns() filters what orderedBuiltIns() builds, so hiding a type never changes the
 * order of the rest. Names are matched in two ways: nameTaken() folds case, while find() needs the
 * exact spelling.
 */
#include "app/settings/NoteTypeRules.h"

#include "Vellumcraft/TextUtils.h"

#include <algorithm>

namespace quillane {

QList<NoteType> NoteTypeRules::orderedBuiltIns(const IndustryProfile &profile)
{
    QList<NoteType> ordered = profile.defaultNoteTypes();
    QSet<QUuid> listed;
    for (const NoteType &t : ordered)
        listed.insert(t.id());
    // With defaults C, A and built-ins A, B, C, only B is not listed yet, so the result is C, A,
    // B.
    for (const NoteType &t : NoteType::allBuiltIns()) {
        if (!listed.contains(t.id()))
            ordered.append(t);
    }
    return ordered;
}

QList<NoteType> NoteTypeRules::visibleBuiltIns(const IndustryProfile &profile, const QSet<QUuid> &hidden)
{
    QList<NoteType> visible = orderedBuiltIns(profile);
    visible.removeIf([&](const NoteType &t) { return hidden.contains(t.id()); });
    return visible;
}

bool NoteTypeRules::nameTaken(const QString &name, const QList<NoteType> &customTypes)
{
    const QString folded = text::caseFolded(name);
    const QList<NoteType> *lists[] = {&NoteType::allBuiltIns(), &customTypes};
    for (const QList<NoteType> *list : lists) {
        for (const NoteType &t : *list) {
            if (text::caseFolded(t.name()) == folded)
                return true;
        }
    }
    return false;
}

QList<NoteType> NoteTypeRules::moved(const QList<NoteType> &types, const QSet<int> &sourcePositions, int destination)
{
    QList<NoteType> moving;
    QList<NoteType> rest;
    int before = 0; // moved entries that stood before the destination
    for (int i = 0; i < types.size(); ++i) {
        if (sourcePositions.contains(i)) {
            moving.append(types.at(i));
            if (i < destination)
                ++before;
        } else {
            rest.append(types.at(i));
        }
    }
    // Taking out entries that stood before the destination shifts it down by their number. Moving
    // positions 0 and 2 of A B C D to 3 leaves B D with `before` 2, so A and C go in at 1: B A C
    // D. The clamp puts a destination outside the list at its nearest end.
    const qsizetype at = std::clamp<qsizetype>(destination - before, 0, rest.size());
    for (qsizetype i = 0; i < moving.size(); ++i)
        rest.insert(at + i, moving.at(i));
    return rest;
}

std::optional<NoteType> NoteTypeRules::find(const QList<NoteType> &candidates, const std::optional<QUuid> &id,
                                            const QString &name)
{
    // An id that matches no candidate still falls through to the name, and the first match in list
    // order wins.
    if (id) {
        for (const NoteType &t : candidates) {
            if (t.id() == *id)
                return t;
        }
    }
    for (const NoteType &t : candidates) {
        if (t.name() == name)
            return t;
    }
    return std::nullopt;
}

bool NoteTypeRules::sameValue(const NoteType &a, const NoteType &b)
{
    return a.id() == b.id() && a.name() == b.name() && a.isBuiltIn() == b.isBuiltIn();
}

bool NoteTypeRules::sameValue(const QList<NoteType> &a, const QList<NoteType> &b)
{
    // Given both ends, std::equal also returns false for lists of different lengths; a changed
    // order counts as a difference too.
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](const NoteType &x, const NoteType &y) { return sameValue(x, y); });
}

} // namespace quillane
