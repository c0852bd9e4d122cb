#pragma once

#include "app/intents/MatterEntity.h"
#include "app/intents/QuillaneIntentError.h"
#include "platform/core/Result.h"

#include <QJsonValue>
#include <QList>
#include <QString>

#include <variant>

namespace quillane {

// What an intent gives back: a value (null when it has none) and a sentence for the user (empty
// when it has none).
struct IntentResult
{
    QJsonValue value;
    QString dialog;
};

// The intent can't go on without a value the caller did not give; it asks for it.
struct IntentValueRequest
{
    QString parameter; // "matter", "folder"
    QString question;  // "Which matter is the note for?"
    QList<MatterEntity> options;
};

// An intent that did not finish: an error for the user, or a question.
struct IntentFailure
{
    std::variant<QuillaneIntentError, IntentValueRequest> reason;

    IntentFailure(QuillaneIntentError error) : reason(std::move(error)) {}
    IntentFailure(IntentValueRequest request) : reason(std::move(request)) {}

    const QuillaneIntentError *error() const { return std::get_if<QuillaneIntentError>(&reason); }
    const IntentValueRequest *valueRequest() const { return std::get_if<IntentValueRequest>(&reason); }
};

using IntentOutcome = Result<IntentResult, IntentFailure>;

} // namespace quillane
