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
    // control characters (a NUL would end it early on the bus).
    static bool isCarriable(std::string_view path);
    // Whether `text` starts with `prefix` (ASCII), letters compared without case as a scheme's are.
    static bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
};

} // namespace quillane
