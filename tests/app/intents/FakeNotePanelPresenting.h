/*
 * Stands in for the note panel in the intent tests: it answers questions about visibility from
 * plain fields and records each request in a list or counter. Requests don't change the answers,
 * so opening the panel leaves panelVisible as the test set it. A test starts afresh by assigning a
 * new object.
 */
#pragma once

#include "app/intents/NotePanelPresenting.h"

#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

namespace quillane {

// Records what the intents ask of the panel; its visibility is set by the test.
class FakeNotePanelPresenting final : public NotePanelPresenting
{
public:
    struct Opening
    {
        std::optional<QUrl> folder;
        std::optional<QUrl> suggestedFolder;
        NotePanelPrefill prefill;
    };

    bool panelVisible = false;
    bool pickerVisible = false;
    std::optional<QUuid> editing;
    QList<Opening> openings;
    QStringList tokens;
    int settingsShown = 0;

    bool isNotePanelVisible() const override { return panelVisible; }
    // An id left in editing is reported only while the panel is visible, so a hidden panel never
    // seems to be editing.
    std::optional<QUuid> editingNoteID() const override { return panelVisible ? editing : std::nullopt; }
    bool isFolderPickerVisible() const override { return pickerVisible; }
    void bringForward(const QString &activationToken) override { tokens.append(activationToken); }
    void openNotePanel(const std::optional<QUrl> &folder, const std::optional<QUrl> &suggestedFolder,
                       const NotePanelPrefill &prefill) override
    {
        openings.append({folder, suggestedFolder, prefill});
    }
    void showSettingsWindow() override { ++settingsShown; }
};

} // namespace quillane
