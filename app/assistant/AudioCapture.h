#pragma once

#include "app/assistant/AudioBuffer.h"
#include "app/assistant/AudioConverter.h"
#include "app/assistant/AudioInput.h"

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// The microphone for one dictation: each captured buffer gives a level for the meter and, in the
// recogniser's format, goes to the recogniser.
class AudioCapture
{
public:
    struct Failure
    {
        bool noInput = false; // the device reports no sample rate or no channels
        QString message;
    };

    explicit AudioCapture(std::unique_ptr<AudioInput> input);
    ~AudioCapture();

    bool isRunning() const { return m_running; }
    std::optional<Failure> start(const AudioFormat &target, std::function<void(AudioBuffer)> sink,
                                 std::function<void(float)> level);
    void stop();

    // 0 at 50 dB below full scale or quieter, 1 at full scale; the first channel only.
    static float level(const AudioBuffer &buffer);

private:
    std::unique_ptr<AudioInput> m_input;
    std::unique_ptr<AudioConverter> m_converter;
    bool m_running = false;
};

} // namespace quillane
