// The model-server part: Qt Network and libsecret are loaded with it, when the assistant is first
// used. Everything else it uses comes from the application that loads it.

#include "app/assistant/ModelServerPart.h"
#include "app/assistant/modelserver/HttpLanguageModelClient.h"
#include "app/assistant/modelserver/LibsecretKeyStore.h"

#include <type_traits>

extern "C" Q_DECL_EXPORT quillane::LanguageModelClient *
quillaneModelServerClient(std::function<quillane::ModelServerConfiguration()> configuration,
                          quillane::TimerFactory &timers, quillane::Clock &clock)
{
    // The key store lives as long as the client, which lives as long as the application.
    return new quillane::HttpLanguageModelClient(std::move(configuration), new quillane::LibsecretKeyStore, timers,
                                                 clock);
}

// The application calls the entry through this type: a change on either side must not compile.
static_assert(std::is_same_v<decltype(&quillaneModelServerClient), quillane::ModelServerPart::MakeClient>);
