// Library-internal: the two spin combinations of the effective spin, written
// once for the exported vector forms and for the Hamiltonian adapters, which
// form them at every evaluation.
#ifndef EOBWAVE_SPIN_COMBINATIONS_H
#define EOBWAVE_SPIN_COMBINATIONS_H

namespace eob {

// sigmaKerr = S1 + S2, in the unit of the spins given.
inline void sigmaKerrOf(const double S1[3], const double S2[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = S1[i] + S2[i];
}

// sigma* = (m2/m1) S1 + (m1/m2) S2, in the unit of the spins given.
inline void sigmaStarOf(double m1, double m2, const double S1[3], const double S2[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = (m2 / m1) * S1[i] + (m1 / m2) * S2[i];
}

} // namespace eob

#endif
