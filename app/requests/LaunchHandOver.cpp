#include "app/requests/LaunchHandOver.h"

#include "platform/desktop/SingleInstanceClient.h"

#include <cstdio>

namespace quillane {

int LaunchHandOver::forward(const LaunchRequest &request, const SingleInstanceClient &client)
{
    Result<void, std::string> result;
    switch (request.kind) {
    case LaunchRequest::Kind::url:
        result = client.handleURL(request.url);
        break;
    case LaunchRequest::Kind::items:
        result = client.newNoteForItems(request.items);
        break;
    case LaunchRequest::Kind::none:
        result = client.reopen();
        break;
    case LaunchRequest::Kind::refused:
        // Handing it over would name another folder; the launch says what the panel would have said.
        std::fprintf(stderr, "quillane: %s\n", request.refusalMessage());
        // A launch from the desktop has no terminal to read that on: the instance shows the same
        // refusal on screen, told only that there was one, since the name can't be carried whole.
        // An instance from before this call knows nothing of it, and the line above is all there is.
        if (request.refusal == LaunchRequest::Refusal::controlCharacter)
            (void)client.reportFolderNameRefused();
        return 1;
    }
    if (!result.ok()) {
        // Worded as the application's log words it, under its name.
        std::fprintf(stderr, "com.quillane.Quillane: Quillane is running but did not take the request: %s\n",
                     result.error().c_str());
        return 1;
    }
    return 0;
}

std::optional<int> LaunchHandOver::handOver(const LaunchRequest &request, const SingleInstanceClient &client,
                                            std::chrono::milliseconds wait, const std::function<bool()> &tookTheLock)
{
    if (!client.busAvailable()) {
        std::fputs("quillane: Quillane is already running. Without a session bus this launch can't hand it "
                   "anything; use the Quillane that is running.\n",
                   stderr);
        return 1;
    }
    bool locked = false;
    const std::function<bool()> instanceEnded = [&] { return locked = tookTheLock(); };
    if (!client.waitForInstance(wait, tookTheLock ? instanceEnded : std::function<bool()>())) {
        if (locked)
            return std::nullopt;
        std::fputs("quillane: Quillane is already running but does not answer on the session bus.\n", stderr);
        return 1;
    }
    return forward(request, client);
}

} // namespace quillane
