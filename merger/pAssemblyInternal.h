// Library-internal pieces shared by the ringdown, frame, join and rotation
// stages: the Kerr quasi-normal-mode table, the mass scale, a read-only mode
// look-up and owners that release temporaries on every path.
#ifndef EOBWAVE_PASSEMBLYINTERNAL_H
#define EOBWAVE_PASSEMBLYINTERNAL_H

#ifndef __cplusplus
#error "pAssemblyInternal.h is a C++ header internal to the library"
#endif

#include "../support/modelRecords.h"
#include "../support/myUtils.h"

namespace eob {

// One solar mass in seconds (G Msun / c^3).
constexpr double kSolarMassSeconds = 4.92549095e-6;

// Remnant spins are read from the QNM table within its ends.
constexpr double kFinalSpinBound = 0.9996;

namespace qnm {

constexpr int kModeCount = 6;
constexpr int kOvertoneCount = 8;
constexpr int kSpinCount = 107;

// (l, m) of each table, in table order: (2,2), (2,1), (2,0), (3,3), (4,4), (5,5).
extern const int kQNMModes[kModeCount][2];
// Remnant spins of the columns, -0.9996 ... 0.9996, increasing.
extern const double kQNMSpinGrid[kSpinCount];
// Mf omega_R and Mf omega_I (damping rate, positive) by mode, overtone, spin.
extern const double kQNMReal[kModeCount][kOvertoneCount][kSpinCount];
extern const double kQNMImag[kModeCount][kOvertoneCount][kSpinCount];

} // namespace qnm

// The node of (l, m) in a mode list, or null.
inline const SphHarmListCAmpPhaseSequence *findMode(const SphHarmListCAmpPhaseSequence *list, int l, int m)
{
    for (; list; list = list->next)
        if (list->l == l && list->m == m)
            return list;
    return nullptr;
}

// Owns one library object and destroys it when the scope is left, unless
// `release` hands it on.
template <class T, void (*Destroy)(T *)>
class Owned {
public:
    Owned() = default;
    explicit Owned(T *p) : p_(p) {}
    Owned(const Owned &) = delete;
    Owned &operator=(const Owned &) = delete;
    ~Owned() { reset(); }
    void reset(T *p = nullptr)
    {
        if (p_)
            Destroy(p_);
        p_ = p;
    }
    T *get() const { return p_; }
    T *operator->() const { return p_; }
    explicit operator bool() const { return p_ != nullptr; }
    T **out() { return &p_; }
    T *release()
    {
        T *p = p_;
        p_ = nullptr;
        return p;
    }

private:
    T *p_ = nullptr;
};

inline void destroyAmpPhaseList(SphHarmListCAmpPhaseSequence *list) { DestroySphHarmListCAmpPhaseSequence(list); }

using OwnedVector = Owned<REAL8Vector, DestroyREAL8Vector>;
using OwnedModeList = Owned<SphHarmListCAmpPhaseSequence, destroyAmpPhaseList>;
using OwnedTimeSeriesList = Owned<SphHarmTimeSeries, DestroySphHarmTimeSeries>;

} // namespace eob

#endif
