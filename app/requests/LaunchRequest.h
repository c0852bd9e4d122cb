#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillane {

// What a launch of the program was given on its command line: a "quillane" link (the desktop's
// scheme handler), items to start a note for ("Open With" on a folder), or nothing. Plain C++: the
// launcher hands it over before any Qt library is loaded, and the application serves its own.
struct LaunchRequest
{
    // `refused`: the first item can't be handed on as it is (see `LocalFileURI::isCarriable`), so
    // no note is started for it, nor for any item after it.
    enum class Kind { none, url, items, refused };
    // Why the first item was refused: its name isn't UTF-8 (and so names no folder Quillane can
    // find), or it holds a line break or another control character (which the instance takes for no
    // folder's name).
    enum class Refusal { notText, controlCharacter };

    // What a refused launch says, in the words the application uses for each refusal.
    static constexpr const char *kRefusedItemMessage =
        "Quillane couldn't find that folder, so it can't tell which matter the note is for. It may have been "
        "moved, renamed or disconnected — choose the folder again.";
    static constexpr const char *kControlCharacterMessage =
        "Quillane can't start a note for a folder whose name holds a line break or control character.";

    Kind kind = Kind::none;
    std::string url;
    std::vector<std::string> items;     // absolute local paths, in the order given
    Refusal refusal = Refusal::notText; // `refused` only

    // What a refused launch says (`refused` only).
    const char *refusalMessage() const
    {
        return refusal == Refusal::controlCharacter ? kControlCharacterMessage : kRefusedItemMessage;
    }

    // Qt's own options are already gone from `arguments` (the program's name comes first); the
    // arguments are the bytes the launch was given. Relative paths are taken against
    // `workingDirectory`, as the running instance has another one; file URIs of this computer (no
    // host, or "localhost") become paths and other URIs are dropped. A link wins over items.
    static LaunchRequest fromArguments(const std::vector<std::string> &arguments, std::string_view workingDirectory);
    // One argument naming a local item (a path, relative to `workingDirectory`, or a file URI) as an
    // absolute clean path; empty for anything else, such as a file URI naming another host or a path
    // that can't be carried.
    static std::string localPath(std::string_view argument, std::string_view workingDirectory);
    // Why an argument naming a local item (as `localPath` reads it) can't be handed on; nothing when
    // it can, or names no local item.
    static std::optional<Refusal> refusalOf(std::string_view argument, std::string_view workingDirectory);
    bool operator==(const LaunchRequest &) const = default;
};

} // namespace quillane
