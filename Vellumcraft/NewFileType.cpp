/*
 * Writes kinds of file as JSON by walking allCases, not the input, so duplicates collapse, and
 * reads them back through fromJson.
 */
#include "Vellumcraft/NewFileType.h"

namespace quillane {

QJsonArray NewFileType::listToJson(const QList<NewFileType> &kinds)
{
    QJsonArray out;
    for (NewFileType t : allCases()) {
        if (kinds.contains(t))
            out.append(t.storedValue());
    }
    return out;
}

json::Decoded<QList<NewFileType>> NewFileType::listFromJson(const QJsonValue &v)
{
    return json::listFromJson<NewFileType>(v, &NewFileType::fromJson);
}

} // namespace quillane
