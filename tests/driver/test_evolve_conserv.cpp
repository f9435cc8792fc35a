// The conservative diagnostic: it always fails, at step 3 once the
// Hamiltonian has been evaluated and earlier for refused input; it logs the
// Hamiltonian's components when the verbosity allows, and leaves the
// process-wide settings and the tracked allocator as it found them.
#include "driverTestSupport.h"

#include "leakCheck.h"

#include "driver/pEvolveConserv.h"
#include "dynamics/pStopConditions.h"

#include <limits>
#include <regex>

using namespace drvtest;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

class ConservativeDiagnostic : public LeakCheckedTest {
protected:
    void SetUp() override
    {
        LeakCheckedTest::SetUp();
        set_h_rISCO(6.0);
        set_DebugFlag(0);
        set_ConserveFlag(0, 1000.0);
    }
};

struct Call {
    double m1 = 40.0, m2 = 20.0;
    Vec3 chi1{0.3, 0.2, 0.4}, chi2{-0.1, 0.3, -0.2};
    double e0 = 0.1, fMin = 20.0, deltaT = kDeltaT;
};

struct Result {
    int status = 0;
    std::string log;
};

Result runDiagnostic(const Call &c, HyperParams *hp, unsigned verbosity)
{
    Result r;
    r.log = captureMessages(verbosity, [&] {
        r.status = evolve_conserv(c.m1, c.m2, c.chi1[0], c.chi1[1], c.chi1[2], c.chi2[0], c.chi2[1], c.chi2[2], hp,
                                  nullptr, 0.0, 100.0, c.e0, c.fMin, c.deltaT);
    });
    return r;
}

// The step number of the abort line, or 0 without one.
int abortStep(const std::string &log)
{
    static const std::regex line("Program abort at step ([0-9]+)");
    std::smatch m;
    return std::regex_search(log, m, line) ? std::stoi(m[1]) : 0;
}

bool dumped(const std::string &log)
{
    return contains(log, "Inside Hamiltonian") && contains(log, "Done printing components.");
}

} // namespace

// Valid input runs to the evaluation (step 3), whatever the mass ratio;
// refused input stops at step 1 without a Hamiltonian evaluation.
TEST_F(ConservativeDiagnostic, AlwaysFailsAtTheStepItReached)
{
    struct Case {
        const char *name;
        Call call;
        int step;
        const char *message;
    };
    Call q500;
    q500.m1 = 500.0;
    q500.m2 = 1.0;
    Call swapped;
    swapped.m1 = 10.0;
    swapped.m2 = 50.0;
    Call spinAbove1;
    spinAbove1.chi1 = {0.6, 0.0, 0.8000001};
    Call noMass;
    noMass.m2 = 0.0;
    Call nanSpin;
    nanSpin.chi2[1] = kNaN;
    Call badE0;
    badE0.e0 = 1.0;
    Call noFrequency;
    noFrequency.fMin = -1.0;
    Call coarseSampling;
    coarseSampling.deltaT = 0.05;
    Call circular;
    circular.e0 = 0.0;
    const Case cases[] = {
        {"valid", Call{}, 3, "Hreal ="},
        {"circular", circular, 3, "Hreal ="},
        {"q = 500", q500, 3, "Hreal ="},
        {"lighter body first", swapped, 3, "Hreal ="},
        {"|chi1| above 1", spinAbove1, 1, "|chi1|"},
        {"m2 = 0", noMass, 1, "m2 = 0"},
        {"NaN spin", nanSpin, 1, "chi2y"},
        {"e0 = 1", badE0, 1, "e0 = 1"},
        {"negative f_min", noFrequency, 1, "f_min"},
        {"deltaT beyond Nyquist", coarseSampling, 1, "Ringdown frequency > Nyquist"},
    };
    for (const Case &c : cases) {
        HyperParams hp = defaultSettings();
        hp.flagZframe = 1;
        const Result r = runDiagnostic(c.call, &hp, 5);
        EXPECT_EQ(r.status, -1) << c.name;
        EXPECT_EQ(abortStep(r.log), c.step) << c.name << "\n" << r.log;
        EXPECT_TRUE(contains(r.log, c.message)) << c.name << "\n" << r.log;
        EXPECT_EQ(dumped(r.log), c.step == 3) << c.name;
        EXPECT_TRUE(contains(r.log, "Program END")) << c.name;
        EXPECT_EQ(hp.flagZframe, 0) << c.name;
    }
    const Result r = runDiagnostic(Call{}, nullptr, 1);
    EXPECT_EQ(r.status, -1);
    EXPECT_TRUE(contains(r.log, "hp is null")) << r.log;
    EXPECT_EQ(abortStep(r.log), 1);
}

// The dump: the initial state and the Hamiltonian's components at level 5,
// with px replaced by -0.01; below that verbosity only the value (level 1)
// and the epilogue appear.
TEST_F(ConservativeDiagnostic, LogsTheDumpWhenTheVerbosityAllows)
{
    HyperParams hp = defaultSettings();
    const Result full = runDiagnostic(Call{}, &hp, 5);
    EXPECT_TRUE(contains(full.log, "Conserve mode"));
    EXPECT_TRUE(contains(full.log, "deltaT/M = "));
    EXPECT_TRUE(contains(full.log, "Step 3_ Solve Initial Conditions (conserved)."));
    EXPECT_TRUE(contains(full.log, "initial conditions:"));
    EXPECT_TRUE(dumped(full.log)) << full.log;
    EXPECT_TRUE(std::regex_search(full.log, std::regex("p = -1\\.0000000000000000e-02\t"))) << full.log;
    EXPECT_FALSE(contains(full.log, "initial conditions failed")) << full.log;

    const Result info = runDiagnostic(Call{}, &hp, 4);
    EXPECT_FALSE(contains(info.log, "Inside Hamiltonian"));
    EXPECT_TRUE(contains(info.log, "Step 3_"));
    EXPECT_TRUE(contains(info.log, "Hreal ="));
    EXPECT_EQ(abortStep(info.log), 3);

    EXPECT_EQ(runDiagnostic(Call{}, &hp, 0).log, "");
}

// The three starts of the conservative front end all reach the evaluation: a
// negative conservative-run time takes the dissipative precessing start, a
// semi-latus rectum in the settings the equatorial start, otherwise the
// conservative eccentric start. A start the solver cannot find is reported,
// and the diagnostic still evaluates the Hamiltonian where the solver left
// the state.
TEST_F(ConservativeDiagnostic, ReachesTheEvaluationFromEveryStart)
{
    for (auto [time, semiLatus] : {std::pair{1000.0, 0.0}, std::pair{-1.0, 0.0}, std::pair{1000.0, 12.0}}) {
        set_ConserveFlag(1, time);
        HyperParams hp = defaultSettings();
        hp.semiLatus = semiLatus;
        const Result r = runDiagnostic(Call{}, &hp, 5);
        EXPECT_EQ(abortStep(r.log), 3) << time << " " << semiLatus;
        EXPECT_TRUE(dumped(r.log)) << time << " " << semiLatus;
        EXPECT_FALSE(contains(r.log, "initial conditions failed")) << time << " " << semiLatus << "\n" << r.log;
    }
    set_ConserveFlag(0, 1000.0);
    HyperParams hp = defaultSettings();
    Call late;
    late.fMin = 2000.0; // the spherical orbit would lie inside the horizon
    const Result r = runDiagnostic(late, &hp, 5);
    EXPECT_EQ(abortStep(r.log), 3) << r.log;
    EXPECT_TRUE(contains(r.log, "initial conditions failed")) << r.log;
    EXPECT_TRUE(dumped(r.log));
}

// The debug switch, the stop radius and the other settings are as the host
// left them, and a block the host made before the call survives it.
TEST_F(ConservativeDiagnostic, LeavesTheProcessWideSettingsAsTheyWere)
{
    set_DebugFlag(5);
    set_h_rISCO(7.5);
    set_VersionFlag(2);
    set_InputDebugFlag(3);
    set_ConserveFlag(1, 500.0);
    REAL8Vector *hostBlock = CreateREAL8Vector(8);
    ASSERT_NE(hostBlock, nullptr);
    HyperParams hp = defaultSettings();
    const HyperParams before = hp;
    const Result r = runDiagnostic(Call{}, &hp, 5);
    EXPECT_EQ(abortStep(r.log), 3);
    EXPECT_EQ(get_DebugFlag(), 5);
    EXPECT_EQ(get_h_rISCO(), 7.5);
    EXPECT_EQ(get_VersionFlag(), 2);
    EXPECT_EQ(get_InputDebugFlag(), 3);
    EXPECT_EQ(get_ConserveFlag(), 1);
    EXPECT_EQ(get_ConserveTime(), 500.0);
    EXPECT_EQ(hp.tStepBack, before.tStepBack);
    EXPECT_EQ(hp.r0, before.r0);
    EXPECT_EQ(hp.semiLatus, before.semiLatus);
    const std::string release = captureMessages(0, [&] { DestroyREAL8Vector(hostBlock); });
    EXPECT_EQ(release, "") << "the host's block was released by the call";
    set_DebugFlag(0);
    set_VersionFlag(1);
    set_InputDebugFlag(0);
    set_ConserveFlag(0, 1000.0);
    set_h_rISCO(6.0);
}
