#include "app/assistant/DictationPart.h"

namespace quillane {

namespace {

// Reads as a computer without a microphone.
class NoAudioInput final : public AudioInput
{
public:
    explicit NoAudioInput(QString reason) : m_reason(std::move(reason)) {}
    AudioFormat inputFormat() override { return {}; }
    std::optional<QString> start(std::function<void(const AudioBuffer &)>) override { return m_reason; }
    void stop() override {}

private:
    QString m_reason;
};

} // namespace

Result<SpeechEngine *, QString> DictationPart::makeEngine(const QStringList &folders)
{
    const auto entry = PartLoader::entry(QString::fromLatin1(partName), engineEntry, folders);
    if (!entry.ok())
        return entry.error();
    return reinterpret_cast<MakeEngine>(entry.value())();
}

std::unique_ptr<AudioInput> DictationPart::makeAudioInput(const QStringList &folders)
{
    const auto entry = PartLoader::entry(QString::fromLatin1(partName), audioInputEntry, folders);
    if (!entry.ok())
        return std::make_unique<NoAudioInput>(entry.error());
    return std::unique_ptr<AudioInput>(reinterpret_cast<MakeAudioInput>(entry.value())());
}

} // namespace quillane
