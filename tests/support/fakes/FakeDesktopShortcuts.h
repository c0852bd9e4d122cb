#pragma once

#include "platform/desktop/DesktopShortcuts.h"

namespace quillane {

// The desktop's own shortcuts as a test sets them; counts how often they were read.
class FakeDesktopShortcuts final : public DesktopShortcuts
{
public:
    QList<HotKeyCombination> heldCombinations() const override
    {
        ++m_reads;
        return held;
    }

    QList<HotKeyCombination> held;
    int reads() const { return m_reads; }

private:
    mutable int m_reads = 0;
};

} // namespace quillane
