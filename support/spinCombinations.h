// Library-internal: the two spin combinations of the effective spin, written
// once for the exported vector forms, the Hamiltonian adapters and the
// derivative records, which form them (or one component of them) at every
// evaluation in a spin.
#ifndef EOBWAVE_SPIN_COMBINATIONS_H
#define EOBWAVE_SPIN_COMBINATIONS_H

namespace eob {

// One component of sigmaKerr = S1 + S2 and of sigma* = (m2/m1) S1 + (m1/m2) S2
// from the same component of the spins, in the unit of the spins given.
inline double sigmaKerrComponent(double s1, double s2)
{
    return s1 + s2;
}

inline double sigmaStarComponent(double m1, double m2, double s1, double s2)
{
    return (m2 / m1) * s1 + (m1 / m2) * s2;
}

inline void sigmaKerrOf(const double S1[3], const double S2[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = sigmaKerrComponent(S1[i], S2[i]);
}

inline void sigmaStarOf(double m1, double m2, const double S1[3], const double S2[3], double out[3])
{
    for (int i = 0; i < 3; ++i)
        out[i] = sigmaStarComponent(m1, m2, S1[i], S2[i]);
}

} // namespace eob

#endif
