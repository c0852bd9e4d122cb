/*
 * Describes sampled audio and the buffers that carry it.
 */
#pragma once

#include <cstddef>
#include <vector>

namespace quillane {

// Interleaved 32-bit float samples, nominally from -1 to 1.
struct AudioFormat
{
    double sampleRate = 0;
    int channels = 0;

    bool isUsable() const { return sampleRate > 0 && channels > 0; }
    friend bool operator==(const AudioFormat &, const AudioFormat &) = default;
};

struct AudioBuffer
{
    AudioFormat format;
    std::vector<float> samples;

    // Frames hold one sample per channel: 960 samples in 2 channels make 480 frames, and a
    // trailing partial frame is not counted.
    int frameCount() const { return format.channels > 0 ? int(samples.size() / size_t(format.channels)) : 0; }
};

} // namespace quillane
