/*
 * Turns a policy into its stored text and back, with one reader that may find no case and another
 * that falls back to preferOnDevice.
 */
#include "Vellumcraft/AIComputePolicy.h"

namespace quillane {

const QList<AIComputePolicy> &AIComputePolicy::allCases()
{
    static const QList<AIComputePolicy> all{onDeviceOnly, preferOnDevice, preferPrivateCloud};
    return all;
}

QString AIComputePolicy::storedValue() const
{
    switch (m_value) {
    case onDeviceOnly:
        return QStringLiteral("onDeviceOnly");
    case preferOnDevice:
        return QStringLiteral("preferOnDevice");
    case preferPrivateCloud:
        return QStringLiteral("preferPrivateCloud");
    }
    // Reached only when m_value holds none of the three cases, as after casting a stray number;
    // gives a null string.
    return {};
}

std::optional<AIComputePolicy> AIComputePolicy::fromStoredValue(QStringView stored)
{
    return json::caseWithStoredValue<AIComputePolicy>(stored);
}

AIComputePolicy AIComputePolicy::fromStoredValueOrDefault(QStringView stored)
{
    return fromStoredValue(stored).value_or(preferOnDevice);
}

} // namespace quillane
