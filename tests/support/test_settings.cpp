// The failure value and the process-wide switches.
#include <gtest/gtest.h>

#include "failValue.h"
#include "myUtils.h"

#include <cmath>
#include <cstring>
#include <limits>

namespace {
// Copying the bytes keeps the exact NaN pattern, sign and payload included, and avoids the
// undefined behaviour of reading the integer through a double pointer.
double fromBits(uint64_t bits)
{
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
} // namespace

TEST(FailureValue, IsExactlyOneQuietNaNPattern)
{
    const double f = REAL8FailNaN();
    uint64_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    // The comparison is on bits because a NaN compares unequal even to itself. The low part 0x1a1
    // is 417 in decimal, and the plain number 417.0 is checked below as a non-failure.
    EXPECT_EQ(bits, UINT64_C(0x7ff80000000001a1));
    EXPECT_TRUE(std::isnan(f));
    EXPECT_EQ(IsREAL8FailNaN(f), 1);
}

TEST(FailureValue, OtherNaNsAndNumbersAreNotFailures)
{
    // The volatile read keeps the division from being folded at compile time, so the NaN comes
    // from the running processor.
    volatile double zero = 0.0;
    const double others[] = {zero / zero,
                             std::numeric_limits<double>::quiet_NaN(),
                             fromBits(UINT64_C(0xfff80000000001a1)), // sign flipped
                             fromBits(UINT64_C(0x7ff80000000001a0)),
                             fromBits(UINT64_C(0x7ff00000000001a1)), // signalling, same payload
                             std::numeric_limits<double>::infinity(),
                             -std::numeric_limits<double>::infinity(),
                             0.0,
                             -0.0,
                             1.0,
                             417.0};
    for (double x : others)
        EXPECT_EQ(IsREAL8FailNaN(x), 0) << x;
}

// The first five checks hold only if nothing earlier in the process has called a setter.
TEST(Settings, LoadTimeValuesAndSetters)
{
    EXPECT_EQ(get_VersionFlag(), 1);
    EXPECT_EQ(get_InputDebugFlag(), 0);
    EXPECT_EQ(get_DebugFlag(), 0);
    EXPECT_EQ(get_ConserveFlag(), 0);
    EXPECT_EQ(get_ConserveTime(), 1000.0);

    set_VersionFlag(3);
    set_InputDebugFlag(2);
    set_DebugFlag(1);
    set_ConserveFlag(1, -5.0);
    EXPECT_EQ(get_VersionFlag(), 3);
    // The global variable and its getter have to show the same value.
    EXPECT_EQ(g_VersionFlag, 3);
    EXPECT_EQ(get_InputDebugFlag(), 2);
    EXPECT_EQ(get_DebugFlag(), 1);
    EXPECT_EQ(get_ConserveFlag(), 1);
    EXPECT_EQ(get_ConserveTime(), -5.0);
    // Puts the load-time values back, because the switches outlive this test.
    set_VersionFlag(1);
    set_InputDebugFlag(0);
    set_DebugFlag(0);
    set_ConserveFlag(0, 1000.0);
}
