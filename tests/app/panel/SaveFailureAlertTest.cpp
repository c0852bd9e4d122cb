/*
 * Checks which save errors are put to the user as an alert with choices, and what that alert says.
 * A table pairs each error with two flags and the buttons expected, and one loop runs every row
 * through SaveFailureAlert::forError. The texts are compared with the error's own description and
 * recovery suggestion, so the table holds no wording; a second test pins the button titles.
 */
#include "app/panel/SaveFailureAlert.h"

#include <gtest/gtest.h>

#include <cerrno>

using namespace quillane;
using Button = SaveFailureAlert::Button;

namespace {

TEST(SaveFailureAlert, offersAccessOnlyWhereItCanBeGranted)
{
    struct Case
    {
        const char *name;
        SaveError error;
        bool mayOffer;
        bool canGrant;
        // Nullopt expects no alert at all, not an alert without buttons. Order counts, since QList
        // compares element by element.
        std::optional<QList<Button>> buttons;
    } cases[] = {
        {"refused, first try", SaveError::permissionDenied(), true, true,
         QList<Button>{Button::allowAccess, Button::saveElsewhere, Button::cancel}},
        {"refused, retry after a grant", SaveError::permissionDenied(), false, true,
         QList<Button>{Button::saveElsewhere, Button::cancel}},
        {"refused, unconfined", SaveError::permissionDenied(), true, false,
         QList<Button>{Button::saveElsewhere, Button::cancel}},
        {"missing", SaveError::folderMissing(), true, true, QList<Button>{Button::saveElsewhere, Button::cancel}},
        {"read-only", SaveError::readOnlyFolder(), true, true, QList<Button>{Button::saveElsewhere, Button::cancel}},
        {"pdf", SaveError::pdfGenerationFailed(), true, true, std::nullopt},
        {"write", SaveError::fileWriteFailed(FileError::posix(EIO)), true, true, std::nullopt},
        {"no context", SaveError::invalidContext(), true, true, std::nullopt},
        {"unreadable", SaveError::folderUnreadable(), true, true, std::nullopt},
        {"note changed on disk", SaveError::noteChanged(), true, true,
         QList<Button>{Button::saveAsNewNote, Button::replaceNote, Button::cancel}},
    };
    for (const Case &c : cases) {
        const auto alert = SaveFailureAlert::forError(c.error, c.mayOffer, c.canGrant);
        // This must stop the test on a mismatch: once both sides agree, an alert that exists
        // guarantees that the expected list dereferenced below exists too.
        ASSERT_EQ(alert.has_value(), c.buttons.has_value()) << c.name;
        if (!alert)
            continue;
        EXPECT_EQ(alert->buttons, *c.buttons) << c.name;
        EXPECT_EQ(alert->message, c.error.errorDescription()) << c.name;
        EXPECT_EQ(alert->informativeText, c.error.recoverySuggestion()) << c.name;
    }
}

TEST(SaveFailureAlert, buttonTitles)
{
    EXPECT_EQ(SaveFailureAlert::title(Button::allowAccess), QStringLiteral("Allow Access\u2026"));
    EXPECT_EQ(SaveFailureAlert::title(Button::saveElsewhere), QStringLiteral("Save to Another Folder\u2026"));
    EXPECT_EQ(SaveFailureAlert::title(Button::saveAsNewNote), QStringLiteral("Save as New Note"));
    EXPECT_EQ(SaveFailureAlert::title(Button::replaceNote), QStringLiteral("Replace Changed Note"));
    EXPECT_EQ(SaveFailureAlert::title(Button::cancel), QStringLiteral("Cancel"));
}

} // namespace
