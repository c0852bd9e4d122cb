#pragma once

#include <QUrl>

namespace quillane {

// Opening files with their default application and showing them in the file manager.
class Workspace
{
public:
    virtual ~Workspace() = default;
    // Opens the file with the application the desktop associates with it; false when none could.
    virtual bool open(const QUrl &file) = 0;
    // Shows the file selected in a file-manager window; without a file manager that can select,
    // opens the folder that holds it.
    virtual void reveal(const QUrl &file) = 0;

    static Workspace &system();
};

} // namespace quillane
