#pragma once

#include "app/requests/NotePanelFunnel.h"

#include <QDateTime>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace quillane {

// Remembers every panel opened, file revealed, toast shown and unknown matter reported, in order,
// and counts the folder names refused and the requests for a panel.
class FakeNotePanelFunnel final : public NotePanelFunnel
{
public:
    QList<QUrl> opened;
    QList<QUrl> revealed;
    QList<QPair<QString, QString>> toasts;
    QList<QString> unknownMatters;
    int folderNamesRefused = 0;

    // Every request for a panel takes a turn, as the application's funnel counts them.
    quint64 turns = 0;
    std::function<bool()> takeTurn() override
    {
        const quint64 turn = ++turns;
        return [this, turn] { return turns == turn; };
    }
    // When the latest turn was taken, as the test dates it.
    QDateTime latestTurnAt;
    bool overtakenSince(const QDateTime &asked) const override
    {
        return latestTurnAt.isValid() && asked < latestTurnAt;
    }
    void openNotePanelForFolder(const QUrl &folder) override
    {
        ++turns;
        opened.append(folder);
    }
    void revealInFileManager(const QUrl &file) override { revealed.append(file); }
    void showFailureToast(const QString &message, const QString &detail) override { toasts.append({message, detail}); }
    void reportUnknownMatter(const QString &matterNumber) override { unknownMatters.append(matterNumber); }
    void reportFolderNameRefused() override { ++folderNamesRefused; }
};

} // namespace quillane
