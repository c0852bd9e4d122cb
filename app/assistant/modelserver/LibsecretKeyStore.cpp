/*
 * Keeps a single secret string in the desktop's secret service through libsecret's blocking calls,
 * so a caller waits until the service answers. Reading, storing and clearing pass the same schema
 * and "purpose" attribute and so address the same item.
 */
#include "app/assistant/modelserver/LibsecretKeyStore.h"

#include <QLoggingCategory>

// GLib headers use `signals` as a field name.
#undef signals
#include <libsecret/secret.h>

namespace quillane {

Q_LOGGING_CATEGORY(lcLibsecretKeyStore, "com.quillane.LibsecretKeyStore")

namespace {

const SecretSchema *schema()
{
    // Static because libsecret gets a pointer to it; the null-named entry ends the attribute list.
    static const SecretSchema s = {
        "com.quillane.RemoteModelServer",
        SECRET_SCHEMA_NONE,
        {{"purpose", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &s;
}

// The error's own message never carries the secret, but it is still kept to the debug level.
void report(const char *what, GError *error)
{
    // Callers pass their error unconditionally, null after success; a non-null one is freed here
    // and must not be used afterwards.
    if (!error)
        return;
    qCWarning(lcLibsecretKeyStore) << what << "failed";
    qCDebug(lcLibsecretKeyStore) << error->message;
    g_error_free(error);
}

} // namespace

std::optional<QString> LibsecretKeyStore::readKey()
{
    GError *error = nullptr;
    gchar *secret = secret_password_lookup_sync(schema(), nullptr, &error, "purpose", "api-key", nullptr);
    report("Reading the remote server key", error);
    // Null without an error means no key is stored; the caller gets nullopt for that and for a
    // failed lookup alike.
    if (!secret)
        return std::nullopt;
    const QString key = QString::fromUtf8(secret);
    secret_password_free(secret);
    return key;
}

bool LibsecretKeyStore::writeKey(const QString &key)
{
    GError *error = nullptr;
    const QByteArray utf8 = key.toUtf8();
    // Storing under the same attributes replaces the earlier key.
    const gboolean ok = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT,
                                                   "Quillane remote model server key", utf8.constData(), nullptr,
                                                   &error, "purpose", "api-key", nullptr);
    report("Storing the remote server key", error);
    return ok;
}

bool LibsecretKeyStore::clearKey()
{
    GError *error = nullptr;
    secret_password_clear_sync(schema(), nullptr, &error, "purpose", "api-key", nullptr);
    // The call's own result is also false when nothing matched, so success is judged by the error:
    // clearing an absent key returns true.
    const bool ok = error == nullptr;
    report("Clearing the remote server key", error);
    return ok;
}

} // namespace quillane
