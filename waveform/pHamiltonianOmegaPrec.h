/* Conservative Hamilton equations and orbital frequency of the precessing
 * EOB model at one phase-space point.
 *
 * The state is the 14-entry precessing state: position, tortoise momentum
 * (per reduced mass), the two spins in units of M^2, and two phase angles
 * that are not read here.
 *
 * Both functions bring the parameter record into line with the spins of the
 * state they are given: on success the record holds those spins, their
 * combinations sigmaStar and sigmaKerr, a = |sigmaKerr|, the Hamiltonian
 * coefficients refitted for them, a freshly filled factorized-waveform
 * coefficient record (calibration slots 0) and tortoise = 1. */
#ifndef EOBWAVE_PHAMILTONIANOMEGAPREC_H
#define EOBWAVE_PHAMILTONIANOMEGAPREC_H

#include "../support/eobExport.h"
#include "../support/modelRecords.h"

EOB_BEGIN_DECLS

/* dx/dt into dvalues[0..2] and the rate of the tortoise momentum into dvalues[3..5] by central
 * differences of the precessing Hamiltonian (no radiation reaction, no spin
 * evolution); dvalues[6..13] are left as they came and t is not read.
 * Returns 0, or -1 when an input among values[0..11] is NaN (record
 * untouched), when the coefficient fit fails, or when a derivative fails or
 * comes out NaN. */
EOB_EXPORT int VekSpinPrecHcapRvecDerivative(REAL8 t, const REAL8 values[14], REAL8 dvalues[14],
                                             SpinEOBParams *params);

/* Orbital frequency dH/dp_phi about the Newtonian orbital angular momentum
 * L_N = x cross dx/dt, for any orientation of L_N; the failure value when the
 * equations of motion fail or the derivative fails or comes out NaN. */
EOB_EXPORT REAL8 VekSimIMRSpinPrecEOBCalcOmega(const REAL8 values[14], SpinEOBParams *params);

EOB_END_DECLS

#if defined(__cplusplus) && defined(EOBWAVE_INTERNAL)
#include "../support/exactKeyTable.h"

#include <cstdint>
#include <cstring>

namespace eob {

/* While an object of this class lives, VekSimIMRSpinPrecEOBCalcOmega on its
 * thread remembers the velocity and frequency of every state it succeeds on,
 * (and what its spins give), keyed on everything they depend on: the record,
 * the 12 state entries, the
 * coefficients of the tortoise factor and the refit switch as they are on
 * entry, the tortoise and version flags (the masses and the settings record
 * of a run stay as they are). A state seen before gets the record refreshed
 * exactly as the conservative equations would leave it, from the remembered
 * velocity, and the remembered frequency: the mode stages evaluate every
 * sample once per mode and stage. Objects nest; the table comes from the
 * tracked allocator and grows as needed (without it nothing is remembered).
 * Exported for the tests only. */
class EOB_EXPORT PrecessingFrequencyMemo {
public:
    PrecessingFrequencyMemo();
    ~PrecessingFrequencyMemo();
    PrecessingFrequencyMemo(const PrecessingFrequencyMemo &) = delete;
    PrecessingFrequencyMemo &operator=(const PrecessingFrequencyMemo &) = delete;

    struct Key {
        const SpinEOBParams *params;
        double values[12];
        double coeffs[8]; /* KK, k0 .. k5, k5l */
        INT4 updateCoeffs, tortoise, version, spare;
    };
    /* What the spins of a state give: their combinations sigmaKerr and
     * sigmaStar, the Kerr parameter, the orbital axis along x cross p and the
     * fit spin for it. */
    struct Spins {
        double sigmaKerr[3], sigmaStar[3], a, Lhat[3], S_con;
    };
    struct Entry {
        Key key;
        Spins spins;
        double velocity[3];
        double omega;
        uint64_t used;
    };
    struct Traits {
        static uint64_t hash(const Key &key)
        {
            uint64_t h = 0x9e3779b97f4a7c15ull;
            for (double v : key.values) {
                uint64_t bits;
                std::memcpy(&bits, &v, sizeof bits);
                h = (h ^ bits) * 0xff51afd7ed558ccdull;
                h ^= h >> 32;
            }
            return h;
        }
        static uint64_t hashOf(const Entry &e) { return hash(e.key); }
        static bool matches(const Entry &e, const Key &key) { return std::memcmp(&e.key, &key, sizeof key) == 0; }
    };
    static PrecessingFrequencyMemo *active();
    const Entry *find(const Key &key) const { return table_.find(key); }
    void remember(const Key &key, const Spins &spins, const double velocity[3], double omega);

private:
    ExactKeyTable<Entry, Key, Traits> table_;
    PrecessingFrequencyMemo *outer_ = nullptr;
};

/* VekSimIMRSpinPrecEOBCalcOmega that leaves the factorized-waveform
 * coefficient record as it is, on every path (everything else of the record
 * as VekSimIMRSpinPrecEOBCalcOmega leaves it): for the modes, which read the
 * coefficients their stage filled. Exported for the tests only. */
EOB_EXPORT REAL8 precessingFrequencyKeepingWaveformCoefficients(const REAL8 values[14], SpinEOBParams *params);

/* VekSpinPrecHcapRvecDerivative that leaves the factorized-waveform
 * coefficient record as it is, on every path: for a caller that overwrites
 * those coefficients before anything reads them. */
int precessingRvecDerivativeKeepingWaveformCoefficients(const REAL8 values[14], REAL8 dvalues[14],
                                                         SpinEOBParams *params);

/* How many times on this thread VekSpinPrecHcapRvecDerivative and
 * VekSimIMRSpinPrecEOBCalcOmega have refilled a factorized-waveform
 * coefficient record (a count that only grows): a caller whose own fill an
 * evaluation overwrites before anything reads it can tell whether the
 * evaluation got that far. */
uint64_t waveformCoefficientRefills();

} // namespace eob
#endif

#endif
