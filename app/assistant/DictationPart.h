#pragma once

#include "app/assistant/AudioInput.h"
#include "app/assistant/SpeechEngine.h"
#include "platform/core/PartLoader.h"

#include <memory>

namespace quillane {

// Dictation's recogniser and microphone, from the dictation part (pocketsphinx and Qt Multimedia),
// which is loaded when a dictation first needs it.
class DictationPart
{
public:
    // What the part exports.
    using MakeEngine = SpeechEngine *(*)();
    using MakeAudioInput = AudioInput *(*)();
    static constexpr const char *partName = "dictation";
    static constexpr const char *engineEntry = "quillaneDictationEngine";
    static constexpr const char *audioInputEntry = "quillaneDictationAudioInput";

    // A new recogniser with the distribution's model, or why there is none.
    static Result<SpeechEngine *, QString> makeEngine(const QStringList &folders = PartLoader::defaultFolders());
    // The default input device; without the part, an input with no device.
    static std::unique_ptr<AudioInput> makeAudioInput(const QStringList &folders = PartLoader::defaultFolders());
};

} // namespace quillane
