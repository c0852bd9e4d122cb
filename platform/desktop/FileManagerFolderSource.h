#pragma once

#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace quillane {

// The folders that the file manager's windows show, as the file manager itself publishes them.
class FileManagerFolderSource
{
public:
    // Location URIs of each open window (tabs in the file manager's order), keyed by the window's
    // D-Bus object path.
    using WindowLocations = QMap<QString, QStringList>;

    virtual ~FileManagerFolderSource() = default;

    // Absent when no file manager answers. Bounded in time; safe from any thread, never the main one
    // in the application, since the answer may take up to the timeout.
    virtual std::optional<WindowLocations> openWindowLocations() const = 0;
};

// The org.freedesktop.FileManager1 property "OpenWindowsWithLocations" (a{sas}), which GNOME's
// file manager publishes. The service is never started for the question: when nobody owns the bus
// name, or the owner doesn't offer the property, there is no answer.
class FileManager1FolderSource final : public FileManagerFolderSource
{
public:
    static constexpr const char *kDefaultService = "org.freedesktop.FileManager1";

    explicit FileManager1FolderSource(QString service = QString::fromLatin1(kDefaultService), int timeoutMs = 1000);

    std::optional<WindowLocations> openWindowLocations() const override;

    // Reads the property's value as it comes off the bus; absent when it is not an a{sas}.
    static std::optional<WindowLocations> fromDBusValue(const QVariant &value);

private:
    QString m_service;
    int m_timeoutMs;
};

} // namespace quillane
