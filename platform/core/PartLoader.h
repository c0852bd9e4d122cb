#pragma once

#include "platform/core/Result.h"

#include <QFunctionPointer>
#include <QString>
#include <QStringList>

#include <bit>
#include <optional>
#include <type_traits>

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

    // The function `symbol` of the part, as the type both sides name for it, or why it couldn't be
    // loaded. A loaded part stays loaded. The part checks its side against the same type (a
    // static_assert beside the function), so a change on either side does not compile.
    template <typename MakeFunction>
    requires std::is_pointer_v<MakeFunction> && std::is_function_v<std::remove_pointer_t<MakeFunction>>
    static Result<MakeFunction, QString> entry(const QString &name, const char *symbol,
                                               const QStringList &folders = defaultFolders())
    {
        Result<QFunctionPointer, QString> found = address(name, symbol, folders);
        if (!found.ok())
            return found.error();
        return std::bit_cast<MakeFunction>(found.value());
    }

    // Once the event loop has caught up, loads these parts on a worker thread, so that their first
    // use doesn't wait for them. What can't be loaded is left for that use to report. A use that
    // comes while a part is still loading waits for it to finish.
    static void preloadInBackground(const QStringList &names, const QStringList &folders = defaultFolders());

private:
    // The untyped address of `symbol`: only `entry` gives it a type.
    static Result<QFunctionPointer, QString> address(const QString &name, const char *symbol,
                                                     const QStringList &folders);
};

} // namespace quillane
