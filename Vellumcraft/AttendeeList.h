#pragma once

#include <QString>
#include <QStringList>

namespace quillane {

// The people present as one text, the way the note panel's field holds them: names separated by
// commas, semicolons or line breaks. The assistant's names go through the same rule, so that a
// name it suggests stays one attendee in the field.
namespace AttendeeList {

// The names of the text in order, each trimmed of spaces and tabs, the empty ones dropped.
QStringList split(const QString &text);

// The name as one entry of such a text: each separator in it, with the blanks around it, becomes
// one blank ("SMITH, John" gives "SMITH John"), and nothing at its end joins the comma that
// follows it in a list. Names made this way and joined with ", " split back into themselves.
QString asOneName(const QString &name);

} // namespace AttendeeList
} // namespace quillane
