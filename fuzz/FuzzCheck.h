#pragma once

#include <cstdlib>

// A broken invariant is a finding like a crash: aborting makes libFuzzer keep the input.
inline void check(bool condition)
{
    if (!condition)
        std::abort();
}
