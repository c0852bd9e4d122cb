#include "app/shell/FolderPickerWindowController.h"

#include "platform/core/Clock.h"
#include "platform/desktop/ActiveWindowSource.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QLineEdit>
#include <QScreen>
#include <QVBoxLayout>
#include <QWidget>

#include <algorithm>

namespace quillane {

namespace {

constexpr int windowContentWidth = 440;
constexpr int windowContentHeight = 250;

} // namespace

// Closing with the window's close button or Escape is a cancel.
class FolderPickerWindowController::Window : public QDialog
{
public:
    explicit Window(FolderPickerWindowController &controller)
        : QDialog(nullptr, Qt::Window | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowStaysOnTopHint)
        , m_controller(&controller)
    {
    }

protected:
    void closeEvent(QCloseEvent *event) override
    {
        if (m_controller)
            m_controller->finish(std::nullopt);
        event->accept();
    }
    void reject() override
    {
        if (m_controller)
            m_controller->finish(std::nullopt);
        else
            QDialog::reject();
    }

private:
    QPointer<FolderPickerWindowController> m_controller;
};

FolderPickerWindowController::FolderPickerWindowController(FolderPickerModel::Environment environment,
                                                           FolderPickerView::FolderChooser chooser, QObject *parent,
                                                           const Clock *clock)
    : QObject(parent)
    , m_environment(std::move(environment))
    , m_chooser(std::move(chooser))
    , m_clock(clock ? *clock : Clock::system())
{
    auto *window = new Window(*this);
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    // The title follows the profile at the time the picker is made, as the user saw it asked for.
    window->setWindowTitle(FolderPickerModel(std::nullopt, m_environment).windowTitle());
    window->setWindowIcon(QIcon::fromTheme(QStringLiteral("com.quillane.Quillane")));
    window->resize(windowContentWidth, windowContentHeight);
    m_window = window;
    m_keys = new KeyboardHandOver(*window, this);
    connect(m_keys, &KeyboardHandOver::handedOver, this, &FolderPickerWindowController::leaveScreen);
    connect(m_keys, &KeyboardHandOver::keyHeld, this, [this] {
        if (!m_firstHeldKeyAt)
            m_firstHeldKeyAt = m_clock.now();
    });
}

FolderPickerWindowController::~FolderPickerWindowController()
{
    delete m_window.data();
}

void FolderPickerWindowController::show(const std::optional<QUrl> &suggestedFolder, Completion completion)
{
    m_onComplete = std::move(completion);
    disconnect(m_leaveWatch);
    m_keys->drop();
    m_picked = false;
    m_pickedFolder.reset();
    delete m_view.data();
    delete m_model.data();

    m_model = new FolderPickerModel(suggestedFolder, m_environment, m_window);
    m_view = new FolderPickerView(*m_model, m_chooser, m_window);
    QPointer<FolderPickerWindowController> self(this);
    connect(m_model, &FolderPickerModel::selected, this, [self](const QUrl &folder) {
        if (self)
            self->finish(folder);
    });
    connect(m_model, &FolderPickerModel::cancelled, this, [self] {
        if (self)
            self->finish(std::nullopt);
    });
    connect(m_model, &FolderPickerModel::submitPending, this, &FolderPickerWindowController::holdKeys);
    // The keys typed after a Return that found nothing to take go where they would have gone.
    connect(m_model, &FolderPickerModel::submitUnanswered, this, [this] {
        if (!m_picked)
            m_keys->giveBack();
    });
    // Queued: the rows just added to a window on screen are shown, and so laid out, only then.
    connect(m_view, &FolderPickerView::contentChanged, this, &FolderPickerWindowController::fitToContent,
            Qt::QueuedConnection);

    delete m_window->layout();
    auto *layout = new QVBoxLayout(m_window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    fitToContent();
    if (QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect frame = m_window->frameGeometry();
        frame.moveCenter(screen->availableGeometry().center());
        m_window->move(frame.topLeft());
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void FolderPickerWindowController::fitToContent()
{
    if (!m_window || !m_window->layout())
        return;
    m_window->layout()->activate();
    const int width = std::max(windowContentWidth, m_window->minimumSizeHint().width());
    const int height = m_window->hasHeightForWidth() ? m_window->heightForWidth(width) : m_window->sizeHint().height();
    m_window->resize(width, std::max(windowContentHeight, height));
}

void FolderPickerWindowController::finish(const std::optional<QUrl> &folder)
{
    // The picker's close button while the keys wait for the panel takes the window off the screen,
    // not the keys from the note.
    if (!folder && holdsKeysForPanel()) {
        endKeeping();
        return;
    }
    Completion completion = std::exchange(m_onComplete, nullptr);
    if (!folder) {
        close();
    } else if (completion) {
        m_picked = true;
        m_pickedFolder = folder;
        holdKeys();
        // A click now could only start again what is under way.
        if (m_view)
            m_view->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (completion)
        completion(folder);
}

void FolderPickerWindowController::handKeysTo(QWidget &window)
{
    if (!holdsKeysForPanel())
        return;
    m_keys->passTo(window);
    QPointer<FolderPickerWindowController> self(this);
    QPointer<QWidget> target(&window);
    const quint64 hold = m_holds;
    bringForwardUnlessUserMovedOn(window, [self, target, hold](bool given) {
        if (given || !self || !target || hold != self->m_holds || !self->holdsKeysForPanel())
            return;
        self->m_keys->typeInto(*target);
        self->close();
    });
}

void FolderPickerWindowController::bringForwardUnlessUserMovedOn(QWidget &window, std::function<void(bool)> done)
{
    // A window not yet shown has no native window, and so no handle to ask the window system about.
    window.winId();
    if (!m_environment.windows || !window.windowHandle()) {
        window.activateWindow();
        done(true);
        return;
    }
    m_environment.windows->giveKeyboardUnlessUserMovedOn(*window.windowHandle(), m_heldSince, std::move(done));
}

QString FolderPickerWindowController::takeHeldText()
{
    if (!holdsKeysForPanel())
        return {};
    const QString text = m_keys->takeText();
    close();
    return text;
}

void FolderPickerWindowController::keepKeysUntilPause(const QString &why, std::function<void(const QString &)> kept)
{
    if (!holdsKeysForPanel()) {
        kept(QString());
        return;
    }
    m_kept = std::move(kept);
    if (m_view && m_model && m_pickedFolder)
        m_view->showWaiting(m_model->keepingText(why, *m_pickedFolder));
    const auto waitForPause = [this] {
        const quint64 key = ++m_keysKept;
        m_environment.schedule(keepPauseMs, this, [this, key] {
            if (key == m_keysKept)
                endKeeping();
        });
    };
    connect(m_keys, &KeyboardHandOver::keyHeld, this, waitForPause);
    waitForPause();
}

void FolderPickerWindowController::endKeeping()
{
    if (!m_kept)
        return;
    disconnect(m_keys, &KeyboardHandOver::keyHeld, this, nullptr);
    const auto kept = std::exchange(m_kept, nullptr);
    kept(takeHeldText());
}

void FolderPickerWindowController::fileManagerNamed(const QUrl &folder, bool fileThere)
{
    if (!isVisible() || !m_model || !m_view)
        return;
    const QWidget *focus = m_window->focusWidget();
    const bool untouched = m_model->query().isEmpty() && !QApplication::activeModalWidget()
                           && (!focus || focus == m_view->searchField());
    if (fileThere && untouched) {
        finish(folder);
        return;
    }
    m_model->suggest(folder);
}

void FolderPickerWindowController::holdKeys()
{
    // A Return that waited for its results has held the keys since.
    if (!m_keys->isHolding()) {
        m_firstHeldKeyAt.reset();
        // The press that started the hold (the Return) is what the panel's taking the keyboard
        // answers; the keys held after it may have reached the picker after a click elsewhere.
        m_heldSince = m_environment.windows ? m_environment.windows->userMoment() : 0;
        m_keys->hold();
        const quint64 hold = ++m_holds;
        // Results that never come leave the keys to the field they were typed in.
        m_environment.schedule(holdLimitMs, this, [this, hold] {
            if (hold == m_holds && m_keys->isHolding() && !m_picked)
                m_keys->giveBack();
        });
    }
    if (!m_picked)
        return;
    const quint64 hold = m_holds;
    m_environment.schedule(waitNoticeMs, this, [this, hold] {
        if (hold == m_holds && holdsKeysForPanel() && m_view && m_model && m_pickedFolder)
            m_view->showWaiting(m_model->waitingText(*m_pickedFolder));
    });
}

void FolderPickerWindowController::close()
{
    disconnect(m_leaveWatch);
    m_keys->drop();
    if (m_window)
        m_window->hide();
}

void FolderPickerWindowController::leaveScreen()
{
    // A window manager slower than the application may still count the picker as its active
    // window when the panel already has the keyboard. Taking the picker off the screen then makes
    // the manager take the focus from the panel and give it back, and a key typed in between is
    // lost: the picker waits until the manager has moved on (or for the hold's limit).
    ActiveWindowSource *windows = m_environment.windows;
    if (!m_window || !windows || windows->activeWindow().id != m_window->winId()) {
        close();
        return;
    }
    disconnect(m_leaveWatch);
    m_leaveWatch = connect(windows, &ActiveWindowSource::activeWindowChanged, this,
                           [this](const DesktopWindow &active) {
                               if (m_window && active.id != m_window->winId())
                                   close();
                           });
    const quint64 hold = m_holds;
    m_environment.schedule(holdLimitMs, this, [this, hold] {
        if (hold == m_holds && m_leaveWatch)
            close();
    });
}

} // namespace quillane
