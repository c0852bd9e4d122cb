/*
 * Captures sound from the default input device and hands it on as float buffers of a fixed number
 * of frames. The device and its preferred format are chosen once, at construction, and start()
 * opens them; from then on each readyRead collects raw bytes, which toFloat() converts a full
 * buffer at a time. Rate and channel count stay the device's own, so fitting them to a recogniser
 * is left to the receiver.
 */
#include "app/assistant/dictation/QtAudioInput.h"

#include <QAudioSource>
#include <QMediaDevices>

#include <cstring>

namespace quillane {

namespace {
// Frames per delivered buffer, as the recogniser is fed in steps of this size.
constexpr int kBufferFrames = 4096;
} // namespace

QtAudioInput::QtAudioInput() : m_device(QMediaDevices::defaultAudioInput())
{
    if (!m_device.isNull())
        m_format = m_device.preferredFormat();
}

QtAudioInput::~QtAudioInput()
{
    stop();
}

// Without a device or a valid format this is a default AudioFormat, which start() takes as having
// no input.
AudioFormat QtAudioInput::inputFormat()
{
    if (m_device.isNull() || !m_format.isValid())
        return {};
    return AudioFormat{double(m_format.sampleRate()), m_format.channelCount()};
}

// Integer samples are scaled to the range from -1 to 1: for UInt8, 0 gives -1 and 128 gives 0; for
// Int16, -32768 gives -1. Interleaved channels stay interleaved, bytes short of a whole sample are
// dropped, and an unknown format gives an empty result.
std::vector<float> QtAudioInput::toFloat(const QByteArray &bytes, QAudioFormat::SampleFormat format)
{
    std::vector<float> out;
    const char *data = bytes.constData();
    switch (format) {
    case QAudioFormat::UInt8:
        out.resize(size_t(bytes.size()));
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = (float(quint8(data[i])) - 128.0f) / 128.0f;
        break;
    case QAudioFormat::Int16:
        out.resize(size_t(bytes.size()) / 2);
        for (size_t i = 0; i < out.size(); ++i) {
            qint16 v;
            // Copied rather than read through a cast pointer, as the byte array promises no
            // alignment for wider types.
            std::memcpy(&v, data + i * 2, 2);
            out[i] = float(v) / 32768.0f;
        }
        break;
    case QAudioFormat::Int32:
        out.resize(size_t(bytes.size()) / 4);
        for (size_t i = 0; i < out.size(); ++i) {
            qint32 v;
            std::memcpy(&v, data + i * 4, 4);
            out[i] = float(double(v) / 2147483648.0);
        }
        break;
    case QAudioFormat::Float:
        out.resize(size_t(bytes.size()) / 4);
        std::memcpy(out.data(), data, out.size() * 4);
        break;
    default:
        break;
    }
    return out;
}

std::optional<QString> QtAudioInput::start(std::function<void(const AudioBuffer &)> onBuffer)
{
    if (!inputFormat().isUsable())
        return QStringLiteral("No input device");
    m_source = std::make_unique<QAudioSource>(m_device, m_format);
    m_source->setBufferSize(m_format.bytesForFrames(kBufferFrames) * 2);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // The code is read before the reset, which destroys the source that holds it.
        const QString error = QStringLiteral("The input device could not be started (%1)").arg(int(m_source->error()));
        m_source.reset();
        return error;
    }
    const AudioFormat format = inputFormat();
    const QAudioFormat::SampleFormat sampleFormat = m_format.sampleFormat();
    const int frameBytes = m_format.bytesPerFrame();
    auto pending = std::make_shared<QByteArray>();
    QObject::connect(m_io, &QIODevice::readyRead, m_io,
                     [io = m_io, onBuffer, format, sampleFormat, frameBytes, pending] {
                         pending->append(io->readAll());
                         const qsizetype chunk = qsizetype(kBufferFrames) * frameBytes;
                         // The device delivers pieces of any size, so they are gathered into whole
                         // buffers. With 4 bytes per frame a buffer is 16384 bytes: 40000 pending
                         // bytes make two and leave 7232 for next time. A frame size of 0 would
                         // make this loop endless.
                         while (frameBytes > 0 && pending->size() >= chunk) {
                             onBuffer(AudioBuffer{format, toFloat(pending->left(chunk), sampleFormat)});
                             pending->remove(0, chunk);
                         }
                     });
    return std::nullopt;
}

void QtAudioInput::stop()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
}

} // namespace quillane
