/*
 * Both makers look up a function the dictation part exports and call it, but differ in how a
 * failed lookup comes out. The engine's caller gets the loader's error at once; the microphone's
 * caller gets an input whose start returns it.
 */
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
    const auto make = PartLoader::entry<MakeEngine>(QString::fromLatin1(partName), engineEntry, folders);
    if (!make.ok())
        return make.error();
    return make.value()();
}

std::unique_ptr<AudioInput> DictationPart::makeAudioInput(const QStringList &folders)
{
    const auto make = PartLoader::entry<MakeAudioInput>(QString::fromLatin1(partName), audioInputEntry, folders);
    if (!make.ok())
        return std::make_unique<NoAudioInput>(make.error());
    // The exported function gives a raw pointer, owned from here by the unique_ptr.
    return std::unique_ptr<AudioInput>(make.value()());
}

} // namespace quillane
