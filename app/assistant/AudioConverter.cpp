/*
 * Resamples audio by moving a fractional read position through the mono mix of each buffer. The
 * rest of that position and the last mono sample carry over to the next call, so buffers must come
 * in capture order and one converter serves one stream. The mono result is copied to each target
 * channel at the end.
 */
#include "app/assistant/AudioConverter.h"

#include <algorithm>
#include <cmath>

namespace quillane {

namespace {

float sane(float s)
{
    if (!std::isfinite(s))
        return 0.0f;
    return std::clamp(s, -1.0f, 1.0f);
}

} // namespace

AudioConverter::AudioConverter(const AudioFormat &input, const AudioFormat &target)
    : m_input(input), m_target(target), m_step(target.sampleRate > 0 ? input.sampleRate / target.sampleRate : 1.0)
{
}

std::optional<AudioBuffer> AudioConverter::convert(const AudioBuffer &buffer)
{
    // A buffer refused here leaves the carried position and sample as they were.
    if (!(buffer.format == m_input) || !m_input.isUsable() || !m_target.isUsable())
        return std::nullopt;
    const int frames = buffer.frameCount();
    if (frames == 0)
        return std::nullopt;

    // Mono, with the previous buffer's last sample in front so interpolation can reach back to it.
    std::vector<float> mono(size_t(frames) + 1);
    mono[0] = m_hasPrevious ? m_previous : 0.0f;
    const int channels = m_input.channels;
    for (int f = 0; f < frames; ++f) {
        float sum = 0;
        for (int c = 0; c < channels; ++c)
            sum += sane(buffer.samples[size_t(f) * size_t(channels) + size_t(c)]);
        mono[size_t(f) + 1] = sane(sum / float(channels));
    }

    AudioBuffer out;
    out.format = AudioFormat{m_target.sampleRate, 1};
    out.samples.reserve(size_t(std::ceil(frames / m_step)) + 32);
    // m_position counts from the previous buffer's last sample (index 0 of `mono`).
    double position = m_hasPrevious ? m_position : 1.0;
    // From 48000 to 16000 Hz the step is 3: a first buffer of 480 frames is read at 1, 4, up to
    // 478, giving 160 frames. The position ends at 481, so 1 is carried over, which is the first
    // sample of the next buffer.
    while (position <= double(frames)) {
        const auto i = size_t(position);
        const double t = position - double(i);
        const float a = mono[i];
        // Index i has no successor only when the position equals frames exactly; t is then 0.
        const float b = i + 1 < mono.size() ? mono[i + 1] : a;
        out.samples.push_back(sane(float(a + (b - a) * t)));
        position += m_step;
    }
    m_position = position - double(frames);
    m_previous = mono.back();
    m_hasPrevious = true;

    if (m_target.channels > 1) {
        std::vector<float> spread;
        spread.reserve(out.samples.size() * size_t(m_target.channels));
        for (float s : out.samples)
            for (int c = 0; c < m_target.channels; ++c)
                spread.push_back(s);
        out.samples = std::move(spread);
        out.format.channels = m_target.channels;
    }
    if (out.samples.empty())
        return std::nullopt;
    return out;
}

} // namespace quillane
