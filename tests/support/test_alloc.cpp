// Tracked allocator: bookkeeping, the sweep's report and its refusals, and the
// sweep of only the blocks made since a mark.
#include <gtest/gtest.h>

#include "myAlloc.h"
#include "myAllocInternal.h"

#include <cstdint>
#include <cstdio>
#include <regex>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

std::vector<std::string> lines(const std::string &s)
{
    std::vector<std::string> out;
    size_t start = 0, nl;
    while ((nl = s.find('\n', start)) != std::string::npos) {
        out.push_back(s.substr(start, nl - start));
        start = nl + 1;
    }
    return out;
}

std::string reportLine(void *p, uint64_t size, const char *file, int line)
{
    char buf[256];
    std::snprintf(buf, sizeof buf, "CheckMemoryLeak_ %p: %zu bytes (%s:%d)", p, size_t(size), file, line);
    return buf;
}

class TrackedAllocator : public testing::Test {
protected:
    void SetUp() override
    {
        CaptureStderr();
        CheckMemoryLeak();
        GetCapturedStderr();
    }
};

} // namespace

TEST_F(TrackedAllocator, SweepReportsLiveBlocksOldestFirstAndFreesThem)
{
    void *a = myMallocLong(10, "a.cpp", 1);
    void *b = myMallocLong(20, "b.cpp", 2);
    void *c = myCallocLong(3, 8, "c.cpp", 3);
    myFree(b);
    CaptureStderr();
    CheckMemoryLeak();
    auto out = lines(GetCapturedStderr());
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0], reportLine(a, 10, "a.cpp", 1));
    EXPECT_EQ(out[1], reportLine(c, 24, "c.cpp", 3));

    // The list is empty now: a second sweep prints nothing, new blocks start afresh.
    CaptureStderr();
    CheckMemoryLeak();
    EXPECT_EQ(GetCapturedStderr(), "");
    void *d = myMallocLong(0, "d.cpp", 4);
    ASSERT_NE(d, nullptr);
    CaptureStderr();
    CheckMemoryLeak();
    EXPECT_EQ(lines(GetCapturedStderr()), std::vector<std::string>{reportLine(d, 0, "d.cpp", 4)});
}

TEST_F(TrackedAllocator, ZeroFillingRequestZeroesEveryByte)
{
    auto *p = static_cast<unsigned char *>(myCallocLong(3, 8, "t.cpp", 1));
    ASSERT_NE(p, nullptr);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(p[i], 0);
    myFree(p);
}

TEST_F(TrackedAllocator, ReleaseOfNullIsSilentAndUntrackedPointerIsReported)
{
    CaptureStderr();
    myFree(nullptr);
    EXPECT_EQ(GetCapturedStderr(), "");

    void *untracked = std::malloc(16);
    char expected[64];
    std::snprintf(expected, sizeof expected, "%p is not in the node list\n", untracked);
    CaptureStderr();
    myFree(untracked); // still handed to the system allocator
    EXPECT_EQ(GetCapturedStderr(), expected);
}

TEST_F(TrackedAllocator, ImpossibleRequestsFailWithTheSiteAndLeaveNothingBehind)
{
    CaptureStderr();
    EXPECT_EQ(myMallocLong(UINT64_MAX, "big.cpp", 7), nullptr);
    // count * size wraps in 64 bits: refused instead of a tiny block
    EXPECT_EQ(myCallocLong(UINT64_C(1) << 33, UINT64_C(1) << 33, "wrap.cpp", 8), nullptr);
    // (a sanitizer runtime may add its own warning line before ours)
    const std::string err = GetCapturedStderr();
    EXPECT_NE(err.find("[big.cpp] [7]Failed to alloc memory\n[wrap.cpp] [8]Failed to alloc memory\n"), std::string::npos)
        << err;
    CaptureStderr();
    CheckMemoryLeak();
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(TrackedAllocator, ManyLiveBlocksReleaseInAnyOrder)
{
    // Release cost must not grow with the number of live blocks; this also
    // checks the list stays consistent when blocks go from the middle.
    constexpr int n = 200000;
    std::vector<void *> blocks(n);
    for (int i = 0; i < n; ++i)
        blocks[i] = myMallocLong(8, "many.cpp", i);
    for (int i = 1; i < n; i += 2)
        myFree(blocks[i]);
    for (int i = n - 2; i > 0; i -= 2)
        myFree(blocks[i]);
    CaptureStderr();
    CheckMemoryLeak();
    EXPECT_EQ(lines(GetCapturedStderr()), std::vector<std::string>{reportLine(blocks[0], 8, "many.cpp", 0)});
}

TEST_F(TrackedAllocator, SweepFromAMarkFreesOnlyTheNewerBlocksOldestFirst)
{
    auto *older = static_cast<double *>(myMallocLong(4 * sizeof(double), "old.cpp", 1));
    void *olderToo = myMallocLong(16, "old.cpp", 2);
    const uint64_t mark = myAllocMark();
    void *c = myMallocLong(30, "new.cpp", 3);
    void *d = myCallocLong(2, 8, "new.cpp", 4);
    void *e = myMallocLong(5, "new.cpp", 5);
    EXPECT_EQ(myAllocMark(), mark + 3); // one number per request
    myFree(d);
    myFree(olderToo); // an older block released between mark and sweep

    CaptureStderr();
    CheckMemoryLeakSince(mark);
    EXPECT_EQ(lines(GetCapturedStderr()),
              (std::vector<std::string>{reportLine(c, 30, "new.cpp", 3), reportLine(e, 5, "new.cpp", 5)}));

    // The older block is still valid and tracked: usable, released silently.
    for (int i = 0; i < 4; ++i)
        older[i] = i;
    EXPECT_EQ(older[3], 3.0);
    void *later = myMallocLong(7, "later.cpp", 6); // appended after the sweep
    CaptureStderr();
    CheckMemoryLeakSince(mark + 100); // nothing that new: silent, nothing freed
    myFree(older);
    EXPECT_EQ(GetCapturedStderr(), "");
    CaptureStderr();
    CheckMemoryLeak();
    EXPECT_EQ(lines(GetCapturedStderr()), std::vector<std::string>{reportLine(later, 7, "later.cpp", 6)});
}

// The live count since a mark sees the blocks made since then that are still
// alive, and neither reports nor frees them.
TEST_F(TrackedAllocator, LiveCountSinceAMarkCountsWithoutReleasing)
{
    void *older = myMallocLong(8, "old.cpp", 1);
    const uint64_t mark = myAllocMark();
    EXPECT_EQ(myAllocLiveSince(mark), 0u);
    void *a = myMallocLong(8, "new.cpp", 2);
    void *b = myCallocLong(3, 8, "new.cpp", 3);
    void *c = myMallocLong(8, "new.cpp", 4);
    myFree(b);
    CaptureStderr();
    EXPECT_EQ(myAllocLiveSince(mark), 2u);
    EXPECT_EQ(myAllocLiveSince(0), 3u);
    EXPECT_EQ(GetCapturedStderr(), "");
    myFree(a);
    myFree(c);
    EXPECT_EQ(myAllocLiveSince(mark), 0u);
    myFree(older);
}

TEST_F(TrackedAllocator, NestedMarksSweepTheirOwnBlocks)
{
    void *outerOld = myMallocLong(1, "outer.cpp", 1);
    const uint64_t outer = myAllocMark();
    void *inOuter = myMallocLong(2, "outer.cpp", 2);
    const uint64_t inner = myAllocMark();
    void *inInner = myMallocLong(3, "inner.cpp", 3);
    CaptureStderr();
    CheckMemoryLeakSince(inner);
    EXPECT_EQ(lines(GetCapturedStderr()), std::vector<std::string>{reportLine(inInner, 3, "inner.cpp", 3)});
    CaptureStderr();
    CheckMemoryLeakSince(outer);
    EXPECT_EQ(lines(GetCapturedStderr()), std::vector<std::string>{reportLine(inOuter, 2, "outer.cpp", 2)});
    CaptureStderr();
    myFree(outerOld);
    CheckMemoryLeak();
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(TrackedAllocator, SweepFromAMarkCostsOnlyTheBlocksItFrees)
{
    // Many older blocks stay alive while a short call repeats: a sweep that
    // walked the whole list would make this loop take seconds.
    constexpr int nOld = 200000, nCalls = 5000;
    std::vector<void *> old(nOld);
    for (int i = 0; i < nOld; ++i)
        old[i] = myMallocLong(8, "old.cpp", i);
    CaptureStderr();
    for (int k = 0; k < nCalls; ++k) {
        const uint64_t mark = myAllocMark();
        myMallocLong(8, "call.cpp", k);
        CheckMemoryLeakSince(mark);
    }
    EXPECT_EQ(lines(GetCapturedStderr()).size(), size_t(nCalls));
    CaptureStderr();
    for (void *p : old)
        myFree(p);
    CheckMemoryLeak();
    EXPECT_EQ(GetCapturedStderr(), "");
}
