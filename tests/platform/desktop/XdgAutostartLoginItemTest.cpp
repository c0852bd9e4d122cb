/*
 * Exercises the login item that is kept as an XDG autostart desktop file, both directly and
 * through LoginItemManager. The status is worked out from the file's contents and from whether the
 * program it names exists, so the tests change either one and read the status again. Everything is
 * written below a temporary directory, away from the user's own autostart entries.
 */
#include "app/desktop/LoginItemManager.h"
#include "platform/desktop/LoginItemService.h"
#include "tests/support/TestSupport.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace quillane;

namespace {

TEST(XdgAutostartTest, RegisteringWritesAnEntryThatStartsThisProgram)
{
    testsupport::TempDir dir;
    // The space and the apostrophe make the path need quoting in Exec; enabled is reported below
    // only if it reads back as the same path.
    const QString program = dir.writeFile("bin dir/quillane's app", "#!/bin/sh\n");
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    XdgAutostartLoginItem item(dir.filePath("autostart"), program);
    LoginItemManager manager(item);

    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
    EXPECT_TRUE(manager.setEnabled(true));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);

    // The entry now names a program that is gone. Turning the item off must still delete the file,
    // or the stale entry would stay behind.
    QFile::remove(program);
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(manager.setEnabled(false));
    EXPECT_FALSE(QFile::exists(item.entryPath()));
    EXPECT_EQ(item.status(), LoginItemStatus::notRegistered);
}

TEST(XdgAutostartTest, EntriesTheUserChangedOrBroke)
{
    // Stands in for the file system, so the results don't depend on what is installed on the
    // machine.
    const auto exists = [](const QString &program) { return program == "/usr/bin/quillane"; };
    struct Case
    {
        QByteArray contents;
        LoginItemStatus status;
    };
    const Case cases[] = {
        {"[Desktop Entry]\nExec=/usr/bin/quillane\n", LoginItemStatus::enabled},
        {"[Desktop Entry]\nExec=/usr/bin/quillane\nHidden=true\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nExec=/usr/bin/quillane\nX-GNOME-Autostart-enabled=false\n", LoginItemStatus::notRegistered},
        {"[Desktop Entry]\nExec=/opt/old/quillane\n", LoginItemStatus::notFound},
        {"[Desktop Entry]\nName=Quillane\n", LoginItemStatus::notFound},
        {"[Desktop Entry]\nExec=\"/usr/bin/quillane\n", LoginItemStatus::notFound},
        {"garbage without a group\n", LoginItemStatus::notFound},
        {"\xff\xfe\x00\x01", LoginItemStatus::notFound},
    };
    for (const Case &c : cases)
        EXPECT_EQ(XdgAutostartLoginItem::statusOfEntry(c.contents, exists), c.status) << c.contents.toStdString();
}

TEST(XdgAutostartTest, ABrokenEntryIsReplacedWhenTurnedOn)
{
    testsupport::TempDir dir;
    XdgAutostartLoginItem item(dir.filePath("autostart"), "/bin/sh");
    // The name must be the one the item reads; otherwise it would see no entry and report
    // notRegistered, not notFound.
    dir.writeFile("autostart/com.quillane.Quillane.desktop", "not an entry");
    EXPECT_EQ(item.status(), LoginItemStatus::notFound);
    EXPECT_TRUE(LoginItemManager(item).setEnabled(true));
    EXPECT_EQ(item.status(), LoginItemStatus::enabled);
}

} // namespace
