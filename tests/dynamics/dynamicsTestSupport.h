// Shared physics helpers of the dynamics tests.
#ifndef EOBWAVE_TESTS_DYNAMICSTESTSUPPORT_H
#define EOBWAVE_TESTS_DYNAMICSTESTSUPPORT_H

#include "dynamics/pHamiltonianDerivatives.h"

#include <cmath>

namespace dyntest {

// Angular momentum of the circular orbit at separation r of the conservative
// aligned dynamics: the root of dprT/dt(pphi) = 0 at prT = 0 (secant method
// from just inside the Newtonian value and the Schwarzschild value).
inline double circularPphi(SpinEOBParams *p, double r)
{
    auto force = [&](double pphi) {
        const double y[4] = {r, 0.0, 0.0, pphi};
        double d[4];
        VekSpinAlignedHcapDerivative_Conserve(0.0, y, d, p);
        return d[2];
    };
    double a = std::sqrt(r) * 0.98, b = r / std::sqrt(r - 3.0);
    double fa = force(a), fb = force(b);
    for (int it = 0; it < 60 && std::fabs(b - a) > 1e-14 * b; ++it) {
        const double c = b - fb * (b - a) / (fb - fa);
        a = b;
        fa = fb;
        b = c;
        fb = force(b);
    }
    return b;
}

} // namespace dyntest

#endif
