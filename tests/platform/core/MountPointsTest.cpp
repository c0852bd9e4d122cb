#include "platform/core/MountPoints.h"

#include "tests/support/TestSupport.h"

#include <QFile>
#include <QFileInfo>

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

// Links on this machine, with a table that mounts a share (FUSE) and a second disk inside the
// test's folder: a path is taken to the file system it leads to, its links followed on the local
// disks only, and nothing on the share is looked at.
TEST(MountPoints, APathLeadsToTheFileSystemItsLocalLinksReach)
{
    const testsupport::TempDir dir;
    const QString root = QFileInfo(dir.path()).canonicalFilePath();
    const QString share = root + QStringLiteral("/share");
    const QString disk = root + QStringLiteral("/disk");
    const QString matters = dir.mkdir(QStringLiteral("local/Matters"));
    dir.mkdir(QStringLiteral("local/Matters/013456 - SMITH John"));
    dir.mkdir(QStringLiteral("disk/Clients/Current"));
    dir.mkdir(QStringLiteral("disk/Clients/Files/020001 - DOE Jane"));
    dir.mkdir(QStringLiteral("share/Matters/030003 - BROWN Ann"));
    const QByteArray table = "22 1 8:1 / / rw - ext4 /dev/sda1 rw\n"
                             "30 22 8:2 / "
                             + QFile::encodeName(disk)
                             + " rw shared:2 - xfs /dev/sdb1 rw\n"
                               "41 22 0:50 / "
                             + QFile::encodeName(share) + " rw,nosuid - fuse.unanswering share rw\n";
    const auto link = [&](const QString &target, const QString &name) {
        EXPECT_TRUE(QFile::link(target, matters + u'/' + name)) << qPrintable(name);
    };
    link(disk + QStringLiteral("/Clients/Files/020001 - DOE Jane"), QStringLiteral("to the disk"));
    link(share + QStringLiteral("/Matters/030003 - BROWN Ann"), QStringLiteral("to the share"));
    link(QStringLiteral("to the share"), QStringLiteral("chain"));
    link(QStringLiteral("../../share/Matters/030003 - BROWN Ann"), QStringLiteral("relative"));
    link(disk + QStringLiteral("/Clients/Current"), QStringLiteral("current"));
    // ".." after a link climbs from where the link leads, not from where it is written.
    link(QStringLiteral("current/../Files/020001 - DOE Jane"), QStringLiteral("beside current"));
    link(QStringLiteral("loop b"), QStringLiteral("loop a"));
    link(QStringLiteral("loop a"), QStringLiteral("loop b"));
    link(share, QStringLiteral("the whole share"));
    link(QStringLiteral("/"), QStringLiteral("the root"));
    // A link on the share back to the local disk is the share's to answer: it is never read.
    ASSERT_TRUE(QFile::link(matters, share + QStringLiteral("/back home")));

    const struct
    {
        QString path;
        QString mountPoint;
    } cases[] = {
        {matters + QStringLiteral("/013456 - SMITH John"), QStringLiteral("/")},
        {matters + QStringLiteral("/to the disk"), disk},
        {matters + QStringLiteral("/to the disk/Correspondence"), disk},
        {matters + QStringLiteral("/to the share"), share},
        {matters + QStringLiteral("/to the share/Correspondence/2026-01-08 01 File Note.md"), share},
        {matters + QStringLiteral("/chain"), share},
        {matters + QStringLiteral("/relative"), share},
        {matters + QStringLiteral("/beside current"), disk},
        {matters + QStringLiteral("/current/../Files"), disk},
        {matters + QStringLiteral("/the whole share"), share},
        {matters + QStringLiteral("/the root") + share, share},
        {share + QStringLiteral("/back home/013456 - SMITH John"), share},
        {matters + QStringLiteral("/not there/Correspondence"), QStringLiteral("/")},
        {matters + QStringLiteral("/loop a"), QStringLiteral("/")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(MountPoints::reachedBy(c.path, table), c.mountPoint) << qPrintable(c.path);
    // With no table, no file system is known to be local and no link is followed.
    EXPECT_EQ(MountPoints::reachedBy(matters + QStringLiteral("/to the disk"), QByteArray()), QStringLiteral("/"));
}
