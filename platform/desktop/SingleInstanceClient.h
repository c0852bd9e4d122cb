#pragma once

#include "platform/core/Result.h"
#include "platform/desktop/SingleInstanceAddress.h"

#include <chrono>
#include <functional>
#include <string>
#include <vector>

struct DBusConnection;

namespace quillane {

// The side of a later launch: hands what it was given to the running instance (SingleInstanceService).
// Plain C++ over libdbus, so that a launch forwards its link before any Qt or GUI library is loaded;
// the application uses it too, for the launch that finds another instance owning the name.
class SingleInstanceClient
{
public:
    // Connects to the session bus at once; `busAvailable` tells whether that worked.
    explicit SingleInstanceClient(std::string serviceName = SingleInstanceAddress::kServiceName,
                                  std::chrono::milliseconds callTimeout = std::chrono::seconds(5));
    ~SingleInstanceClient();
    SingleInstanceClient(const SingleInstanceClient &) = delete;
    SingleInstanceClient &operator=(const SingleInstanceClient &) = delete;

    bool busAvailable() const { return m_connection != nullptr; }
    bool instanceIsRunning() const;
    // Waits until the running instance owns its name (it may still be starting); false when it
    // doesn't within `timeout`, or the bus goes, or `giveUp` (asked every 50 ms while the name has
    // no owner) says there is nothing left to wait for.
    bool waitForInstance(std::chrono::milliseconds timeout, const std::function<bool()> &giveUp = {}) const;
    // Each gives the bus's error message on failure (its name when it has no message).
    Result<void, std::string> handleURL(const std::string &url) const;
    Result<void, std::string> reopen() const;
    Result<void, std::string> newNoteForItems(const std::vector<std::string> &paths) const;
    Result<void, std::string> reportFolderNameRefused() const;

private:
    Result<void, std::string> call(const char *method, const std::vector<std::string> *items,
                                   const std::string *text) const;

    DBusConnection *m_connection = nullptr;
    std::string m_connectError;
    std::string m_serviceName;
    std::chrono::milliseconds m_callTimeout;
};

} // namespace quillane
