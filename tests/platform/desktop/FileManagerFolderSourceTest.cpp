#include "platform/desktop/FileManagerFolderSource.h"
#include "tests/support/TestSupport.h"

#include <QDBusConnection>
#include <QDBusMetaType>

#include <gtest/gtest.h>

#include <future>

using namespace quillane;

namespace {

using WindowMap = QMap<QString, QStringList>;

// The part of a file manager that publishes its windows' folders.
class FakeFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    Q_PROPERTY(WindowMap OpenWindowsWithLocations READ locations)
public:
    WindowMap locations() const { return m_locations; }
    WindowMap m_locations;
};

// A file manager that owns the name but offers the property in another shape.
class OddFileManager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.FileManager1")
    Q_PROPERTY(QStringList OpenWindowsWithLocations READ locations)
public:
    QStringList locations() const { return {"file:///m"}; }
};

// Asks off the main thread, as the application's lookup queue does, while this thread serves the
// fake file manager.
std::optional<FileManagerFolderSource::WindowLocations> askFolders(const FileManagerFolderSource &source)
{
    auto answer = std::async(std::launch::async, [&] { return source.openWindowLocations(); });
    EXPECT_TRUE(
        testsupport::waitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }));
    return answer.get();
}

TEST(FileManagerFolderSourceTest, ReadsTheWindowsThatTheFileManagerPublishes)
{
    qDBusRegisterMetaType<WindowMap>();
    const FileManager1FolderSource source("org.freedesktop.FileManager1", 2000);
    EXPECT_EQ(askFolders(source), std::nullopt); // nobody owns the name; nothing is started

    QDBusConnection fm = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-file-manager");
    FakeFileManager manager;
    manager.m_locations = {{"/org/gnome/Nautilus/window/1", {"file:///m/013456", "file:///m/other"}},
                           {"/org/gnome/Nautilus/window/2", {}}};
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &manager, QDBusConnection::ExportAllProperties));
    ASSERT_TRUE(fm.registerService("org.freedesktop.FileManager1"));
    EXPECT_EQ(askFolders(source), manager.m_locations);

    fm.unregisterObject("/org/freedesktop/FileManager1");
    OddFileManager odd;
    ASSERT_TRUE(fm.registerObject("/org/freedesktop/FileManager1", &odd, QDBusConnection::ExportAllProperties));
    EXPECT_EQ(askFolders(source), std::nullopt);
    fm.unregisterObject("/org/freedesktop/FileManager1");
    EXPECT_EQ(askFolders(source), std::nullopt); // the owner has no such object
    fm.unregisterService("org.freedesktop.FileManager1");
    QDBusConnection::disconnectFromBus("fake-file-manager");
}

} // namespace

#include "FileManagerFolderSourceTest.moc"
