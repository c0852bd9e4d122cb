#pragma once

#include "app/assistant/LanguageModelClient.h"
#include "app/assistant/ModelServerConfiguration.h"
#include "platform/core/Clock.h"
#include "platform/core/PartLoader.h"
#include "platform/core/TimerFactory.h"

#include <functional>
#include <memory>

namespace quillane {

// The client of the model servers, from the model-server part (Qt Network and the desktop's
// keyring), which is loaded when the assistant is first used.
class ModelServerPart
{
public:
    // What the part exports: a client over the servers `configuration` names at each request, with
    // the remote server's key in the desktop's keyring. The clocks are the program's.
    using MakeClient = LanguageModelClient *(*)(std::function<ModelServerConfiguration()> configuration,
                                                TimerFactory &timers, Clock &clock);
    static constexpr const char *partName = "modelserver";
    static constexpr const char *clientEntry = "quillaneModelServerClient";

    // The part's client; without the part, a client that reads as unavailable and fails every request.
    static std::unique_ptr<LanguageModelClient> makeClient(std::function<ModelServerConfiguration()> configuration,
                                                           const QStringList &folders = PartLoader::defaultFolders(),
                                                           TimerFactory &timers = TimerFactory::system(),
                                                           Clock &clock = Clock::system());
};

} // namespace quillane
