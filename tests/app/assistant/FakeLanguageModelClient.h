/*
 * Plays a model client for tests: both generate methods log the call and pass a delivery function
 * to start, which takes the next script entry and makes a Request of the two. A request that isn't
 * held answers from the event loop, so the test has to let events run; a held one stays in m_held
 * until releaseHeld. Whichever of answer and cancel comes first settles a request, and its
 * completion runs once at most.
 */
#pragma once

#include "app/assistant/LanguageModelClient.h"

#include <QMetaObject>

#include <deque>
#include <variant>

namespace quillane {

// A language model that answers from a script, one entry per request in order, and records what
// it was asked. An entry marked `held` waits until the test releases it (or the request is
// cancelled), which is how tests put a request "in flight".
class FakeLanguageModelClient final : public LanguageModelClient
{
public:
    struct Entry
    {
        // The kind has to suit the method called: a QString for generateText, raw metadata for
        // generateMetadata. An error suits both, and a mismatch reaches the completion as a
        // failure instead of stopping the test.
        std::variant<QString, RawMetadataSuggestion, NoteAssistantError> answer;
        bool held = false;
    };
    struct Call
    {
        QString instructions;
        QString prompt;
        AssistantRoute route;
        std::optional<ModelGuardrails> guardrails; // absent for metadata
        bool cancelled = false;
    };

    AssistantAvailability onDevice = AssistantAvailability::available;
    std::optional<AssistantAvailability> privateCloud;
    std::deque<Entry> script;
    std::vector<Call> calls;

    int forgotten = 0; // how often the availability was to be asked anew

    AssistantAvailability onDeviceAvailability() override { return onDevice; }
    void forgetAvailability() override { ++forgotten; }
    std::optional<AssistantAvailability> privateCloudAvailability() override { return privateCloud; }

    std::shared_ptr<LanguageModelRequest> generateText(const QString &instructions, const QString &prompt,
                                                       AssistantRoute route, ModelGuardrails guardrails,
                                                       std::function<void(TextAnswer)> completion) override
    {
        // Logged before start, which takes calls.size() - 1 as this request's index.
        calls.push_back({instructions, prompt, route, guardrails});
        return start([completion](const Entry &e) {
            if (auto error = std::get_if<NoteAssistantError>(&e.answer))
                completion(*error);
            else if (auto text = std::get_if<QString>(&e.answer))
                completion(*text);
            else
                completion(NoteAssistantError::failedWith(QStringLiteral("wrong kind of answer scripted")));
        });
    }

    std::shared_ptr<LanguageModelRequest> generateMetadata(const QString &instructions, const QString &prompt,
                                                           AssistantRoute route,
                                                           std::function<void(MetadataAnswer)> completion) override
    {
        calls.push_back({instructions, prompt, route, std::nullopt});
        return start([completion](const Entry &e) {
            if (auto error = std::get_if<NoteAssistantError>(&e.answer))
                completion(*error);
            else if (auto raw = std::get_if<RawMetadataSuggestion>(&e.answer))
                completion(*raw);
            else
                completion(NoteAssistantError::failedWith(QStringLiteral("wrong kind of answer scripted")));
        });
    }

    // Answers every held request, oldest first.
    void releaseHeld()
    {
        // Moved out first, because a completion may ask again and push a new held request into
        // m_held while the loop runs. Such a request waits for the next releaseHeld.
        auto held = std::move(m_held);
        for (auto &request : held)
            request->answer();
    }
    // A cancelled request is still counted until releaseHeld drops it.
    int heldCount() const { return int(m_held.size()); }
    void notifyAvailabilityChanged() { emit availabilityMayHaveChanged(); }

private:
    class Request final : public LanguageModelRequest
    {
    public:
        Request(FakeLanguageModelClient *owner, size_t call, Entry entry, std::function<void(const Entry &)> deliver)
            : m_owner(owner), m_call(call), m_entry(std::move(entry)), m_deliver(std::move(deliver))
        {
        }
        void cancel() override
        {
            if (m_done)
                return;
            // Reached by index, since a pointer into calls would dangle once the vector grows.
            m_owner->calls[m_call].cancelled = true;
            // Cancelling replaces the scripted answer and delivers timedOut at once, inside cancel
            // itself.
            m_entry.answer = NoteAssistantError(NoteAssistantError::timedOut);
            answer();
        }
        void answer()
        {
            if (m_done)
                return;
            // Set before delivering, so a completion that cancels its own request finds it
            // settled.
            m_done = true;
            m_deliver(m_entry);
        }

    private:
        FakeLanguageModelClient *m_owner;
        size_t m_call;
        Entry m_entry;
        std::function<void(const Entry &)> m_deliver;
        bool m_done = false;
    };

    std::shared_ptr<LanguageModelRequest> start(std::function<void(const Entry &)> deliver)
    {
        Entry entry{NoteAssistantError::failedWith(QStringLiteral("no answer scripted"))};
        if (!script.empty()) {
            entry = script.front();
            script.pop_front();
        }
        // Read before entry is moved into the request.
        const bool held = entry.held;
        auto request = std::make_shared<Request>(this, calls.size() - 1, std::move(entry), std::move(deliver));
        // The queued call shares ownership of the request, so the answer arrives even when the
        // caller drops the returned handle. Queuing also keeps the completion from running inside
        // generateText, before the caller has that handle.
        if (held)
            m_held.push_back(request);
        else
            QMetaObject::invokeMethod(
                this, [request] { request->answer(); }, Qt::QueuedConnection);
        return request;
    }

    std::vector<std::shared_ptr<Request>> m_held;
};

} // namespace quillane
