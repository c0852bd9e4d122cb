// Feeds arbitrary bytes to the decoder of the helper's pending request, as any program of the user
// could write them into the app group. A request that decodes must name an absolute, plain path and
// must survive being written back unchanged.
#include "app/requests/FolderURL.h"
#include "app/requests/NoteRequest.h"
#include "tests/support/fakes/FakePreferenceStore.h"

#include <cstdint>
#include <cstdlib>

using namespace quillane;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'767'000'000'000);

    const json::Decoded<NoteRequest> decoded = NoteRequest::decode(bytes);
    if (decoded) {
        const NoteRequest &request = decoded.value();
        if (!FolderURL::isAcceptableFolderPath(request.folderPath))
            std::abort();
        const json::Decoded<NoteRequest> again = NoteRequest::decode(request.encoded());
        if (!again || !(again.value() == request))
            std::abort();
        (void)request.isFresh(now);
    }

    // Whatever is stored, taking it removes exactly it, and a look by identifier never crashes.
    FakePreferenceStore group;
    group.setData(NoteRequest::pendingKey(), bytes);
    if (decoded)
        (void)NoteRequest::takePendingRequest(&group, decoded.value().requestID, now);
    const std::optional<QByteArray> taken = NoteRequest::takePendingData(&group);
    if (decoded && decoded.value().isFresh(now)) {
        if (taken)
            std::abort(); // a fresh request must have been served by the take above
    } else if (taken != bytes) {
        std::abort();
    }
    if (group.contains(NoteRequest::pendingKey()))
        std::abort();
    return 0;
}
