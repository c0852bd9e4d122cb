#pragma once

#include <QString>

#include <optional>

namespace quillane {

// Where the key for the remote model server is kept. The calls may block on the desktop's secret
// service (an unlock prompt, a slow bus), so they are made off the main thread.
class RemoteKeyStore
{
public:
    virtual ~RemoteKeyStore() = default;
    virtual std::optional<QString> readKey() = 0;
    virtual bool writeKey(const QString &key) = 0;
    virtual bool clearKey() = 0;
};

} // namespace quillane
