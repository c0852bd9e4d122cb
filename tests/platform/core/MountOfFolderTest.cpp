#include "platform/core/MountOfFolder.h"

#include <QMap>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// A home on a disk of its own and two shares; the local matters folder holds links onto a share
// and onto the local disk, and the share holds a link back, which must never be read.
const QByteArray homeAndShares = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                                 "30 22 8:2 / /home rw,relatime shared:2 - btrfs /dev/sda2 rw\n"
                                 "41 22 0:50 / /mnt/share rw,nosuid - fuse.unanswering server rw\n"
                                 "42 22 0:51 / /mnt/Client\\040Files rw - nfs4 nas:/c rw\n";
const QMap<QString, QString> linksOnDisk{
    {"/home/jane/Matters/On the share", "/mnt/share/Matters/020001"},
    {"/home/jane/Matters/Relative", "../../../mnt/Client Files/020002"},
    {"/home/jane/Matters/Here", "/home/jane/Local/014333"},
    {"/home/jane/Matters/Root", "/"},
    {"/mnt/share/Matters/Back home", "/home/jane/Local"},
    {"/mnt/share", "/home/jane"},
    {"/home/jane/Loop", "/home/jane/Loop"},
};

TEST(MountOfFolder, LinksOnLocalDisksAreFollowedAndNothingOnAShareIsRead)
{
    const struct
    {
        QString path;
        QString mountPoint;
    } cases[] = {
        {"/home/jane/Local/014333", "/home"},
        {"/home/jane/Matters/On the share/Correspondence", "/mnt/share"},
        {"/home/jane/Matters/Relative", "/mnt/Client Files"},
        {"/home/jane/Matters/Here/Correspondence", "/home"},
        {"/home/jane/Matters/Root/etc", "/"},
        // A link on the share leads nowhere else, for it is never read.
        {"/mnt/share/Matters/Back home/014333", "/mnt/share"},
        {"/mnt/share", "/mnt/share"},
        {"/home/jane/Loop/x", "/home"},
        {"/home/jane/../../etc/./hosts", "/"},
    };
    QStringList read;
    const MountOfFolder::LinkReader readLink = [&](const QString &path) -> std::optional<QString> {
        read << path;
        return linksOnDisk.contains(path) ? std::optional<QString>(linksOnDisk.value(path)) : std::nullopt;
    };
    for (const auto &c : cases)
        EXPECT_EQ(MountOfFolder::of(c.path, homeAndShares, readLink), c.mountPoint) << qPrintable(c.path);
    for (const QString &path : read)
        EXPECT_FALSE(path.startsWith("/mnt/")) << qPrintable(path) << " was read on a share";
}

} // namespace
