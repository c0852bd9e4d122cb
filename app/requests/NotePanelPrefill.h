#pragma once

#include "Vellumcraft/TextUtils.h"

#include <QString>
#include <QUuid>

#include <optional>

namespace quillane {

// What a new note panel starts with, given by whoever opens it (the funnel, the intents).
// Ignored when a saved note is being amended.
struct NotePanelPrefill
{
    // Built by name, so a prefill names only what it fills.
    std::optional<QUuid> noteTypeID{};
    std::optional<QString> noteDescription{};
    std::optional<QString> bodyText{};
    std::optional<QString> durationText{}; // as the user would type it

    // An absent text and an empty one are different prefills.
    friend bool operator==(const NotePanelPrefill &, const NotePanelPrefill &) = default;

    // No type, and every text absent or blank.
    bool isEmpty() const
    {
        auto blank = [](const std::optional<QString> &s) { return !s || text::isBlank(*s); };
        return !noteTypeID && blank(noteDescription) && blank(bodyText) && blank(durationText);
    }
};

} // namespace quillane
