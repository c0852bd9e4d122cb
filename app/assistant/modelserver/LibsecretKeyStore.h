#pragma once

#include "app/assistant/RemoteKeyStore.h"

namespace quillane {

// The remote model server's key in the desktop's secret service (the login keyring), never in the
// settings file. Safe to call from any thread.
class LibsecretKeyStore final : public RemoteKeyStore
{
public:
    std::optional<QString> readKey() override;
    bool writeKey(const QString &key) override;
    bool clearKey() override;
};

} // namespace quillane
