#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

namespace quillane {

// One entry of the local search index. The index stores it as given and keys it by
// `uniqueIdentifier`; indexing an item with an identifier already present replaces it.
struct SearchableItem
{
    QString uniqueIdentifier;
    QString domainIdentifier;
    QString contentType; // MIME type name, e.g. "application/pdf"
    QString title;
    QString displayName;
    QString contentDescription;
    QString textContent;
    QStringList keywords;
    QString contentURL; // absolute URL text
    QDateTime contentCreationDate;
    QDateTime metadataModificationDate;
    // Absent: the item never expires.
    std::optional<QDateTime> expirationDate;
    // The application's record tied to the item (JSON), with its priority; empty when none.
    QByteArray associatedEntity;
    int associatedEntityPriority = 0;

    bool operator==(const SearchableItem &) const = default;
};

} // namespace quillane
