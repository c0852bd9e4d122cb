#pragma once

#include "app/shell/FolderPickerModel.h"
#include "app/shell/FolderPickerView.h"

#include <QDialog>
#include <QObject>
#include <QPointer>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace quillane {

// The floating window in which the user picks the folder of the client's matter when no folder is
// known. It ends exactly once: with a folder, or with nothing when the user cancels or closes it.
class FolderPickerWindowController : public QObject
{
    Q_OBJECT

public:
    using Completion = std::function<void(std::optional<QUrl>)>;

    FolderPickerWindowController(FolderPickerModel::Environment environment,
                                 FolderPickerView::FolderChooser chooser = FolderPickerView::standardFolderChooser(),
                                 QObject *parent = nullptr);
    ~FolderPickerWindowController() override;

    // Shows the picker, offering `suggestedFolder` first, and activates the window. A completion
    // stored by an earlier call is dropped without being called.
    void show(const std::optional<QUrl> &suggestedFolder, Completion completion);
    // Calls the completion (once) and closes the window.
    void finish(const std::optional<QUrl> &folder);

    QDialog *window() const { return m_window; }
    bool isVisible() const { return m_window && m_window->isVisible(); }
    FolderPickerModel *model() const { return m_model; }
    FolderPickerView *view() const { return m_view; }

private:
    class Window;

    // The window's height follows what the picker shows, never below its first height, so a query
    // always shows the same rows and a wrapped message is never cut off.
    void fitToContent();

    FolderPickerModel::Environment m_environment;
    FolderPickerView::FolderChooser m_chooser;
    QPointer<QDialog> m_window;
    QPointer<FolderPickerModel> m_model;
    QPointer<FolderPickerView> m_view;
    Completion m_onComplete;
};

} // namespace quillane
