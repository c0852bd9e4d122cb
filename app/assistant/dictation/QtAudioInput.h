#pragma once

#include "app/assistant/AudioInput.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QPointer>

#include <memory>

class QAudioSource;
class QIODevice;

namespace quillane {

// The default input device through Qt Multimedia. On Linux there is no permission to ask for: a
// device that exists can be opened.
class QtAudioInput final : public AudioInput
{
public:
    QtAudioInput();
    ~QtAudioInput() override;

    AudioFormat inputFormat() override;
    std::optional<QString> start(std::function<void(const AudioBuffer &)> onBuffer) override;
    void stop() override;

    // Samples of any sample format Qt delivers, as floats.
    static std::vector<float> toFloat(const QByteArray &bytes, QAudioFormat::SampleFormat format);

private:
    QAudioDevice m_device;
    QAudioFormat m_format;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_io;
};

} // namespace quillane
