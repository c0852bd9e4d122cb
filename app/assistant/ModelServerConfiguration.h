#pragma once

#include <QString>

namespace quillane {

// The model servers the assistant is set to use, as the settings hold them.
struct ModelServerConfiguration
{
    QString serverURL;       // e.g. http://127.0.0.1:8080/v1
    QString model;           // empty: whatever the server serves first
    QString remoteServerURL; // empty: no remote server

    friend bool operator==(const ModelServerConfiguration &, const ModelServerConfiguration &) = default;
};

} // namespace quillane
