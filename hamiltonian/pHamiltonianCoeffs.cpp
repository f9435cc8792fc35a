// Calibrated coefficients of the EOB Hamiltonian: the fits of K, dSO and dSS
// in (eta, chi), the coefficients k0..k5l of the logarithmic expansion of the
// radial potential derived from K, the fast spin-aligned coefficient set and
// the mass-ratio-only constants.
#include "pHamiltonian.h"

#include <cmath>
#include <cstring>

// Turns the mass ratio and spin of a binary into the numbers the Hamiltonians read. Cubic fits in
// eta and chi give K and the spin calibrations, and K then fixes the logarithmic coefficients in a
// chain where each one uses those before it. Two set-ups fill the general record and accept host
// overrides; a third fills the record of the fast aligned form from masses and dimensionless
// spins, without overrides. The last routine stands apart: it uses its own K, a function of eta
// alone, and splits the coefficients by powers of the Kerr parameter.
static_assert(sizeof(SAHamiltonianCoeffs) == 36 * sizeof(double), "SAHamiltonianCoeffs holds 36 doubles");
// Both records must stay plain runs of doubles; adding or removing a field stops the build here
// until the count is changed too.
static_assert(sizeof(HamiltonianCoeffConsts) == 10 * sizeof(double), "HamiltonianCoeffConsts holds 10 doubles");

namespace {

// Fit coefficients c_ij of F(eta, chi) = sum c_ij eta^i chi^j.
constexpr double coeff00K = 1.7336, coeff01K = -1.62045, coeff02K = -1.38086, coeff03K = 1.43659;
// The first digit in a name is the power of eta, the second the power of chi. At eta = 0.25 and
// chi = 0 only the first column counts: 1.7336 + 2.564325 - 7.9179375 + 4.1841875 gives K =
// 0.564175.
constexpr double coeff10K = 10.2573, coeff11K = 2.26831, coeff12K = 0.0, coeff13K = -0.426958;
constexpr double coeff20K = -126.687, coeff21K = 17.3736, coeff22K = 6.16466, coeff23K = 0.0;
constexpr double coeff30K = 267.788, coeff31K = -27.5201, coeff32K = 31.1746, coeff33K = -59.1658;

// With chi = 0 only c00 is left in this fit, so dSO is then -44.5324 for every eta.
constexpr double coeff00dSO = -44.5324, coeff01dSO = 0.0, coeff02dSO = 0.0, coeff03dSO = 66.1987;
constexpr double coeff10dSO = 0.0, coeff11dSO = 0.0, coeff12dSO = -343.313, coeff13dSO = -568.651;
constexpr double coeff20dSO = 0.0, coeff21dSO = 2495.29, coeff22dSO = 0.0, coeff23dSO = 147.481;
constexpr double coeff30dSO = 0.0, coeff31dSO = 0.0, coeff32dSO = 0.0, coeff33dSO = 0.0;

constexpr double coeff00dSS = 6.06807, coeff01dSS = 0.0, coeff02dSS = 0.0, coeff03dSS = 0.0;
constexpr double coeff10dSS = -36.0272, coeff11dSS = 37.1964, coeff12dSS = 0.0, coeff13dSS = -41.0003;
constexpr double coeff20dSS = 0.0, coeff21dSS = 0.0, coeff22dSS = -326.325, coeff23dSS = 528.511;
constexpr double coeff30dSS = 706.958, coeff31dSS = 0.0, coeff32dSS = 1161.78, coeff33dSS = 0.0;

using FitTable = double[4][4];
// Row index is the power of eta, column index the power of chi; evaluateFit relies on that layout.
constexpr FitTable kFitK = {{coeff00K, coeff01K, coeff02K, coeff03K},
                            {coeff10K, coeff11K, coeff12K, coeff13K},
                            {coeff20K, coeff21K, coeff22K, coeff23K},
                            {coeff30K, coeff31K, coeff32K, coeff33K}};
constexpr FitTable kFitDSO = {{coeff00dSO, coeff01dSO, coeff02dSO, coeff03dSO},
                              {coeff10dSO, coeff11dSO, coeff12dSO, coeff13dSO},
                              {coeff20dSO, coeff21dSO, coeff22dSO, coeff23dSO},
                              {coeff30dSO, coeff31dSO, coeff32dSO, coeff33dSO}};
constexpr FitTable kFitDSS = {{coeff00dSS, coeff01dSS, coeff02dSS, coeff03dSS},
                              {coeff10dSS, coeff11dSS, coeff12dSS, coeff13dSS},
                              {coeff20dSS, coeff21dSS, coeff22dSS, coeff23dSS},
                              {coeff30dSS, coeff31dSS, coeff32dSS, coeff33dSS}};

// Powers x^0 .. x^3 of a fit variable (x^0 an exact one).
struct Powers {
    double p[4];
    // Built once per binary and shared by the three fits; explicit, so that a bare eta or chi
    // cannot turn into a Powers unnoticed.
    explicit Powers(double x) : p{1.0, x, x * x, x * x * x} {}
};

// Sum of (c_ij eta^i) chi^j from c00, i outer, j inner. A zero coefficient
// would add an exact zero to a sum that starts at the non-zero c00 (and so is
// never -0): its term is left out.
template <const FitTable &kC>
[[gnu::always_inline]] inline double evaluateFit(const Powers &eta, const Powers &chi)
{
    static_assert(kC[0][0] != 0.0, "the sum starts at a non-zero c00");
    double sum = kC[0][0];
#pragma GCC unroll 4
    // The table is a template argument, so once the loops are unrolled each test for a zero
    // coefficient is a constant and costs nothing at run time.
    for (int i = 0; i < 4; ++i)
#pragma GCC unroll 4
        for (int j = 0; j < 4; ++j)
            if ((i != 0 || j != 0) && kC[i][j] != 0.0)
                sum += (kC[i][j] * eta.p[i]) * chi.p[j];
    return sum;
}

// Scratch set passed from lowLogCoeffs to highLogCoeffs before it is copied into one of the two
// record types.
struct LogCoeffs {
    double k0, k1, k2, k3, k4, k5, k5l;
};

// k0..k4 of the logarithmic expansion from K, eta and the Kerr parameter a.
[[gnu::always_inline]] inline void lowLogCoeffs(double K, double eta, double a, LogCoeffs &k)
{
    const double m = eta * K - 1.0;
    const double a2 = a * a, m2 = m * m;
    // This choice makes 1 + eta k0 equal to m^2, which cancels the 1/m^2 in Delta_t at large r.
    // With eta = 0.25 and K = 2: m = -0.5, k0 = -3 and 1 + eta k0 = 0.25.
    k.k0 = (m - 1.0) * K;
    // k0 + K is K m, so k1 is -2 K m^2; the same example gives -1.
    k.k1 = -2.0 * (k.k0 + K) * m;
    const double k1 = k.k1, k1p2 = k1 * k1, k1p3 = k1p2 * k1, k1p4 = k1p3 * k1;
    // From here each coefficient needs the ones above it, so the order of these statements is
    // fixed. The Kerr parameter enters only as a^2, and its sign has no effect on the chain.
    k.k2 = (k1 - 4.0 * m) * k1 / 2.0 - a2 * k.k0 * m2;
    const double k2 = k.k2;
    k.k3 = -k1p3 / 3.0 + k1 * k2 + k1p2 * m - 2.0 * (k2 - m) * m - a2 * k1 * m2;
    const double k3 = k.k3;
    k.k4 = k1p4 / 4.0 - k1p2 * k2 + k2 * k2 / 2.0 - (2.0 / 3.0) * k1p3 * m + (a2 / 2.0) * (k1p2 - 2.0 * k2) * m2 +
           k1 * (k3 + 2.0 * k2 * m) - (2.0 * k3 - 18.687902694437593 * m) * m;
}

// The 4PN coefficient k5 and the logarithmic k5l (k0..k4 already set).
[[gnu::always_inline]] inline void highLogCoeffs(double K, double eta, double a, LogCoeffs &k)
{
    const double m = eta * K - 1.0;
    const double a2 = a * a, m2 = m * m;
    const double k1 = k.k1, k2 = k.k2, k3 = k.k3, k4 = k.k4;
    const double k1p2 = k1 * k1, k1p3 = k1p2 * k1, k1p4 = k1p3 * k1, k1p5 = k1p4 * k1;
    // The inner quotients by m2 and m mean that m must not be zero, so a K with eta K = 1 is not
    // usable here.
    k.k5 = m2 * (-11.985746402065757 - (a2 / 3.0) * (3.0 * k3 + k1p3 - 3.0 * k1 * k2) -
                 (1.0 / 5.0) *
                     (5.0 * k1p2 * k3 + k1p5 - 5.0 * k1p3 * k2 + 5.0 * k1 * k2 * k2 - 5.0 * k2 * k3 - 5.0 * k1 * k4) /
                     m2 +
                 (1.0 / 2.0) * (4.0 * k1 * k3 + k1p4 - 4.0 * k1p2 * k2 + 2.0 * k2 * k2 - 4.0 * k4) / m +
                 51.2 * 0.6931471805599453 - 24.187902694437597 * eta);
    k.k5l = 12.8 * m2;
}

void storeLogCoeffs(HamiltonianCoeffs *c, const LogCoeffs &k, bool withHigh)
{
    c->k0 = k.k0;
    c->k1 = k.k1;
    c->k2 = k.k2;
    c->k3 = k.k3;
    c->k4 = k.k4;
    // Without the high part k5 and k5l keep whatever the record held before.
    if (withHigh) {
        c->k5 = k.k5;
        c->k5l = k.k5l;
    }
}

// A null pointer counts as overrides switched off, so callers may pass none.
bool overridesOn(const HyperParams *hp)
{
    return hp && hp->useOverrides != 0;
}

} // namespace

// Takes chi from the caller instead of deriving it from a. Only version 4 uses the fits and writes
// k5, k5l, dSO and dSS; for other versions those fields keep their old contents, apart from dSO
// and dSS under an override. updateCoeffs is not touched, so a refit does not clear it.
EOB_EXPORT int VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(HamiltonianCoeffs *c, REAL8 eta, REAL8 a, REAL8 chi,
                                                      int version, const HyperParams *hp)
{
    if (!c)
        return -1;
    c->b3 = 0.0;
    c->bb3 = 0.0;
    c->KK = 0.0;
    // Stays zero for versions other than 4 without an override. Then m = -1, k0 = k1 = k2 = 0, k3
    // = 2 and k4 = 22.6879, whatever eta and a are.
    double K = 0.0;
    const Powers etaPow(eta), chiPow(chi);
    if (version == 4) {
        K = evaluateFit<kFitK>(etaPow, chiPow);
        c->KK = K;
    }
    // A host override of K replaces the working K as well, so that the
    // logarithmic coefficients stay consistent with it (Delta_t/r^2 -> 1).
    if (overridesOn(hp)) {
        K = hp->KK;
        c->KK = K;
    }
    LogCoeffs k{};
    lowLogCoeffs(K, eta, a, k);
    if (version == 4)
        highLogCoeffs(K, eta, a, k);
    storeLogCoeffs(c, k, version == 4);
    if (version == 4) {
        c->dSOLegacy = 0.0;
        c->dSSLegacy = 0.0;
        c->dSO = evaluateFit<kFitDSO>(etaPow, chiPow);
        c->dSS = evaluateFit<kFitDSS>(etaPow, chiPow);
    }
    // Comes after the fits so that the host's values win. One switch governs K, dSO and dSS
    // together, so a host that turns it on has to supply all three.
    if (overridesOn(hp)) {
        c->dSO = hp->dSO;
        c->dSS = hp->dSS;
    }
    return 0;
}

// Always uses the version 4 fits and derives chi itself. The override of K has to come before m is
// formed, since every logarithmic coefficient depends on it.
EOB_EXPORT int EOBCalculateSpinEOBHamCoeffs(HamiltonianCoeffs *c, REAL8 eta, REAL8 a, const HyperParams *hp)
{
    if (!c)
        return -1;
    // Clears the whole record, including updateCoeffs, the legacy calibrations and the
    // frame-dragging corrections, which are not set again below.
    std::memset(c, 0, sizeof *c);
    // Two equal dimensionless spins chi give a = chi (1 - 2 eta), and this undoes it: a = 0.3 at
    // eta = 0.25 gives chi = 0.6. The sign of a reaches the coefficients only through chi.
    const double chi = a / (1.0 - 2.0 * eta);
    const Powers etaPow(eta), chiPow(chi);
    double K = evaluateFit<kFitK>(etaPow, chiPow);
    c->KK = K;
    if (overridesOn(hp)) {
        K = hp->KK;
        c->KK = K;
    }
    const double m = eta * K - 1.0;
    const double a2 = a * a, m2 = m * m;
    c->k0 = (m - 1.0) * K;
    c->k1 = -2.0 * (c->k0 + K) * m;
    const double k1 = c->k1, k1p2 = k1 * k1, k1p3 = k1p2 * k1, k1p4 = k1p3 * k1, k1p5 = k1p4 * k1;
    c->k2 = (k1 - 4.0 * m) * k1 / 2.0 - a2 * c->k0 * m2;
    const double k2 = c->k2;
    c->k3 = -k1p3 / 3.0 + k1 * k2 + k1p2 * m - 2.0 * (k2 - m) * m - a2 * k1 * m2;
    const double k3 = c->k3;
    // The same k4 as in lowLogCoeffs over a common denominator: 24/96 = 1/4, 64/96 = 2/3 and
    // 1794.0387/96 = 18.6879. The two may differ in the last bits, so a change to one formula
    // belongs in both.
    c->k4 = (24.0 * k1p4 - 96.0 * k1p2 * k2 + 48.0 * k2 * k2 - 64.0 * k1p3 * m + 48.0 * a2 * (k1p2 - 2.0 * k2) * m2 +
             96.0 * k1 * (k3 + 2.0 * k2 * m) - (192.0 * k3 - 1794.038658666009 * m) * m) /
            96.0;
    const double k4 = c->k4;
    c->k5 = m2 * (-11.985746402065757 - (a2 / 3.0) * (3.0 * k3 + k1p3 - 3.0 * k1 * k2) -
                  (5.0 * k1p2 * k3 + k1p5 - 5.0 * k1p3 * k2 + 5.0 * k1 * k2 * k2 - 5.0 * k2 * k3 - 5.0 * k1 * k4) /
                      5.0 / m / m +
                  (4.0 * k1 * k3 + k1p4 - 4.0 * k1p2 * k2 + 2.0 * k2 * k2 - 4.0 * k4) / 2.0 / m +
                  51.2 * 0.6931471805599453 - 24.187902694437597 * eta);
    c->k5l = 64.0 * m2 / 5.0;
    c->dSO = evaluateFit<kFitDSO>(etaPow, chiPow);
    c->dSS = evaluateFit<kFitDSS>(etaPow, chiPow);
    if (overridesOn(hp)) {
        c->dSO = hp->dSO;
        c->dSS = hp->dSS;
    }
    return 0;
}

// Both masses must be non-zero because sigmaStarZ divides by each of them. Only mass ratios
// matter, so the unit of mass is free.
EOB_EXPORT void CalculateSpinEOBHSACoeffs(REAL8 m1, REAL8 m2, REAL8 chi1z, REAL8 chi2z, SAHamiltonianCoeffs *out)
{
    const double M = m1 + m2;
    const double eta = m1 * m2 / M / M;
    const double a1 = chi1z * m1 * m1 / (M * M);
    // Here a1 and a2 are the spins of the two bodies in units of M^2, whereas out->a2 is the
    // square of the Kerr parameter.
    const double a2 = chi2z * m2 * m2 / (M * M);
    const double sigmaKerrZ = a1 + a2;
    const double a = std::fabs(sigmaKerrZ);
    // The fits take the signed spin, as the general set-up does for an aligned
    // binary, so that the fast and the vector forms agree for both spin signs.
    const double chi = sigmaKerrZ / (1.0 - 2.0 * eta);
    const Powers etaPow(eta), chiPow(chi);
    const double K = evaluateFit<kFitK>(etaPow, chiPow);

    out->eta = eta;
    out->a = a;
    out->a2 = a * a;
    // Reduces to eta (chi1z + chi2z). For masses 30 and 10 with chi1z = 0.5 and chi2z = 0: a1 =
    // 0.28125, and 10 * 0.28125 / 30 = 0.09375 = 0.1875 * 0.5.
    out->sigmaStarZ = m1 * a2 / m2 + m2 * a1 / m1;
    out->sigmaKerrZ = sigmaKerrZ;
    out->invEtaKKMinus1 = 1.0 / (eta * K - 1.0);

    LogCoeffs k{};
    lowLogCoeffs(K, eta, a, k);
    highLogCoeffs(K, eta, a, k);
    out->k0 = k.k0;
    out->k1 = k.k1;
    out->k2 = k.k2;
    out->k3 = k.k3;
    out->k4 = k.k4;
    out->k5 = k.k5;
    out->k5l = k.k5l;

    const double sS = out->sigmaStarZ, sK = sigmaKerrZ;
    // These two repeat the constants written out in VekSimIMRSpinEOBHamiltonianDeltaR and must
    // change together with them.
    out->dCoeffU2 = 6.0 * eta;
    out->dCoeffU3 = (26.0 - 3.0 * eta) * 2.0 * eta;
    out->b3 = 0.0;
    out->bb3 = 0.0;
    out->z3 = (4.0 - 3.0 * eta) * 2.0 * eta;
    // The three gyro factors mix sS and sK and so are complete spin terms; the ss and sk factors
    // below are functions of eta only and get their spin in EOBSAHamiltonian.
    out->gyroU = (7.0 * sS - 4.0 * sK) * eta / 6.0;
    out->gyroQ = (4.0 * sS + 3.0 * sK) * eta / 12.0;
    out->gyroP = (5.0 * sS + 6.0 * sK) * (-eta) / 2.0;
    out->ssU2 = (353.0 - 27.0 * eta) * eta / 36.0;
    out->ssUQ = (60.0 * eta - 103.0) * eta / 36.0;
    out->ssP2 = 5.0 * eta * eta;
    out->ssQ2 = (-23.0 - 3.0 * eta) * eta / 72.0;
    out->ssUP = (47.0 - 54.0 * eta) * eta / 12.0;
    out->ssQP = (16.0 - 21.0 * eta) * eta / 12.0;
    out->skU2 = (-56.0 - 21.0 * eta) * eta / 9.0;
    out->skUQ = (51.0 * eta - 109.0) * eta / 36.0;
    out->skP2 = 135.0 * eta * eta / 24.0;
    out->skQ2 = -45.0 * eta / 144.0;
    out->skUP = (-16.0 - 147.0 * eta) * eta / 24.0;
    out->skQP = (6.0 - 39.0 * eta) * eta / 24.0;
    // eta is folded in here, so the Hamiltonian multiplies this only by sK and u^3.
    out->etaDSO = evaluateFit<kFitDSO>(etaPow, chiPow) * eta;
    // Holds the complete spin-spin calibration except for u^4. It uses the squares of the two
    // separate spins, so opposite spins do not cancel as they do in sigmaKerrZ.
    out->etaDSS = (a2 * a2 + a1 * a1) * (evaluateFit<kFitDSS>(etaPow, chiPow) * eta);
}

// Expands the recursive formulas in powers of a^2, so that the parts need computing only once per
// mass ratio.
EOB_EXPORT int VekEOBSpinPrecCalcSEOBHCoeffConstants(REAL8 eta, HamiltonianCoeffConsts *out)
{
    if (!out)
        return -1;
    // A different fit from kFitK, with 1.712 instead of 1.7336 at eta = 0, so these parts do not
    // belong with a record whose K came from the other set-ups.
    const double K = -1.803949138004582 * eta + 1.712 - 39.77229225266885 * eta * eta +
                     103.16588921239249 * eta * eta * eta;
    const double m = eta * K - 1.0;
    const double m2 = m * m, m3 = m2 * m, m4 = m3 * m;
    const double m5 = std::pow(m, 5), m6 = std::pow(m, 6), m7 = std::pow(m, 7);
    const double m8 = std::pow(m, 8), m9 = std::pow(m, 9), m10 = std::pow(m, 10);
    const double K2 = K * K, K3 = K2 * K, K4 = K3 * K, K5 = std::pow(K, 5);
    const double pi2 = 9.869604401089358;

    // Follows from putting k1 = -2 K m^2 into the formula for k2. For K = 2 and m = -0.5 it gives
    // -1 + 0.5 = -0.5, as lowLogCoeffs does for a = 0; k2a2 is then 0.75, which is -k0 m^2.
    out->k2a0 = 4.0 * K * m3 + 2.0 * K2 * m4;
    out->k2a2 = K * m2 - K * m3;
    out->k3a0 = 2.0 * m2 - 1.3333333333333335 * K3 * m6 - 8.0 * m5 * K2 - 8.0 * K * m4;
    out->k3a2 = 4.0 * K * m4 - 2.0 * K * m3 + 2.0 * m5 * K2 - 2.0 * K2 * m4;
    // The first two terms add up to 18.6879 m^2, the numeric constant in the recursive k4.
    out->k4a0 = (94.0 / 3.0) * m2 - (41.0 / 32.0) * pi2 * m2 + 16.0 * K * m5 + 8.0 * K3 * m7 +
                (2.0 / 3.0) * K4 * m8 - 4.0 * m3 + 24.0 * m6 * K2 - 4.0 * K * m4;
    out->k4a2 = -12.0 * K * m5 + 2.0 * K3 * m6 + 4.0 * K * m4 - 2.0 * K3 * m7 + 8.0 * m5 * K2 - 12.0 * m6 * K2;
    // k4 is the first coefficient with an a^4 part; it comes from k2^2 / 2 and from -a^2 k2 m^2.
    out->k4a4 = K * m5 - m5 * K2 + m6 * K2 / 2.0 - K * m4 + K2 * m4 / 2.0;
    out->k5a0 = -35.12753102199746 * m2 + 14.776721021479242 * m2 - 32.0 * K * m6 + (2275.0 / 512.0) * pi2 * m2 +
                16.0 * K * m5 - 32.0 * K3 * m8 - (188.0 / 3.0) * m3 + (41.0 / 16.0) * pi2 * m3 + 4.0 * m6 * K2 -
                64.0 * m7 * K2 - 5.333333333333334 * K4 * m9 + 8.0 * m4 - (188.0 / 3.0) * K * m4 +
                (41.0 / 16.0) * K * pi2 * m4 - 0.2666666666666661 * K5 * m10;
    out->k5a2 = -10.0 * K * m5 + 32.0 * K * m6 - 12.0 * K3 * m7 + 16.0 * K3 * m8 - 1.3333333333333337 * K4 * m8 -
                24.0 * m6 * K2 + 48.0 * m7 * K2 + 1.3333333333333337 * K4 * m9 - 2.0 * m4 + 2.0 * K * m4;
    out->k5a4 = 4.0 * K * m5 - 6.0 * K * m6 - K3 * m6 + 2.0 * K3 * m7 - K3 * m8 - 2.0 * m5 * K2 + 8.0 * m6 * K2 -
                6.0 * m7 * K2;
    return 0;
}
