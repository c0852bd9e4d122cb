/*
 * Checks the path of sound from a device to the recogniser: the meter level of a buffer, the
 * conversion to the recogniser's format, and the start and stop of a capture. The capture owns its
 * fake input, but the input's Shared state stays with the test, which uses it to set the device
 * format and push buffers. Converted audio and levels come back through the two callbacks given to
 * start().
 */
#include "app/assistant/AudioCapture.h"

#include "tests/app/assistant/FakeAudioInput.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace quillane;

namespace {

// The samples hold one value for each channel of each frame. A constant signal has an RMS equal to
// its absolute value, which makes the expected levels easy to work out by hand.
AudioBuffer constant(const AudioFormat &format, int frames, float value)
{
    return AudioBuffer{format, std::vector<float>(size_t(frames) * size_t(format.channels), value)};
}

// Every channel of a frame carries the same value, so the tone is the same however the channels
// are reduced to one.
AudioBuffer sine(const AudioFormat &format, int frames, double hz, double amplitude)
{
    AudioBuffer b{format, {}};
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < format.channels; ++c)
            b.samples.push_back(float(amplitude * std::sin(2 * M_PI * hz * f / format.sampleRate)));
    return b;
}

} // namespace

// The meter maps -50 dB to 0 and full scale to 1. An RMS of 0.1 is -20 dB, and (50 - 20) / 50 =
// 0.6; an RMS of 0.01 is -40 dB and gives 0.2. Louder signals stop at 1, and an empty or
// non-finite buffer reads as silence.
TEST(AudioLevel, FiftyDecibelsAcrossTheMeter)
{
    const AudioFormat mono{16000, 1};
    const struct
    {
        const char *name;
        AudioBuffer buffer;
        float level;
    } cases[] = {
        {"silence", constant(mono, 4096, 0.0f), 0.0f},
        {"rms 0.01", constant(mono, 4096, 0.01f), 0.2f},
        {"rms 0.1", constant(mono, 4096, -0.1f), 0.6f},
        {"full scale", constant(mono, 4096, 1.0f), 1.0f},
        {"over full scale", constant(mono, 4096, 4.0f), 1.0f},
        {"no frames", AudioBuffer{mono, {}}, 0.0f},
        {"NaN", constant(mono, 4096, std::numeric_limits<float>::quiet_NaN()), 0.0f},
        {"infinity", constant(mono, 4096, std::numeric_limits<float>::infinity()), 0.0f},
        // Only the first channel counts.
        {"six channels", AudioBuffer{{48000, 6}, {0.1f, 1, 1, 1, 1, 1, 0.1f, 1, 1, 1, 1, 1}}, 0.6f},
    };
    for (const auto &c : cases)
        EXPECT_NEAR(AudioCapture::level(c.buffer), c.level, 1e-4) << c.name;
}

TEST(AudioConversion, AnyDeviceFormatBecomesTheRecognisersFormat)
{
    const AudioFormat target{16000, 1};
    // The rows cover rates below and above the target's, with one, two and six channels.
    const struct
    {
        AudioFormat input;
        double hz;
    } cases[] = {{{22050, 1}, 440}, {{8000, 1}, 300}, {{48000, 6}, 440}, {{44100, 2}, 1000}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.input.sampleRate);
        // One converter serves all ten buffers, because it must carry its position from one to the
        // next. At 48000 Hz a buffer makes 1365.33 output frames; dropping the fraction each time
        // would give 13650 instead of 13653.3 and miss the tolerance below.
        AudioConverter converter(c.input, target);
        std::vector<float> out;
        const int buffers = 10;
        for (int i = 0; i < buffers; ++i) {
            AudioBuffer b = sine(c.input, 4096, c.hz, 0.5);
            const auto converted = converter.convert(b);
            ASSERT_TRUE(converted);
            EXPECT_EQ(converted->format, target);
            out.insert(out.end(), converted->samples.begin(), converted->samples.end());
        }
        // The right amount of audio: one output frame per 1/16000 s of input, within a frame.
        const double expected = buffers * 4096 * target.sampleRate / c.input.sampleRate;
        EXPECT_NEAR(double(out.size()), expected, 2.0);
        for (float s : out)
            ASSERT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f);
    }

    // Garbage in, silence and full scale out, never anything past them.
    AudioConverter converter({8000, 1}, target);
    AudioBuffer bad{{8000, 1},
                    {std::numeric_limits<float>::quiet_NaN(), 7.0f, -9.0f, std::numeric_limits<float>::infinity()}};
    const auto converted = converter.convert(bad);
    ASSERT_TRUE(converted);
    for (float s : converted->samples)
        EXPECT_TRUE(std::isfinite(s) && s >= -1.0f && s <= 1.0f);

    // A buffer of another format, or of no frames, gives nothing.
    EXPECT_FALSE(converter.convert(constant({44100, 1}, 100, 0)));
    EXPECT_FALSE(converter.convert(AudioBuffer{{8000, 1}, {}}));
}

TEST(AudioCaptureStart, PassesTheRecognisersFormatThroughAndReportsNoDevice)
{
    auto shared = std::make_shared<FakeAudioInput::Shared>();
    std::vector<AudioBuffer> delivered;
    std::vector<float> levels;
    {
        // The inner scope ends this capture before the device format is changed below. The vectors
        // are declared outside it because the callbacks hold references to them.
        AudioCapture capture(std::make_unique<FakeAudioInput>(shared));
        // start() returns a failure, so an empty result means that it worked.
        ASSERT_FALSE(capture.start(
            {16000, 1}, [&](AudioBuffer b) { delivered.push_back(b); }, [&](float l) { levels.push_back(l); }));
        EXPECT_TRUE(capture.isRunning());
        const AudioBuffer b = constant({16000, 1}, 4096, 0.1f);
        // The buffer is delivered before push() returns, so the checks need no waiting.
        shared->push(b);
        ASSERT_EQ(delivered.size(), 1u);
        EXPECT_EQ(delivered[0].samples, b.samples) << "no conversion for the recogniser's own format";
        EXPECT_NEAR(levels.at(0), 0.6f, 1e-4);
        capture.stop();
        // A second stop must do no harm.
        capture.stop();
        EXPECT_FALSE(shared->running);
    }

    // A rate of zero or a channel count of zero is enough to mean that there is no device.
    for (const AudioFormat none : {AudioFormat{0, 1}, AudioFormat{16000, 0}}) {
        shared->format = none;
        AudioCapture capture(std::make_unique<FakeAudioInput>(shared));
        const auto failure = capture.start(
            {16000, 1}, [](AudioBuffer) {}, [](float) {});
        ASSERT_TRUE(failure);
        // noInput is what sets a missing microphone apart from other failures to start.
        EXPECT_TRUE(failure->noInput);
        EXPECT_FALSE(capture.isRunning());
    }
}
