#pragma once

#include <QString>

namespace quillane {

// The folders of ours that hold what only the user may read (drafts, the journal key): real folders
// of this user's that no one else can read or replace.
class PrivateFolder
{
public:
    PrivateFolder() = delete;

    // $XDG_DATA_HOME, else ~/.local/share; empty when neither names an absolute path.
    static QString dataHome();
    // Makes `folder` when missing, mode 0700, and says whether it is now a real folder (never a link)
    // owned by this user. Anything else already under its name is left untouched, and so is a
    // relative name, which would land in whatever folder the program was started from.
    static bool make(const QString &folder);
};

} // namespace quillane
