/*
 * Runs one input device and hands each buffer it delivers to two callbacks: first the loudness for
 * a meter, then the audio in the target format. A converter is made only when the device's format
 * differs from the target; otherwise buffers pass on as they are. Destruction stops a capture that
 * is still running.
 */
#include "app/assistant/AudioCapture.h"

#include <algorithm>
#include <cmath>

namespace quillane {

AudioCapture::AudioCapture(std::unique_ptr<AudioInput> input) : m_input(std::move(input)) {}

AudioCapture::~AudioCapture()
{
    stop();
}

float AudioCapture::level(const AudioBuffer &buffer)
{
    const int frames = buffer.frameCount();
    if (frames == 0)
        return 0.0f;
    const size_t stride = size_t(buffer.format.channels);
    double sum = 0;
    for (size_t f = 0; f < size_t(frames); ++f) {
        const float s = buffer.samples[f * stride];
        // A device that sends garbage must not break the meter.
        const double v = std::isfinite(s) ? std::clamp(double(s), -1.0, 1.0) : 0.0;
        sum += v * v;
    }
    const double rms = std::sqrt(sum / frames);
    // Maps -50 dB to 0 and 0 dB to 1: an rms of 0.1 is -20 dB, which gives (-20 + 50) / 50 = 0.6.
    // The floor of 0.00001 keeps log10 from being taken of zero on silence.
    const double level = (20.0 * std::log10(std::max(rms, 0.00001)) + 50.0) / 50.0;
    return float(std::clamp(level, 0.0, 1.0));
}

std::optional<AudioCapture::Failure> AudioCapture::start(const AudioFormat &target,
                                                         std::function<void(AudioBuffer)> sink,
                                                         std::function<void(float)> levelCallback)
{
    const AudioFormat input = m_input->inputFormat();
    if (!input.isUsable())
        return Failure{true, QStringLiteral("No input device")};
    if (!(input == target))
        m_converter = std::make_unique<AudioConverter>(input, target);
    // The callback holds this raw pointer, so m_converter must stay alive as long as the device
    // delivers buffers.
    AudioConverter *converter = m_converter.get();
    const auto error = m_input->start([converter, sink, levelCallback](const AudioBuffer &buffer) {
        levelCallback(level(buffer));
        if (!converter) {
            sink(buffer);
            return;
        }
        if (auto converted = converter->convert(buffer))
            sink(std::move(*converted));
    });
    if (error) {
        m_converter.reset();
        return Failure{false, *error};
    }
    m_running = true;
    return std::nullopt;
}

void AudioCapture::stop()
{
    if (!m_running)
        return;
    m_running = false;
    m_input->stop();
}

} // namespace quillane
