#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/JsonCoding.h"
#include "app/settings/FilingChoices.h"

#include <QDateTime>
#include <QJsonObject>
#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

// The unsaved content of one note panel. Its key is (contextSavePath, editingNoteID): paths are
// compared as plain text, with no standardisation. Built by name (`NoteDraft{.bodyText = …}`), so
// that two fields of one type can't change places unseen; a field left out keeps its default.
struct NoteDraft
{
    QString contextSavePath{};            // the save folder's path as the panel formed it
    std::optional<QUuid> editingNoteID{}; // the recent note being amended; absent for a new note
    QUuid noteTypeID{};
    QString noteDescription{};
    QString telephoneNumber{};
    QString durationText{};
    QString bodyText{};
    QDateTime customDate{};
    QDateTime updatedAt{};
    std::optional<QString> attendeesText{};
    std::optional<QString> counterparty{};
    std::optional<CallDirection> callDirection{};
    // The panel's format switch; absent in drafts written before it was kept, which then open in
    // the default format.
    std::optional<OutputFormat> outputFormat{};
    // The matter folder the panel was opened for. The save folder alone can't say it: a matter
    // folder whose name reads as no matter is its own matter only because it was chosen. Absent in
    // drafts written before it was kept.
    std::optional<QString> contextMatterPath{};
    // Kept for a matter folder that could not be looked into (what was typed for a panel that never
    // came): keyed on the matter folder, it belongs in whatever save folder the matter's next panel
    // finds, which takes it over.
    bool saveFolderUnknown = false;

    bool operator==(const NoteDraft &) const = default;

    // Nothing typed: the body trimmed of white space and line breaks, the single-line fields
    // trimmed of blanks and tabs, are all empty. Type, dates, call direction and format don't count.
    bool isEmpty() const;
    // The first non-blank body line, else the description, at most 60 characters ("…" ending).
    QString title() const;

    // The folder the draft's matter is resolved from: the matter folder it was written for; for a
    // draft that doesn't name one, the save folder's parent when the save folder is one of the
    // matter subfolders `subfolderNames` (compared as the resolver compares them), else the save
    // folder itself.
    QString matterFolderPath(const QStringList &subfolderNames) const;

    bool hasKey(const QString &savePath, const std::optional<QUuid> &noteID) const;
    // Its key and every value as the other's, as they are written down: what a save of the one wrote,
    // the other holds too. When each was written (updatedAt) takes no part.
    bool holdsTheSameAs(const NoteDraft &other) const;

    QJsonObject toJson() const;
    static json::Decoded<NoteDraft> fromJson(const QJsonValue &value);
};

} // namespace quillane
