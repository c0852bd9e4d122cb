#pragma once

namespace quillane {

// Whether picking a folder in the file chooser grants this program access to it. Only inside a
// sandbox whose file chooser hands out access to what the user picks; a program running
// unconfined has the access its user has, and no dialog changes that.
class FolderAccessGrant
{
public:
    static bool isPossible();
};

} // namespace quillane
