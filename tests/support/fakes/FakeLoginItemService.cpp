/*
 * Counts each attempt to register or unregister, then either returns the set failure with the
 * status untouched or changes the status.
 */
#include "tests/support/fakes/FakeLoginItemService.h"

namespace quillane {

Result<void, QString> FakeLoginItemService::registerItem()
{
    ++registerCount;
    if (!failure.isEmpty())
        return failure;
    m_status = statusAfterRegister;
    return {};
}

Result<void, QString> FakeLoginItemService::unregisterItem()
{
    ++unregisterCount;
    if (!failure.isEmpty())
        return failure;
    m_status = LoginItemStatus::notRegistered;
    return {};
}

} // namespace quillane
