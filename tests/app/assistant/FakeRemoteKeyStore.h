#pragma once

#include "app/assistant/RemoteKeyStore.h"

#include <mutex>

namespace quillane {

// A key store in memory; safe from any thread, as the real one is.
class FakeRemoteKeyStore final : public RemoteKeyStore
{
public:
    explicit FakeRemoteKeyStore(std::optional<QString> key = std::nullopt) : m_key(std::move(key)) {}

    std::optional<QString> readKey() override
    {
        std::lock_guard lock(m_mutex);
        return m_key;
    }
    bool writeKey(const QString &key) override
    {
        std::lock_guard lock(m_mutex);
        m_key = key;
        return true;
    }
    bool clearKey() override
    {
        std::lock_guard lock(m_mutex);
        m_key.reset();
        return true;
    }

private:
    std::mutex m_mutex;
    std::optional<QString> m_key;
};

} // namespace quillane
