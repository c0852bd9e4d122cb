/*
 * Hands a later launch's request to the running instance over a private libdbus connection, opened
 * by the constructor and closed by the destructor. The request methods all go through call(),
 * which sends one method call and blocks until a reply, an error or the timeout. No main loop
 * drives the connection, so waitForInstance reads incoming signals itself while the name has no
 * owner. When connecting failed, m_connection stays null: the queries answer false and each
 * request returns the stored connect error.
 */
#include "platform/desktop/SingleInstanceClient.h"

#include <dbus/dbus.h>

#include <algorithm>

namespace quillane {

namespace {

// A DBusError that frees itself.
struct BusError
{
    DBusError error;
    BusError() { dbus_error_init(&error); }
    ~BusError() { dbus_error_free(&error); }
    BusError(const BusError &) = delete;
    BusError &operator=(const BusError &) = delete;
    bool isSet() const { return dbus_error_is_set(&error); }
    std::string text() const
    {
        if (error.message && *error.message)
            return error.message;
        // libdbus leaves both fields null while no error is set, and a std::string must not be
        // built from null.
        return error.name ? error.name : "";
    }
};

bool isOwnerChangeOf(DBusMessage *message, const std::string &name)
{
    if (!dbus_message_is_signal(message, DBUS_INTERFACE_DBUS, "NameOwnerChanged"))
        return false;
    const char *changed = nullptr;
    const char *oldOwner = nullptr;
    const char *newOwner = nullptr;
    if (!dbus_message_get_args(message, nullptr, DBUS_TYPE_STRING, &changed, DBUS_TYPE_STRING, &oldOwner,
                               DBUS_TYPE_STRING, &newOwner, DBUS_TYPE_INVALID))
        return false;
    // An empty new owner means the name was given up: (name, "", ":1.42") counts, (name, ":1.42",
    // "") does not.
    return name == changed && *newOwner != '\0';
}

} // namespace

SingleInstanceClient::SingleInstanceClient(std::string serviceName, std::chrono::milliseconds callTimeout)
    : m_serviceName(std::move(serviceName)), m_callTimeout(callTimeout)
{
    BusError error;
    // A connection of its own: the application's Qt connection to the same bus stays untouched.
    m_connection = dbus_bus_get_private(DBUS_BUS_SESSION, &error.error);
    if (!m_connection) {
        m_connectError = error.text();
        return;
    }
    // Losing the bus is an error of the call under way, never a reason to end the program.
    dbus_connection_set_exit_on_disconnect(m_connection, FALSE);
}

SingleInstanceClient::~SingleInstanceClient()
{
    if (m_connection) {
        // libdbus requires a private connection to be closed before its last reference goes; unref
        // alone does not close it.
        dbus_connection_close(m_connection);
        dbus_connection_unref(m_connection);
    }
}

bool SingleInstanceClient::instanceIsRunning() const
{
    if (!m_connection)
        return false;
    BusError error;
    // A failed query also yields false, so an unreachable bus looks the same as a name without an
    // owner.
    return dbus_bus_name_has_owner(m_connection, m_serviceName.c_str(), &error.error);
}

bool SingleInstanceClient::waitForInstance(std::chrono::milliseconds timeout, const std::function<bool()> &giveUp) const
{
    if (!m_connection)
        return false;
    // Nearly always the instance answers already; the watch costs a round trip to the bus.
    if (instanceIsRunning())
        return true;
    const std::string rule = "type='signal',sender='" DBUS_SERVICE_DBUS "',interface='" DBUS_INTERFACE_DBUS
                             "',member='NameOwnerChanged',arg0='"
                             + m_serviceName + "'";
    BusError error;
    // Passing an error makes libdbus wait for the bus's reply, so the match is active before the
    // owner is asked for again.
    dbus_bus_add_match(m_connection, rule.c_str(), &error.error);
    // Asked after the match is in place, so a name taken in between is not missed.
    if (instanceIsRunning())
        return true;
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    constexpr std::chrono::milliseconds giveUpInterval{50};
    bool owned = false;
    while (!owned) {
        // Rounded up, so 0.4 ms left waits 1 ms instead of counting as 0 and ending early. With
        // giveUp set, 2000 ms left becomes a 50 ms wait, while 20 ms stays 20.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
        if (giveUp)
            left = std::min(left, giveUpInterval);
        // This only moves bytes and queues messages, which are popped below; it returns false once
        // the connection is lost.
        if (left.count() <= 0 || !dbus_connection_read_write(m_connection, int(left.count())))
            break;
        while (DBusMessage *message = dbus_connection_pop_message(m_connection)) {
            owned = owned || isOwnerChangeOf(message, m_serviceName);
            dbus_message_unref(message);
        }
        // Asked after the queue is drained, so an owner that has just appeared wins over giving
        // up.
        if (!owned && giveUp && giveUp())
            break;
    }
    dbus_bus_remove_match(m_connection, rule.c_str(), nullptr);
    // The last query catches an owner that no signal reported, for instance when adding the match
    // failed.
    return owned || instanceIsRunning();
}

// Callers pass text for one string argument, items for an array of strings, or neither for a
// method without arguments. Returning a string means failure, returning {} success.
Result<void, std::string> SingleInstanceClient::call(const char *method, const std::vector<std::string> *items,
                                                     const std::string *text) const
{
    if (!m_connection)
        return m_connectError;
    // libdbus ends the program on text that isn't UTF-8; a launch's text was made valid when read.
    const auto invalid = [](const std::string &value) { return !dbus_validate_utf8(value.c_str(), nullptr); };
    if ((text && invalid(*text)) || (items && std::any_of(items->begin(), items->end(), invalid)))
        return std::string("The request is not valid UTF-8");

    DBusMessage *message = dbus_message_new_method_call(m_serviceName.c_str(), SingleInstanceAddress::kObjectPath,
                                                        SingleInstanceAddress::kInterface, method);
    if (!message)
        return std::string("Out of memory");
    // Only a running instance may answer; the bus must not start one.
    dbus_message_set_auto_start(message, FALSE);
    bool appended = true;
    DBusMessageIter arguments;
    dbus_message_iter_init_append(message, &arguments);
    if (text) {
        const char *value = text->c_str();
        appended = dbus_message_iter_append_basic(&arguments, DBUS_TYPE_STRING, &value);
    }
    if (items) {
        DBusMessageIter array;
        // The array is opened even for an empty list, so the call still carries the "as" argument
        // the method declares.
        appended = dbus_message_iter_open_container(&arguments, DBUS_TYPE_ARRAY, DBUS_TYPE_STRING_AS_STRING, &array);
        for (const std::string &item : *items) {
            const char *value = item.c_str();
            appended = appended && dbus_message_iter_append_basic(&array, DBUS_TYPE_STRING, &value);
        }
        appended = dbus_message_iter_close_container(&arguments, &array) && appended;
    }
    if (!appended) {
        dbus_message_unref(message);
        return std::string("Out of memory");
    }
    BusError error;
    // An error reply, such as the service's "No folder selected", comes back as null with the
    // error filled in, just like a timeout.
    DBusMessage *reply = dbus_connection_send_with_reply_and_block(m_connection, message, int(m_callTimeout.count()),
                                                                   &error.error);
    dbus_message_unref(message);
    if (!reply)
        return error.text();
    dbus_message_unref(reply);
    return {};
}

Result<void, std::string> SingleInstanceClient::handleURL(const std::string &url) const
{
    return call("HandleURL", nullptr, &url);
}

Result<void, std::string> SingleInstanceClient::reopen() const
{
    return call("Reopen", nullptr, nullptr);
}

Result<void, std::string> SingleInstanceClient::newNoteForItems(const std::vector<std::string> &paths) const
{
    return call("NewNoteForItems", &paths, nullptr);
}

Result<void, std::string> SingleInstanceClient::reportFolderNameRefused() const
{
    return call("ReportFolderNameRefused", nullptr, nullptr);
}

} // namespace quillane
