/*
 * Stands in for the panel's saving and its dialogs, with the test deciding when and how each one
 * answers. The saver records requests and hands out queued results, and a mutex guards these and
 * the gate, since a save can run on a worker thread while the test sets up the next. A hold must
 * come before the save it is to stop, because a save picks up the gate as it starts. The dialogs
 * show nothing: they keep each request with its callback until the test calls it.
 */
#pragma once

#include "app/panel/NoteSaving.h"
#include "app/panel/PanelDialogs.h"
#include "tests/app/toast/FakeWindowFader.h"

#include <QList>
#include <QMutex>
#include <QMutexLocker>

#include <atomic>
#include <future>

namespace quillane {

// Answers saves from a queue of results (success in the save folder when the queue is empty);
// can hold a save on its worker thread until the test lets it go.
class FakeNoteSaver final : public NoteSaving
{
public:
    // Copies the gate under the lock but waits on it after unlocking; waiting with the lock held
    // would block release() for good. With an empty queue, a save folder /a/b gives
    // /a/b/saved.pdf.
    SaveResult save(const NoteSaveRequest &request) override
    {
        std::shared_future<void> gate;
        SaveResult result = QUrl::fromLocalFile(request.saveFolder.toLocalFile() + QStringLiteral("/saved.pdf"));
        {
            QMutexLocker lock(&m_mutex);
            m_requests.append(request);
            if (!m_results.isEmpty())
                result = m_results.takeFirst();
            gate = m_gate;
        }
        // Counts a save waiting at the gate too, so a test can tell from running() that it has got
        // there.
        ++m_running;
        if (gate.valid())
            gate.wait();
        --m_running;
        return result;
    }
    void forgetReplacedNote(const QUrl &oldFileURL) override { forgotten.append(oldFileURL); }

    void queue(const SaveResult &result)
    {
        QMutexLocker lock(&m_mutex);
        m_results.append(result);
    }
    QList<NoteSaveRequest> requests() const
    {
        QMutexLocker lock(&m_mutex);
        return m_requests;
    }
    void hold()
    {
        QMutexLocker lock(&m_mutex);
        m_release = std::promise<void>();
        m_gate = m_release.get_future().share();
    }
    void release()
    {
        QMutexLocker lock(&m_mutex);
        // Does nothing without a hold. Clearing the gate lets later saves through and keeps a
        // second release from setting the promise twice, which would throw.
        if (m_gate.valid()) {
            m_release.set_value();
            m_gate = {};
        }
    }
    int running() const { return m_running; }

    QList<QUrl> forgotten;

private:
    mutable QMutex m_mutex;
    QList<NoteSaveRequest> m_requests;
    QList<SaveResult> m_results;
    std::promise<void> m_release;
    std::shared_future<void> m_gate;
    std::atomic<int> m_running{0};
};

// Keeps every dialog open until the test answers it.
class FakePanelDialogs final : public PanelDialogs
{
public:
    struct Alert
    {
        SaveFailureAlert alert;
        std::function<void(SaveFailureAlert::Button)> respond;
    };
    struct Folder
    {
        FolderRequest request;
        std::function<void(std::optional<QUrl>)> respond;
    };

    void showAlert(QWidget *, const SaveFailureAlert &alert,
                   std::function<void(SaveFailureAlert::Button)> response) override
    {
        alerts.append({alert, std::move(response)});
    }
    void chooseFolder(QWidget *, const FolderRequest &request,
                      std::function<void(std::optional<QUrl>)> completion) override
    {
        folders.append({request, std::move(completion)});
    }

    QList<Alert> alerts;
    QList<Folder> folders;
};

} // namespace quillane
