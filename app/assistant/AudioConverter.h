#pragma once

#include "app/assistant/AudioBuffer.h"

#include <optional>

namespace quillane {

// Turns captured buffers into the recogniser's format: channels mixed down to mono, then resampled
// by linear interpolation. One converter per dictation; it carries its position from one buffer to
// the next so that consecutive buffers join without a click. Samples that are not finite count as
// silence and every sample is held within -1 to 1, whatever the device delivers.
class AudioConverter
{
public:
    AudioConverter(const AudioFormat &input, const AudioFormat &target);

    // None when the buffer is not in the input format, or when it yields no frame.
    std::optional<AudioBuffer> convert(const AudioBuffer &buffer);

private:
    AudioFormat m_input;
    AudioFormat m_target;
    double m_step;         // input frames per output frame
    double m_position = 0; // of the next output frame, in input frames from the buffer's start
    float m_previous = 0;  // the last mono sample of the previous buffer
    bool m_hasPrevious = false;
};

} // namespace quillane
