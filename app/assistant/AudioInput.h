#pragma once

#include "app/assistant/AudioBuffer.h"

#include <QString>

#include <functional>
#include <optional>

namespace quillane {

// The microphone. Buffers arrive on the main thread, in the input format, as the device fills them.
class AudioInput
{
public:
    virtual ~AudioInput() = default;
    // Not usable (rate or channels 0) when there is no input device.
    virtual AudioFormat inputFormat() = 0;
    // An error text when the device could not be started.
    virtual std::optional<QString> start(std::function<void(const AudioBuffer &)> onBuffer) = 0;
    virtual void stop() = 0;
};

} // namespace quillane
