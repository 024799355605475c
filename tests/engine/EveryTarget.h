#pragma once

#include "SignalGenerators.h"

#include "engine/SimdTargets.h"

#include <gtest/gtest.h>

#include <ostream>
#include <tuple>

namespace vorlund::test
{

// What the suites that run every vector target against the scalar code
// share: a programme named in the cases' names, and cases of a programme, a
// channel count and a block length that allow every target again after each.
struct Programme
{
    const char* name;
    Signal signal;
};

inline void PrintTo (const Programme& programme, std::ostream* os) { *os << programme.name; }

class EveryTargetCase : public ::testing::TestWithParam<std::tuple<Programme, int /* channels */, int /* block */>>
{
protected:
    void TearDown() override { simd::allowAllTargets(); }
};

} // namespace vorlund::test
