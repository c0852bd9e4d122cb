#pragma once

#include "app/requests/NotePanelFunnel.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QUrl>

namespace quillane {

// Remembers every panel opened, file revealed, toast shown and unknown matter reported, in order,
// and counts the folder names refused.
class FakeNotePanelFunnel final : public NotePanelFunnel
{
public:
    QList<QUrl> opened;
    QList<QUrl> revealed;
    QList<QPair<QString, QString>> toasts;
    QList<QString> unknownMatters;
    int folderNamesRefused = 0;

    void openNotePanelForFolder(const QUrl &folder) override { opened.append(folder); }
    void revealInFileManager(const QUrl &file) override { revealed.append(file); }
    void showFailureToast(const QString &message, const QString &detail) override { toasts.append({message, detail}); }
    void reportUnknownMatter(const QString &matterNumber) override { unknownMatters.append(matterNumber); }
    void reportFolderNameRefused() override { ++folderNamesRefused; }
};

} // namespace quillane
