// The precessing driver's debug modes, run in a temporary directory: mode 1
// writes the nine mode tables of the coarse dynamics and fails at step 4,
// mode 2 writes them shifted by the attachment time and fails at step 8,
// mode 3 writes the NQC table of (2,2) and the run goes on. A table that
// cannot be written is reported; the run then does what its mode says.
#include "driverTestSupport.h"

#include "leakCheck.h"

#include "dynamics/pStopConditions.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

using namespace drvtest;
namespace fs = std::filesystem;

namespace {

// Aligned spins keep the runs short; the tables are those of any run.
const Binary kBinary{"aligned", 40, 20, {0, 0, 0.5}, {0, 0, -0.3}, 0.0, 30};

// Rows of a whitespace-separated table.
std::vector<std::vector<double>> readTable(const fs::path &p)
{
    std::vector<std::vector<double>> rows;
    std::ifstream in(p);
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ls(line);
        std::vector<double> row;
        double x;
        while (ls >> x)
            row.push_back(x);
        rows.push_back(row);
    }
    return rows;
}

class DebugTables : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
        previous_ = fs::current_path();
        dir_ = fs::temp_directory_path() / ("eobwave_debug_" + std::to_string(::getpid()) + "_" +
                                            testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_);
        fs::current_path(dir_);
    }
    void TearDown() override
    {
        set_InputDebugFlag(0);
        fs::current_path(previous_);
        fs::remove_all(dir_);
        LeakCheckedTest::TearDown();
    }

    // One evolve run in the given debug mode; its log at level 4.
    std::string runMode(int mode, int *status, bool *outputsUntouched)
    {
        set_InputDebugFlag(mode);
        HyperParams hp = defaultSettings();
        REAL8TimeSeries *hplus = nullptr, *hcross = nullptr;
        SEOBCoreOutputs *outputs = static_cast<SEOBCoreOutputs *>(MYCALLOC(1, sizeof(SEOBCoreOutputs)));
        const Binary &b = kBinary;
        const std::string log = captureMessages(4, [&] {
            *status = evolve(b.m1, b.m2, b.chi1[0], b.chi1[1], b.chi1[2], b.chi2[0], b.chi2[1], b.chi2[2], 0, &hp,
                             &hplus, &hcross, outputs, 0.0, 100.0, b.e0, b.fMin, kDeltaT, 0.0);
        });
        set_InputDebugFlag(0);
        *outputsUntouched = !hplus && !hcross && !outputs->hIlm && !outputs->dynamics;
        DestroyREAL8TimeSeries(hplus);
        DestroyREAL8TimeSeries(hcross);
        DestroySEOBCoreOutputs(outputs);
        return log;
    }

    static const std::vector<std::string> &modeTables()
    {
        static const std::vector<std::string> names = {"debug_h21.dat", "debug_h22.dat", "debug_h31.dat",
                                                       "debug_h32.dat", "debug_h33.dat", "debug_h41.dat",
                                                       "debug_h42.dat", "debug_h43.dat", "debug_h44.dat"};
        return names;
    }

    fs::path previous_, dir_;
};

} // namespace

TEST_F(DebugTables, ModeOneWritesNineTablesAndFailsAtStepFour)
{
    int status = 0;
    bool untouched = false;
    const std::string log = runMode(1, &status, &untouched);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(contains(log, "DEBUG_FLAG[1]:Compare new waveform and old waveform")) << log;
    EXPECT_TRUE(contains(log, "Program abort at step 4")) << log;
    for (const std::string &name : modeTables()) {
        ASSERT_TRUE(fs::exists(name)) << name;
        const auto rows = readTable(name);
        ASSERT_GT(rows.size(), 10u) << name;
        for (const auto &row : rows)
            ASSERT_EQ(row.size(), 5u) << name;
        // First column i dt from 0; the eccentric and circular forms of the
        // mode differ (e0 = 0 here, but the two generations are distinct).
        EXPECT_EQ(rows[0][0], 0.0) << name;
        EXPECT_GT(rows[1][0], 0.0) << name;
    }
    EXPECT_FALSE(fs::exists("debug_nqc_h22.dat"));
}

TEST_F(DebugTables, ModeTwoShiftsTheTablesByTheAttachmentTimeAndFailsAtStepEight)
{
    int status = 0;
    bool untouched = false;
    const std::string log = runMode(2, &status, &untouched);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(untouched);
    EXPECT_TRUE(contains(log, "DEBUG_FLAG[2]:Compare new waveform and old waveform with correction")) << log;
    EXPECT_TRUE(contains(log, "Program abort at step 8")) << log;
    const auto at = log.find("tAttach = ");
    ASSERT_NE(at, std::string::npos) << log;
    const double tAttach = std::stod(log.substr(at + 10));
    EXPECT_GT(tAttach, 0.0);
    for (const std::string &name : modeTables()) {
        const auto rows = readTable(name);
        ASSERT_GT(rows.size(), 10u) << name;
        EXPECT_NEAR(rows[0][0], -tAttach, 1e-6 * (1.0 + tAttach)) << name;
    }
}

TEST_F(DebugTables, ModeThreeWritesTheNQCTableAndTheRunGoesOn)
{
    int status = -1;
    bool untouched = true;
    const std::string log = runMode(3, &status, &untouched);
    EXPECT_EQ(status, 0) << log;
    EXPECT_FALSE(untouched);
    EXPECT_TRUE(contains(log, "DEBUG_FLAG[3]:Calculate NQC correction series")) << log;
    const auto rows = readTable("debug_nqc_h22.dat");
    ASSERT_GT(rows.size(), 100u);
    bool before = false, after = false;
    for (const auto &row : rows) {
        ASSERT_EQ(row.size(), 4u);
        // The window lies in [0, 1]; the times run through the attachment.
        EXPECT_GE(row[3], 0.0);
        EXPECT_LE(row[3], 1.0);
        before = before || row[0] < 0.0;
        after = after || row[0] > 0.0;
    }
    EXPECT_TRUE(before && after);
    for (const std::string &name : modeTables())
        EXPECT_FALSE(fs::exists(name)) << name;
}

// A table that cannot be opened (here a directory stands in its way) is
// reported at level 1; mode 1 writes the other tables and still fails at step
// 4, mode 3 still finishes its run.
TEST_F(DebugTables, UnwritableTablesAreReported)
{
    fs::create_directory("debug_h22.dat");
    int status = 0;
    bool untouched = false;
    std::string log = runMode(1, &status, &untouched);
    EXPECT_EQ(status, -1);
    EXPECT_TRUE(contains(log, "cannot open the debug table debug_h22.dat")) << log;
    EXPECT_TRUE(contains(log, "Program abort at step 4"));
    EXPECT_TRUE(fs::exists("debug_h44.dat"));

    fs::create_directory("debug_nqc_h22.dat");
    log = runMode(3, &status, &untouched);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(contains(log, "cannot open the debug table debug_nqc_h22.dat")) << log;
}
