// The dictation part: pocketsphinx and Qt Multimedia are loaded with it, when a dictation first
// needs them. Everything else it uses comes from the application that loads it.

#include "app/assistant/DictationPart.h"
#include "app/assistant/dictation/PocketsphinxSpeechEngine.h"
#include "app/assistant/dictation/QtAudioInput.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT quillane::SpeechEngine *quillaneDictationEngine()
{
    return new quillane::PocketsphinxSpeechEngine;
}

extern "C" Q_DECL_EXPORT quillane::AudioInput *quillaneDictationAudioInput()
{
    return new quillane::QtAudioInput;
}

// The application calls the entries through these types: a change on either side must not compile.
static_assert(std::is_same_v<decltype(&quillaneDictationEngine), quillane::DictationPart::MakeEngine>);
static_assert(std::is_same_v<decltype(&quillaneDictationAudioInput), quillane::DictationPart::MakeAudioInput>);
