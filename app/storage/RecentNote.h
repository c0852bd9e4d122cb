#pragma once

#include "Vellumcraft/CallDirection.h"
#include "Vellumcraft/JsonCoding.h"
#include "Vellumcraft/LayoutConstants.h"
#include "app/settings/MatterContextResolver.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <QUuid>

#include <optional>

namespace quillane {

// One of the last saved notes, as the recent-notes list keeps it. Built by name
// (`RecentNote{.id = …}`), so that two fields of one type can't change places unseen; a field left
// out keeps its default.
struct RecentNote
{
    QUuid id{};
    QUrl fileURL{}; // the note's primary file
    std::optional<QString> matterNumber{};
    std::optional<QString> clientName{};
    QString noteTypeName{}; // as written in the note (a custom type name when one was given)
    std::optional<QString> noteDescription{};
    std::optional<QString> telephoneNumber{};
    std::optional<int> durationMinutes{};
    QString bodyText{};
    QString outputFormat{}; // "pdf", "markdown" or "both"
    QDateTime createdAt{};
    std::optional<QByteArray> bookmarkData{}; // platform/core/Bookmark data of fileURL
    std::optional<QUuid> noteTypeID{};
    std::optional<QStringList> attendees{};
    std::optional<QString> counterparty{};
    std::optional<CallDirection> callDirection{};
    // The minutes as the user typed them, before rounding up to the billing unit: an amendment starts
    // from these and bills from them again. Absent in records written before they were kept.
    std::optional<int> typedDurationMinutes{};
    // The matter folder the note was saved for. The file's own folder can't say it: notes are saved
    // in a matter's subfolder ("Correspondence"), and a folder whose name reads as no matter is the
    // matter only because it was chosen. Absent in records written before it was kept.
    std::optional<QString> matterFolderPath{};
    // Set by withMatterFolder, never stored: matterFolderPath is the folder found for the note under
    // the configuration, which may lie further up than a save could have named (the matter above an
    // earlier version's note in "Misc/2024"), so it is taken as it is.
    bool matterFolderFound{};

    bool operator==(const RecentNote &) const = default;

    // The note's matter folder: the one withMatterFolder found; else the one it was saved for while
    // that is still the folder holding the file or the one above it (SaveFolderMatter::admits,
    // whatever the subfolders are named); else (a record of an earlier version, a file moved
    // elsewhere since, or a record naming a folder no save could have given) the folder that holds
    // it. `withMatterFolder` gives records of either kind their matter folder.
    QString matterFolder() const;
    // A copy that names its matter folder: the one it was saved for while SaveFolderMatter admits it
    // for the folder holding the file; else, for the folder holding the file, its parent when it is
    // one of the configuration's matter subfolders, or the matter folder the resolver finds from it.
    RecentNote withMatterFolder(const MatterContextResolver::Configuration &configuration) const;
    // Each of `notes`, in order, naming its matter folder as withMatterFolder does.
    static QList<RecentNote> withMatterFolders(const QList<RecentNote> &notes,
                                               const MatterContextResolver::Configuration &configuration);
    // "013456 SMITH John", or the name of the matter folder.
    QString matterLabel() const;
    // Matter, type, description, duration and date joined with " — ", for the menu item.
    QString menuTitle(LayoutConstants::TimeFormat timeFormat) const;
    // The date and time for the menu item's tooltip.
    QString dateText(LayoutConstants::TimeFormat timeFormat) const;

    // The stored JSON object (absent optional fields left out).
    QJsonObject toJson() const;
    // Fails when a required member is missing, a member has the wrong type, the URL does not
    // parse, names no file on this computer or a path longer than any, or the call direction is not
    // one of the two; extra members are ignored, and so is a matter folder longer than any path.
    static json::Decoded<RecentNote> fromJson(const QJsonValue &value);
    // A "file" URL with no host (or "localhost") and an absolute path free of NULs.
    static bool isLocalFileURL(const QUrl &url);

    Q_DECLARE_TR_FUNCTIONS(RecentNote)

private:
    // matterFolderPath while SaveFolderMatter admits it for the folder holding the file.
    std::optional<QString> savedForMatterFolder() const;
};

// Matter number and client name, each trimmed of blanks and tabs, the empty ones left out,
// joined with one space ("013456 SMITH John"); empty when neither is left. Menus and search
// items name a note's matter this way.
QString joinedMatterNumberAndClient(const std::optional<QString> &matterNumber,
                                    const std::optional<QString> &clientName);

} // namespace quillane

Q_DECLARE_METATYPE(quillane::RecentNote)
