#pragma once

#include "app/assistant/AudioInput.h"

#include <memory>

namespace quillane {

// A microphone the test feeds by hand. Its state is shared, so the test keeps a handle after the
// controller has taken the input itself.
class FakeAudioInput final : public AudioInput
{
public:
    struct Shared
    {
        AudioFormat format{16000, 1};
        std::optional<QString> startError;
        std::function<void(const AudioBuffer &)> onBuffer;
        bool running = false;
        int starts = 0;

        void push(const AudioBuffer &buffer)
        {
            if (running && onBuffer)
                onBuffer(buffer);
        }
    };

    explicit FakeAudioInput(std::shared_ptr<Shared> shared) : m_shared(std::move(shared)) {}

    AudioFormat inputFormat() override { return m_shared->format; }
    std::optional<QString> start(std::function<void(const AudioBuffer &)> onBuffer) override
    {
        ++m_shared->starts;
        if (m_shared->startError)
            return m_shared->startError;
        m_shared->onBuffer = std::move(onBuffer);
        m_shared->running = true;
        return std::nullopt;
    }
    void stop() override
    {
        m_shared->running = false;
        m_shared->onBuffer = nullptr;
    }

private:
    std::shared_ptr<Shared> m_shared;
};

} // namespace quillane
