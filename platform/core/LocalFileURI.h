#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace quillane {

// A "file" URI read as strictly as Qt reads one, in plain C++ for the programs that hand a launch on
// before Qt is loaded, and for the instance that takes it, so both read an item alike.
class LocalFileURI
{
public:
    // The path `uri` names when it names this computer (no host, or "localhost"), percent-decoded
    // byte for byte (it may hold any byte: see `isCarriable`); nothing for any other URI, or one that
    // isn't well formed.
    static std::optional<std::string> path(std::string_view uri);
    // Whether a path can be handed on as text and still name the same item: valid UTF-8 (the bus and
    // Qt take nothing else, and would make other bytes U+FFFD, naming another item) and free of
    // control characters (a NUL would end it early on the bus; the instance takes no folder path
    // with one).
    static bool isCarriable(std::string_view path);
    // Whether `path` holds a control character, as Unicode counts them: U+0000-U+001F, U+007F, and
    // U+0080-U+009F in UTF-8 (its NEL, U+0085, is a line break).
    static bool holdsControlCharacter(std::string_view path);
    // Whether `text` starts with `prefix` (ASCII), letters compared without case as a scheme's are.
    static bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
};

} // namespace quillane
