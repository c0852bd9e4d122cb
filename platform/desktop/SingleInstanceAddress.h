#pragma once

namespace quillane {

// Where the one running application answers on the session bus (SingleInstanceService), in plain
// C++ for the client that a later launch runs before any Qt library is loaded.
struct SingleInstanceAddress
{
    static constexpr const char *kServiceName = "com.quillane.Quillane";
    static constexpr const char *kObjectPath = "/com/quillane/Quillane";
    static constexpr const char *kInterface = "com.quillane.Quillane";
};

} // namespace quillane
