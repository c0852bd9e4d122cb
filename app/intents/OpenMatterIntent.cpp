/*
 * Opens the empty note panel on a matter's folder, or returns a refusal when there is no presenter
 * or a panel is already visible. The refusal crosses from the main-thread block through a captured
 * local.
 */
#include "app/intents/OpenMatterIntent.h"

#include "app/intents/MainThread.h"

namespace quillane {

IntentOutcome OpenMatterIntent::perform(const IntentEnvironment &environment) const
{
    // Read after the block, so this relies on runOnMainThread returning only once the block has
    // run.
    std::optional<QuillaneIntentError> refused;
    runOnMainThread([&] {
        NotePanelPresenting *presenter = environment.currentPresenter();
        if (!presenter) {
            refused = QuillaneIntentError::of(QuillaneIntentError::Kind::panelUnavailable);
            return;
        }
        if (presenter->isNotePanelVisible()) {
            refused = QuillaneIntentError::of(QuillaneIntentError::Kind::panelAlreadyOpen);
            return;
        }
        presenter->bringForward(activationToken);
        presenter->openNotePanel(target.folderURL, std::nullopt, NotePanelPrefill{});
    });
    if (refused)
        return IntentFailure(*refused);
    return IntentResult{QJsonValue(QJsonValue::Null), QString()};
}

} // namespace quillane
