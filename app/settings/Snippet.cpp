/*
 * Writes a snippet as a JSON object and reads it back, stopping at the first field that fails:
 * with both id and text missing, only the id's error is returned.
 */
#include "app/settings/Snippet.h"

namespace quillane {

QJsonObject Snippet::toJson() const
{
    return QJsonObject{
        {QStringLiteral("id"), json::uuidToJson(id)}, {QStringLiteral("name"), name}, {QStringLiteral("text"), text}};
}

json::Decoded<Snippet> Snippet::fromJson(const QJsonValue &value)
{
    auto object = json::objectFromJson(value);
    if (!object)
        return object.error();
    auto id = json::requiredField<QUuid>(object.value(), QStringLiteral("id"), json::uuidFromJson);
    if (!id)
        return id.error();
    auto name = json::requiredField<QString>(object.value(), QStringLiteral("name"), json::stringFromJson);
    if (!name)
        return name.error();
    auto text = json::requiredField<QString>(object.value(), QStringLiteral("text"), json::stringFromJson);
    if (!text)
        return text.error();
    // The values follow the struct's declaration order; name and text are both QString, so
    // swapping them would still compile.
    return Snippet{id.value(), name.value(), text.value()};
}

} // namespace quillane
