#pragma once

#include <QString>
#include <QStringList>

namespace quillane {

// User-visible texts are looked up in the string table keyed by their English wording, with a
// note for translators; a missing entry falls back to the wording itself.
QString translate(const char *english, const char *comment);

// Fills the placeholders of a looked-up text in order: "%d" and "%@" each take the next argument,
// "%%" is a literal percent sign. Translations may reorder with "%1$@", "%2$d" and so on.
QString formatLocalized(const QString &format, const QStringList &arguments);

} // namespace quillane
