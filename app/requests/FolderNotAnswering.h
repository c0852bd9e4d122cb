#pragma once

#include <QCoreApplication>
#include <QString>

namespace quillane {

// What the user is told when a request is turned away because the threads that look into folders
// are all held by folders that stopped answering (a share whose server went silent): the folder
// asked for may well be there, so nothing may say it is gone.
class FolderNotAnswering
{
    Q_DECLARE_TR_FUNCTIONS(FolderNotAnswering)

public:
    FolderNotAnswering() = delete;

    static QString message();
    static QString detail();
};

} // namespace quillane
