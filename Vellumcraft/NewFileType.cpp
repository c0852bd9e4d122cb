#include "Vellumcraft/NewFileType.h"

namespace quillane {

const QList<NewFileType> &NewFileType::allCases()
{
    static const QList<NewFileType> all{textFile, markdownFile, richTextFile};
    return all;
}

QString NewFileType::storedValue() const
{
    switch (m_value) {
    case textFile:
        return QStringLiteral("txt");
    case markdownFile:
        return QStringLiteral("md");
    case richTextFile:
        return QStringLiteral("rtf");
    }
    return {};
}

std::optional<NewFileType> NewFileType::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<NewFileType>(stored);
}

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
