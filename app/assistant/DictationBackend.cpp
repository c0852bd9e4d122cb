/*
 * Obtains the speech engine and the microphone through BackendModule: each function looks up an
 * entry point, casts it to its factory type and calls it. On failure the engine's function returns
 * the error text, while the microphone's returns an input without a usable format.
 */
#include "app/assistant/DictationBackend.h"

namespace quillane {

namespace {

// Reads as a computer without a microphone.
class NoAudioInput final : public AudioInput
{
public:
    explicit NoAudioInput(QString reason) : m_reason(std::move(reason)) {}
    // Zero rate and channels make AudioCapture::start report noInput before it would call start
    // here.
    AudioFormat inputFormat() override { return {}; }
    std::optional<QString> start(std::function<void(const AudioBuffer &)>) override { return m_reason; }
    void stop() override {}

private:
    QString m_reason;
};

} // namespace

Result<SpeechEngine *, QString> DictationBackend::makeEngine(const QStringList &folders)
{
    const auto entry = BackendModule::entry(QString::fromLatin1(moduleName), engineEntry, folders);
    if (!entry.ok())
        return entry.error();
    return reinterpret_cast<MakeEngine>(entry.value())();
}

std::unique_ptr<AudioInput> DictationBackend::makeAudioInput(const QStringList &folders)
{
    const auto entry = BackendModule::entry(QString::fromLatin1(moduleName), audioInputEntry, folders);
    if (!entry.ok())
        return std::make_unique<NoAudioInput>(entry.error());
    // The factory's object becomes the caller's to delete.
    return std::unique_ptr<AudioInput>(reinterpret_cast<MakeAudioInput>(entry.value())());
}

} // namespace quillane
