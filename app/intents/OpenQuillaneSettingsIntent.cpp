#include "app/intents/OpenQuillaneSettingsIntent.h"

#include "app/intents/MainThread.h"

namespace quillane {

IntentOutcome OpenQuillaneSettingsIntent::perform(const IntentEnvironment &environment) const
{
    bool shown = false;
    runOnMainThread([&] {
        if (NotePanelPresenting *presenter = environment.currentPresenter()) {
            presenter->bringForward(activationToken);
            presenter->showSettingsWindow();
            shown = true;
        }
    });
    // Without the application's windows there is nothing to bring forward; say so rather than
    // report a window that never appeared.
    if (!shown)
        return IntentFailure(QuillaneIntentError::of(QuillaneIntentError::Kind::panelUnavailable));
    return IntentResult{QJsonValue(QJsonValue::Null), QString()};
}

} // namespace quillane
