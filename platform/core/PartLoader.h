#pragma once

#include "platform/core/Result.h"

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// A part of the application loaded when it is first used: libquillane-<name>.so from the folder
// the application's own code was installed to. What can't be loaded is a value, so the feature it
// serves reads as unavailable instead of ending the program.
class PartLoader
{
public:
    // Where the parts are looked for: the program's own folder, then the folder they are installed
    // to relative to it. Never the current folder or the environment: a part runs as the user.
    static QStringList defaultFolders();
    // Where the parts are looked for instead, for a program that is not installed beside them (a
    // test of the real wiring); nothing goes back to the default.
    static void setDefaultFolders(std::optional<QStringList> folders);

    // The address of `entry` in the part, or why it couldn't be loaded. A loaded part stays loaded.
    static Result<QFunctionPointer, QString> entry(const QString &name, const char *entry,
                                                   const QStringList &folders = defaultFolders());

    // Once the event loop has caught up, loads these parts on a worker thread, so that their first
    // use doesn't wait for them. What can't be loaded is left for that use to report. A use that
    // comes while a part is still loading waits for it to finish.
    static void preloadInBackground(const QStringList &names, const QStringList &folders = defaultFolders());
};

} // namespace quillane
