#pragma once

#include <QString>

namespace quillane {

// The program the desktop starts Quillane with (links, the file manager, login): the launcher
// `quillane`, installed next to the application, which hands a launch over to a running instance
// without loading the application. Without a launcher there (a test, a program run on its own), the
// running program itself.
class LauncherPath
{
public:
    static QString current();
};

} // namespace quillane
