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
    // and made valid UTF-8; nothing for any other URI, or one that isn't well formed.
    static std::optional<std::string> path(std::string_view uri);
    // Whether `text` starts with `prefix` (ASCII), letters compared without case as a scheme's are.
    static bool startsWithIgnoringCase(std::string_view text, std::string_view prefix);
};

} // namespace quillane
