// Library-internal pieces shared by the run drivers: the mode table and the
// constants of a run, the step counter, the input checks, the guards that give
// back process-wide state on every exit, and the choice of the sample at which
// the fine stage starts.
#ifndef EOBWAVE_PDRIVERINTERNAL_H
#define EOBWAVE_PDRIVERINTERNAL_H

#ifndef __cplusplus
#error "pDriverInternal.h is a C++ header internal to the library"
#endif

#include "../support/logMacros.h"
#include "../support/modelRecords.h"

#include <cstdint>
#include <initializer_list>
#include <mutex>

namespace eob::driver {

// The modes every driver computes, as (l, m) pairs in this order: the
// ringdown attachment takes the attachment sample of (2,1), (3,3) and (4,4)
// from (2,2), which must come first. The mode and NQC stages take the pairs
// as an array of pairs, the ringdown, join and rotation stages as one flat
// list of l, m, l, m, ...
inline constexpr INT4 kNModes = 5;
struct ModeTable {
    INT4 pairs[kNModes][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
    const INT4 *flat() const { return &pairs[0][0]; }
};
// Highest l of the J-frame and observer-frame mode lists.
inline constexpr INT4 kLMaxModes = 5;

inline constexpr double kSolarMassSeconds = 4.92549095e-6;
inline constexpr double kSolarMassMetres = 1476.62504;
inline constexpr double kParsecMetres = 3.0856775807e16;

// Coarse stage: 20 s of model time, smallest step 8e-5 M.
inline constexpr double kCoarseSpanSeconds = 20.0;
inline constexpr double kCoarseMinStep = 8e-5;
// Fine stage: output step 0.02 M, stepped back at least 200 M from the end.
inline constexpr double kFineStep = 0.02;
inline constexpr double kMinStepBack = 200.0;
// Radius markers on the coarse dynamics.
inline constexpr double kStepBackRadius = 6.0;
inline constexpr double kFinalStateRadius = 10.0;
inline constexpr double kFinalSpinBound = 0.9996;
// The ringdown lasts 40 damping times of the (2,2,0) mode.
inline constexpr double kRingdownDampingTimes = 40.0;
// Fewest samples the later stages can work with (splines need 3; the index
// search and the step back need a coarse trajectory of a few samples).
inline constexpr UINT4 kMinCoarseSamples = 4;
inline constexpr UINT4 kMinFineSamples = 3;
// Upper bound on the passes of the fine stage. From the load value 6 of the
// stop radius an eccentric run makes at most 4; the bound only matters for a
// host radius far above it.
inline constexpr int kMaxFinePasses = 8;

// What an eccentric run does with a fine pass after its acceptance check
// (check: 0 accepted, -1 rejected, anything else a failed evaluation).
enum class PassVerdict { Accept, Repeat, Fail };
// Accept on 0. On -1 the stop radius rISCO is lowered by 1 and the pass
// repeated, except after pass kMaxFinePasses, which is kept with a warning.
// Any other check fails the run with a message.
PassVerdict judgeFinePass(int check, int pass, double rISCO);

// The step counter of a run. A step begins by counting itself and logging its
// line with the new count at level 4.
#define EOB_BEGIN_STEP(counter, format)                                                                                \
    do {                                                                                                               \
        ++(counter);                                                                                                   \
        LOG_INFOM(format, (counter));                                                                                  \
    } while (0)

// The epilogue of every run: "Program END", and for a failed run the abort
// line with the step in progress. Returns the run's status.
int finishRun(bool failed, int step);

// Puts the process-wide stop radius back to its value at construction when
// the run is left, however it is left. The lowering inside the run stays in
// force while the run lasts: the stop tests read it.
class StopRadiusGuard {
public:
    StopRadiusGuard();
    ~StopRadiusGuard();
    StopRadiusGuard(const StopRadiusGuard &) = delete;
    StopRadiusGuard &operator=(const StopRadiusGuard &) = delete;

private:
    double saved_;
};

// The memory the stop tests keep in the parameter record. Taken just before
// the first fine pass and put back before every repetition, so that each pass
// starts as the first did (whose omega and omegaPeaked are the coarse stage's
// last values on purpose).
struct StopMemory {
    double omega;
    INT4 omegaPeaked;
    INT4 terminationReason;
    double prevRdot;

    static StopMemory take(const SpinEOBParams *p);
    void restore(SpinEOBParams *p) const;
};

// The entries keep process-wide state (the stop radius, the Hamiltonian's
// debug switch, the records a run refills), so one entry runs at a time per
// process: every exported entry holds this lock for its whole call. An entry
// that runs another (genwave runs evolve) calls the unlocked form below,
// never the exported one, so the lock is never taken twice by one thread.
class EntryLock {
public:
    EntryLock();
    EntryLock(const EntryLock &) = delete;
    EntryLock &operator=(const EntryLock &) = delete;

private:
    std::lock_guard<std::mutex> held_;
};

// evolve (adaptive = false) and evolve_adaptive for a caller that holds the
// entry lock.
int runPrecessing(bool adaptive, double m1, double m2, double chi1x, double chi1y, double chi1z, double chi2x,
                  double chi2y, double chi2z, int onlyL2, HyperParams *hp, REAL8TimeSeries **hplus,
                  REAL8TimeSeries **hcross, SEOBCoreOutputs *outputs, double phi, double distance, double e0,
                  double fMin, double deltaT, double inclination);

// ---- Input checks (each logs a level-1 message naming the parameter) ----

// A named pointer argument.
struct NamedPointer {
    const char *name;
    const void *pointer;
};
// The name of the first null pointer, or null when none is.
const char *firstNull(std::initializer_list<NamedPointer> arguments);

// Both masses finite and positive.
bool checkMasses(double m1, double m2);
// Every component finite and the norm at most 1 (exactly 1 passes).
bool checkSpinVector(const char *name, const double chi[3]);
// Finite with |chi| at most 1.
bool checkSpinComponent(const char *name, double chi);
// Finite and positive.
bool checkPositive(const char *name, double value, const char *unit);
// Finite.
bool checkFinite(const char *name, double value);
// Finite and in [0, 1).
bool checkEccentricity(double e0);
// Not NaN (any other value is bounded below by 200 M and checked with the
// storage it needs).
bool checkStepBack(const HyperParams *hp);
// A rows x columns store, both counted in double, fits the 32-bit extents and
// size of an array; otherwise a message naming what is stored and the input
// that sets its length.
bool storeFits(const char *what, double columns, double rows, const char *cause);
// A count computed in double is finite and within [minimum, INT32_MAX].
bool countFits(const char *what, double count, double minimum);

// Every input of the precessing drivers and of genwave that is checked
// before a run: masses, both spin vectors, f_min, deltaT, distance, e0 and
// the two angles.
bool checkPrecessingInputs(double m1, double m2, const double chi1[3], const double chi2[3], double fMin, double deltaT,
                           double distance, double e0, double inclination, double phi);

// The heavier body first, each spin vector moving with its mass.
void orderHeavierFirst(double &m1, double &m2, double chi1[3], double chi2[3]);

// Every sample finite; otherwise a message naming the series and the sample.
bool allFinite(const char *name, const double *data, UINT4 n);

// ---- Start of the fine stage ----

// Index of the last coarse sample at or before tLast - tStepBack, or 0.
UINT4 stepBackIndex(const double *t, UINT4 n, double tStepBack);

// Right-hand side of the spin-aligned equations of motion.
using AlignedRates = int (*)(double, const double[], double[], void *);

// True when the fine stage of a spin-aligned run would stop at its very first
// stop test from the aligned state y (r, phi, prT, pphi): the quasi-circular
// test stops wherever the radial momentum is not falling, which holds during
// the settling of the radial momentum just after the initial conditions. The
// record is left as it was found.
bool alignedFineStopsAtOnce(const double y[4], AlignedRates rates, SpinEOBParams *p);

// The message of a binary whose fine stage cannot start: it starts too close
// to merger.
void reportStartTooLate(double r0, double mTotal);

// The message of a run whose initial conditions could not be solved (the
// root finders stop some failures without a message of their own).
void reportInitialConditionsFailed(double MfMin, double e0);

// The debug lines of a run's initial conditions: position, momentum, spins,
// M f_min, the step in M and e0.
void logInitialConditions(const double ic[12], double MfMin, double dtM, double e0);

} // namespace eob::driver

#endif
