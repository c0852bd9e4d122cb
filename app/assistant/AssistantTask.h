#pragma once

#include "app/assistant/LanguageModelClient.h"

#include <memory>

namespace quillane {

// An assistant operation in flight. Cancelling it cancels the model request it is waiting for;
// the operation then ends with NoteAssistantError::timedOut and is neither retried elsewhere nor
// counted against the route it was on.
class AssistantTask
{
public:
    void cancel()
    {
        if (m_cancelled)
            return;
        m_cancelled = true;
        if (auto request = m_request)
            request->cancel();
    }
    bool isCancelled() const { return m_cancelled; }
    void setRequest(std::shared_ptr<LanguageModelRequest> request) { m_request = std::move(request); }

private:
    bool m_cancelled = false;
    std::shared_ptr<LanguageModelRequest> m_request;
};

} // namespace quillane
