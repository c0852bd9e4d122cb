/*
 * Supplies the two lines of a toast, the message and the detail below it, translated on each call,
 * so they follow the translator installed at that moment.
 */
#include "app/requests/FolderNotAnswering.h"

namespace quillane {

QString FolderNotAnswering::message()
{
    return tr("Quillane is still waiting for a folder that isn't answering, so it can't do this now.",
              "Toast when a request is turned away while folders on a silent share hold Quillane's look-ups");
}

QString FolderNotAnswering::detail()
{
    return tr("A network share may have stopped responding. Try again once it answers.",
              "Second line of the toast when folders on a silent share hold Quillane's look-ups");
}

} // namespace quillane
