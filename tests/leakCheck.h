// Fixture for tests whose code must leave no tracked block alive: the sweep
// empties the allocator before the test and must print nothing after it.
#ifndef EOBWAVE_TESTS_LEAKCHECK_H
#define EOBWAVE_TESTS_LEAKCHECK_H

#include <gtest/gtest.h>

#include "myAlloc.h"
#include "myLog.h"

class LeakCheckedTest : public testing::Test {
protected:
    void SetUp() override
    {
        LOG_SetPrintDebugLogFlag(0);
        testing::internal::CaptureStderr();
        CheckMemoryLeak();
        testing::internal::GetCapturedStderr();
    }
    void TearDown() override
    {
        LOG_SetPrintDebugLogFlag(0);
        testing::internal::CaptureStderr();
        CheckMemoryLeak();
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "tracked blocks left alive";
    }
};

#endif
