#include "platform/core/MountPoints.h"

#include <gtest/gtest.h>

using namespace quillane;

namespace {

// What a mount table holds: a root, a home on a disk of its own, shares beneath them, one with a
// blank in its name as the kernel writes it.
const QByteArray table = "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
                         "30 22 8:2 / /home rw,relatime shared:2 - ext4 /dev/sda2 rw\n"
                         "41 30 0:50 / /home/jane/Firm rw,nosuid - fuse.sshfs server:/ rw\n"
                         "42 41 0:51 / /home/jane/Firm/Archive rw - nfs4 nas:/archive rw\n"
                         "43 22 0:52 / /mnt/Client\\040Files rw - cifs //nas/c rw\n";

TEST(MountPoints, APathLiesOnTheDeepestMountThatHoldsItByName)
{
    const struct
    {
        QString path;
        QString mountPoint;
    } cases[] = {
        {QStringLiteral("/etc/hosts"), QStringLiteral("/")},
        {QStringLiteral("/home"), QStringLiteral("/home")},
        {QStringLiteral("/home/jane/Local/013456"), QStringLiteral("/home")},
        {QStringLiteral("/home/jane/Firm"), QStringLiteral("/home/jane/Firm")},
        {QStringLiteral("/home/jane/Firm/Matters/013456/Correspondence"), QStringLiteral("/home/jane/Firm")},
        {QStringLiteral("/home/jane/Firm/Archive/2019"), QStringLiteral("/home/jane/Firm/Archive")},
        // A name that only begins like a mount point is beside it, not on it.
        {QStringLiteral("/home/jane/Firmware/notes"), QStringLiteral("/home")},
        {QStringLiteral("/mnt/Client Files/013456"), QStringLiteral("/mnt/Client Files")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MountPoints::of(c.path, table), c.mountPoint) << qPrintable(c.path);
    EXPECT_EQ(MountPoints::of(QStringLiteral("/home/jane"), QByteArray()), QStringLiteral("/"));
}

} // namespace
