// The spin-aligned and precessing Hamiltonians: the test-mass (Kerr) limit,
// the Newtonian and first post-Newtonian limits, symmetries, agreement of the
// three forms, the tortoise conventions, and the precessing component dump.
#include <gtest/gtest.h>

#include "hamTestSupport.h"
#include "myLog.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

using namespace hamtest;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

// The copies in this helper keep the caller's vectors untouched, since the routine works through
// raw pointers. Each axis passed in this file has unit length: {0, 0.6, 0.8} gives 0.36 + 0.64 =
// 1, and the random axes are normalised before use.
Vec3 rotate(const Vec3 &v, const Vec3 &axis, double angle)
{
    Vec3 vv = v, k = axis, out{};
    rotate_vector(vv.data(), k.data(), angle, out.data());
    return out;
}

Vec3 scaled(const Vec3 &v, double s)
{
    return {v[0] * s, v[1] * s, v[2] * s};
}

// Ordinary momentum of a tortoise momentum pT at x for the record's potentials.
Vec3 ordinaryMomentum(const SpinEOBParams *p, const HamiltonianCoeffs *c, const Vec3 &x, const Vec3 &pT)
{
    // The Kerr parameter is the one stored in the record, so the result belongs to the record's
    // own spins and must not be paired with other spin vectors.
    const double r = std::sqrt(dot(x, x)), a = p->a;
    const double csi = std::sqrt(VekSimIMRSpinPrecEOBHamiltonianDeltaT(c, r, p->eta, a) *
                                 VekSimIMRSpinPrecEOBHamiltonianDeltaR(c, r, p->eta, a)) /
                       (r * r + a * a);
    const Vec3 n = scaled(x, 1.0 / r);
    const double pn = dot(pT, n);
    // Only the part along n changes: pn becomes pn / csi and the tangential part stays. With csi =
    // 0.8 and pn = -0.08 the correction is -(1 - 1.25)(-0.08) = -0.02, which gives -0.1 = -0.08 /
    // 0.8. A csi of zero would make this divide by zero.
    return {pT[0] - (1 - 1 / csi) * pn * n[0], pT[1] - (1 - 1 / csi) * pn * n[1], pT[2] - (1 - 1 / csi) * pn * n[2]};
}

// The debug switch and the verbosity are global, so they are reset here even when an ASSERT leaves
// a test early; otherwise later precessing calls would keep returning the failure value. The
// records are locals of the test body and are released before the leak check runs.
class HamiltonianDump : public testing::Test {
protected:
    void TearDown() override
    {
        set_DebugFlag(0);
        LOG_SetPrintDebugLogFlag(0);
        CheckMemoryLeak();
    }
};

} // namespace

TEST(HamiltonianLimits, TestParticleOnAKerrCircularOrbit)
{
    // Kerr circular energies and angular momenta (a > 0 prograde), to 7 digits.
    struct Case {
        double r, chi, E, L;
    };
    // For r = 6 and no spin, E = (1 - 1/3) / sqrt(1 - 1/2) = 0.942809. The pair with chi = 0.5 and
    // -0.5 pins the sign of the spin-orbit coupling: a retrograde orbit at the same radius needs
    // more energy and more angular momentum.
    const Case cases[] = {{6.0, 0.0, 0.9428090, kerrCircularAngularMomentum(6, 0)},
                          {10.0, 0.0, 0.9561829, 3.7796447},
                          {10.0, 0.5, 0.9537755, 3.5893905},
                          {10.0, -0.5, 0.9592012, 4.0000119}};
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << "r = " << k.r << ", chi = " << k.chi);
        const Params p = testParticle(k.chi);
        // The model sees the spin in units of the total mass squared, chi (m1/M)^2, so 0.5 becomes
        // about 0.499999. The reference orbit is evaluated with this value, because that shift of
        // about 1e-6 should not count as a model error.
        const double a = p->sigmaKerr->data[2], eta = p->eta;
        ASSERT_NEAR(kerrCircularEnergy(k.r, k.chi), k.E, 5e-8);
        ASSERT_NEAR(kerrCircularAngularMomentum(k.r, k.chi), k.L, 5e-8);
        const double E = kerrCircularEnergy(k.r, a), L = kerrCircularAngularMomentum(k.r, a);

        // The model differs from a geodesic by terms of order eta (1e-8 here).
        const double tol = 1e-7;
        // The momentum is purely tangential, p_y = L / r. With no radial part the tortoise
        // conversion has nothing to rescale, so the Kerr value applies directly although the flag
        // is 1.
        const Vec3 x{k.r, 0, 0}, pT{0, L / k.r, 0};
        EXPECT_NEAR(effectiveEnergy(alignedH(p.get(), x, pT, 1), eta), E, tol);
        EXPECT_NEAR(effectiveEnergy(precessingH(p.get(), x, pT, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs), eta),
                    E, tol);
        double csi = 0;
        EXPECT_NEAR(effectiveEnergy(EOBSAHamiltonian(k.r, 0.0, L, p->hamSACoeffs, &csi), eta), E, tol);

        // Circular: no radial force at fixed p_phi = x p_y, that is
        // dH/dx - (dH/dp_y) p_y / r = 0. A scale: 1% more L gives 1.5e-4 at r = 10.
        const double M2 = (p->m1 + p->m2) * (p->m1 + p->m2);
        // Entries are position, momentum, S1, S2 and two phases. The state carries spins in solar
        // masses squared, hence a * M2 in the S1z slot; the light body has no spin.
        const double values[14] = {k.r, 0, 0, 0, L / k.r, 0, 0, 0, a * M2, 0, 0, 0, 0, 0};
        const double py = L / k.r;
        EXPECT_NEAR(VekSpinHcapNumDerivWRTParam(0, values, p.get()) -
                        VekSpinHcapNumDerivWRTParam(4, values, p.get()) * py / k.r,
                    0.0, 1e-7);
        EXPECT_NEAR(VekSpinPrecHcapNumDerivWRTParam(0, values, p.get()) -
                        VekSpinPrecHcapNumDerivWRTParam(4, values, p.get()) * py / k.r,
                    0.0, 1e-7);
        // The precessing derivative routine turns the refresh switch on and leaves it on, so it is
        // cleared to give the record back as it was built.
        p->hamCoeffs->updateCoeffs = 0;

        // The order is r, phi, p_r, p_phi. The phase of 0.3 is arbitrary, as the orbit is
        // symmetric about the spin axis.
        const double polar[4] = {k.r, 0.3, 0.0, L};
        const double omega = kerrCircularFrequency(k.r, a);
        // Differentiating H/eta ~ 1/eta by steps of 1e-4 leaves a relative noise of some 1e-6.
        EXPECT_NEAR(VekSimIMRSpinAlignedEOBCalcOmega(polar, p.get(), 1e-4), omega, 1e-5 * omega);
        const double u = 1.0 / k.r;
        // The expected value is 1 / (omega^2 r^3) with omega = 1 / (r^1.5 + a). For r = 10 and a =
        // 0.5, a u^1.5 is 0.01581 and the square is 1.0319; without spin it is exactly 1.
        EXPECT_NEAR(VekSimIMRSpinAlignedEOBNonKeplerCoeff(polar, p.get()),
                    (1 + a * u * std::sqrt(u)) * (1 + a * u * std::sqrt(u)), 1e-5);
    }
}

TEST(HamiltonianLimits, NewtonianAndFirstPostNewtonianAtLargeSeparation)
{
    // (H_real - 1)/eta = p^2/2 - 1/r + H_1PN + O(1/r^3) with, in these
    // coordinates (H_eff^2 = A (1 + p^2 + (A D - 1) p_r^2), A = 1 - 2u, D = 1
    // at this order), H_1PN = -p^4/8 - p^2 u/2 - u^2/2 - u p_r^2
    // - eta (p^2/2 - u)^2 / 2.
    for (double m2 : {1.0, 0.25}) {
        // The two mass ratios give eta = 0.25 and 0.16, so the eta-dependent part of the first
        // post-Newtonian term is tested at two strengths.
        const Params p = binary(1.0, m2, {0, 0, 0}, {0, 0, 0});
        const double eta = p->eta;
        for (double r : {1e3, 1e4, 1e5}) {
            const double u = 1.0 / r, v = std::sqrt(u);
            const Vec3 x = rotate({r, 0, 0}, {0, 0.6, 0.8}, 0.4);
            // Momenta scale with v, which keeps p^2 proportional to 1/r and the orders cleanly
            // separated: here p^2 = 1.3725 u and the Newtonian part is -0.31375 u. Position and
            // momentum share one rotation, so p_r stays 0.35 v while all Cartesian components come
            // into play.
            const Vec3 pv = rotate({0.35 * v, 1.1 * v, 0.2 * v}, {0, 0.6, 0.8}, 0.4);
            const double p2 = dot(pv, pv);
            const double newton = p2 / 2 - u;
            const double pr = dot(pv, x) / r;
            const double pn1 = -p2 * p2 / 8 - p2 * u / 2 - u * u / 2 - u * pr * pr - eta * newton * newton / 2;
            // Flag 0 makes both forms read pv as ordinary momentum, the variable in which the
            // expansion above is written.
            for (double H : {alignedH(p.get(), x, pv, 0), precessingH(p.get(), x, pv, {0, 0, 0}, {0, 0, 0}, 0,
                                                                       p->hamCoeffs)}) {
                const double reduced = (H - 1) / eta;
                // The omitted first post-Newtonian term is about -1.56 u^2 for these momenta, so a
                // bound of 3 u^2 accepts it but would reject a wrong Newtonian coefficient, which
                // would show up at order u.
                EXPECT_LT(std::fabs(reduced - newton), 3 * u * u) << r;
                // Rounding of H - 1 ~ eta/r limits the check at the largest r.
                EXPECT_LT(std::fabs(reduced - newton - pn1), 30 * u * u * u + 1e-15 / eta) << r;
            }
        }
    }
}

TEST(HamiltonianSymmetries, PrecessingHamiltonianIsAScalar)
{
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> uni(-1, 1);
    auto randomVec = [&](double s) { return Vec3{s * uni(gen), s * uni(gen), s * uni(gen)}; };
    for (int trial = 0; trial < 20; ++trial) {
        const double q = 1 + 4 * std::fabs(uni(gen));
        // Components stay within 0.55, so the length of a spin is at most 0.55 sqrt(3) = 0.953 and
        // remains below the Kerr limit of 1.
        const Vec3 chi1 = randomVec(0.55), chi2 = randomVec(0.55);
        const Params p = binary(q, 1.0, chi1, chi2);
        // The same binary with its labels exchanged: masses and spins swap together, so the spin
        // stored as S1 in one record is S2 in the other. The call on this record must therefore
        // pass S2 before S1.
        const Params swapped = binary(1.0, q, chi2, chi1);
        const Vec3 x = {12 * (1 + 0.3 * uni(gen)), 4 * uni(gen), 3 * uni(gen)};
        const Vec3 pT = {0.05 * uni(gen), 0.3 + 0.02 * uni(gen), 0.05 * uni(gen)};
        const Vec3 S1 = spin1(p.get()), S2 = spin2(p.get());
        // With the switch off, the stored coefficients are fixed numbers and only the Hamiltonian
        // itself must be invariant. With it on, the inputs of the fit are recomputed from the
        // rotated, reversed or exchanged vectors and must be invariant too.
        for (int refresh : {0, 1}) {
            p->hamCoeffs->updateCoeffs = refresh;
            swapped->hamCoeffs->updateCoeffs = refresh;
            SCOPED_TRACE(testing::Message() << "trial " << trial << " refresh " << refresh);
            const double H = precessingH(p.get(), x, pT, S1, S2, 1, p->hamCoeffs);
            ASSERT_FALSE(std::isnan(H));

            const Vec3 axis = [&] {
                Vec3 k = randomVec(1);
                return scaled(k, 1 / std::sqrt(dot(k, k)));
            }();
            const double angle = 3 * uni(gen);
            EXPECT_NEAR(precessingH(p.get(), rotate(x, axis, angle), rotate(pT, axis, angle), rotate(S1, axis, angle),
                                    rotate(S2, axis, angle), 1, p->hamCoeffs),
                        H, 1e-13);
            // Time reversal flips momentum and both spins. The orbital axis flips with them, so
            // its products with the spins, and with them the refitted coefficients, do not change.
            EXPECT_NEAR(precessingH(p.get(), x, scaled(pT, -1), scaled(S1, -1), scaled(S2, -1), 1, p->hamCoeffs), H,
                        1e-13);
            EXPECT_NEAR(precessingH(swapped.get(), x, pT, S2, S1, 1, swapped->hamCoeffs), H, 1e-13);
        }
    }
}

TEST(HamiltonianSymmetries, FastAndVectorAlignedFormsAgreeForBothSpinSigns)
{
    std::mt19937 gen(11);
    std::uniform_real_distribution<double> uni(0, 1);
    for (int trial = 0; trial < 40; ++trial) {
        // Alternating the sign of the dominant spin gives total Kerr spins of both signs. The
        // aligned coefficient set keeps the magnitude and the signed z component separately, and
        // mixing them up would show only for negative spin.
        const double sign = trial % 2 ? -1 : 1;
        const double m1 = 1 + 9 * uni(gen);
        const Vec3 chi1{0, 0, sign * 0.95 * uni(gen)}, chi2{0, 0, 1.6 * uni(gen) - 0.8};
        const Params p = binary(m1, 1.0, chi1, chi2);
        const double r = 4 + 40 * uni(gen);
        const double prT = 0.2 * (uni(gen) - 0.5) / std::sqrt(r);
        // The angular momentum lies within 20% of the Newtonian circular value sqrt(r), so the
        // sampled points resemble bound orbits; the separation runs from 4 to 44.
        const double pphi = std::sqrt(r) * (0.8 + 0.4 * uni(gen));
        double csi = 0;
        const double fast = EOBSAHamiltonian(r, prT, pphi, p->hamSACoeffs, &csi);
        // On the x axis the polar state maps to p_x = p_r and p_y = p_phi / r, which is why the
        // vector form can be compared directly with the fast one.
        const double vec = alignedH(p.get(), {r, 0, 0}, {prT, pphi / r, 0}, 1);
        SCOPED_TRACE(testing::Message() << "trial " << trial << " chi1z " << chi1[2] << " chi2z " << chi2[2]
                                        << " r " << r);
        ASSERT_FALSE(std::isnan(fast));
        EXPECT_NEAR(fast, vec, 1e-13);
        const double a = std::fabs(p->sigmaKerr->data[2]);
        const double dT = VekSimIMRSpinEOBHamiltonianDeltaT(p->hamCoeffs, r, p->eta, a);
        const double dR = VekSimIMRSpinEOBHamiltonianDeltaR(p->hamCoeffs, r, p->eta, a);
        EXPECT_NEAR(csi, std::sqrt(dT * dR) / (r * r + a * a), 1e-13);
        // The precessing form in the same configuration.
        EXPECT_NEAR(precessingH(p.get(), {r, 0, 0}, {prT, pphi / r, 0}, spin1(p.get()), spin2(p.get()), 1,
                                p->hamCoeffs),
                    vec, 1e-13);
    }
}

TEST(HamiltonianTortoise, FlagsOneAndTwoDescribeTheSameMomentum)
{
    const Params p = binary(3.0, 1.0, {0.3, -0.2, 0.5}, {-0.4, 0.1, 0.2});
    // The separation is not along an axis, so the conversion must project on n. Here pT.n is about
    // -0.1 / 9.27 = -0.011, a small radial part that makes the quartic term tiny but not zero.
    const Vec3 x{9.0, 2.0, -1.0}, pT{-0.08, 0.33, 0.04};
    const Vec3 S1 = spin1(p.get()), S2 = spin2(p.get());
    const Vec3 pOrd = ordinaryMomentum(p.get(), p->hamCoeffs, x, pT);
    const double H1 = precessingH(p.get(), x, pT, S1, S2, 1, p->hamCoeffs);
    EXPECT_NEAR(precessingH(p.get(), x, pOrd, S1, S2, 2, p->hamCoeffs), H1, 1e-13);
    // Flag 0 reads the same ordinary momentum without the tortoise factor in
    // the quartic term only.
    const double H0 = precessingH(p.get(), x, pOrd, S1, S2, 0, p->hamCoeffs);
    EXPECT_NE(H0, H1);
    EXPECT_NEAR(H0, H1, 1e-4);

    // The aligned vector form reads every non-zero flag as tortoise momentum.
    const Params al = binary(3.0, 1.0, {0, 0, 0.5}, {0, 0, -0.3});
    const Vec3 xa{9.0, 0, 0}, pa{-0.08, 0.33, 0};
    EXPECT_EQ(alignedH(al.get(), xa, pa, 1), alignedH(al.get(), xa, pa, 2));
    EXPECT_EQ(alignedH(al.get(), xa, pa, 1), alignedH(al.get(), xa, pa, -3));
    EXPECT_NE(alignedH(al.get(), xa, pa, 0), alignedH(al.get(), xa, pa, 1));
}

TEST(HamiltonianTortoise, SpinlessFormsAgreeWhateverTheirDefaultKerrAxis)
{
    const Params p = binary(2.0, 1.0, {0, 0, 0}, {0, 0, 0});
    const Vec3 x{7.0, 3.0, 1.0}, pT{-0.1, 0.3, 0.12};
    EXPECT_NEAR(alignedH(p.get(), x, pT, 1), precessingH(p.get(), x, pT, {0, 0, 0}, {0, 0, 0}, 1, p->hamCoeffs),
                1e-14);
}

// Kerr spin and separation both lie along x, so the sine of the polar angle would be zero and
// terms divided by its square would blow up. The first call checks that the value is still a
// number.
TEST_F(HamiltonianDump, KerrAxisAlongTheSeparationIsTurnedAway)
{
    const Params p = binary(2.0, 1.0, {0.7, 0, 0}, {0.4, 0, 0});
    const double H = precessingH(p.get(), {10, 0, 0}, {0, 0.32, 0}, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs);
    EXPECT_FALSE(std::isnan(H));
    // The axis is turned by 0.0018 rad about Lhat x n = y, so that the polar
    // angle of the separation is 0.0018 rad rather than 0.
    LOG_SetPrintDebugLogFlag(5);
    set_DebugFlag(1);
    CaptureStderr();
    // The return value is dropped because the debug switch turns it into the failure value; this
    // call serves only to print the adjusted axis. The switch must be off again before the
    // comparison at the end.
    precessingH(p.get(), {10, 0, 0}, {0, 0.32, 0}, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs);
    const std::string dump = GetCapturedStderr();
    set_DebugFlag(0);
    LOG_SetPrintDebugLogFlag(0);
    EXPECT_NE(dump.find("ehat = (9.99998380000437"), std::string::npos) << dump;
    EXPECT_NE(dump.find("0.0000000000000000e+00, -1.79999902800015"), std::string::npos);
    EXPECT_NE(dump.find("costheta = 9.99998380000437"), std::string::npos);
    // Spins turned the same way give a nearby value (the spin couplings
    // differ at second order in the angle, divided by sin^2 of it).
    const Vec3 S1 = rotate(spin1(p.get()), {0, 1, 0}, 0.0018), S2 = rotate(spin2(p.get()), {0, 1, 0}, 0.0018);
    EXPECT_NEAR(precessingH(p.get(), {10, 0, 0}, {0, 0.32, 0}, S1, S2, 1, p->hamCoeffs), H, 1e-6);
}

TEST(HamiltonianPrecessing, RefreshSwitchRefitsFromTheGivenSpins)
{
    const Params p = binary(4.0, 1.0, {0.2, 0.5, 0.3}, {0, -0.3, 0.6});
    const Vec3 x{8, 1, 0.5}, pT{-0.02, 0.36, 0.01};
    const Vec3 S1 = spin1(p.get()), S2 = spin2(p.get());
    // The copy is deliberately refitted for eta = 0.05 and a spin of 0.9, while the record has eta
    // = 0.16, so using these coefficients instead of refitting gives a visibly different energy.
    HamiltonianCoeffs stale = *p->hamCoeffs;
    ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&stale, 0.05, 0.9, 0.9, 4, nullptr), 0);
    const double withStale = precessingH(p.get(), x, pT, S1, S2, 1, &stale);

    // With the switch on, the coefficients follow (eta, |sigmaKerr|, S_con) of the point.
    Vec3 sK{S1[0] + S2[0], S1[1] + S2[1], S1[2] + S2[2]};
    const double a = std::sqrt(dot(sK, sK));
    Vec3 L{x[1] * pT[2] - x[2] * pT[1], x[2] * pT[0] - x[0] * pT[2], x[0] * pT[1] - x[1] * pT[0]};
    L = scaled(L, 1 / std::sqrt(dot(L, L)));
    Vec3 Sperp;
    for (int i = 0; i < 3; ++i)
        Sperp[i] = S1[i] - dot(S1, L) * L[i] + S2[i] - dot(S2, L) * L[i];
    // The spin along the orbital axis counts fully, and the in-plane spin projected on the Kerr
    // axis counts half; both are divided by 1 - 2 eta = 0.68. The axis is built from the momentum
    // exactly as passed, in tortoise form.
    const double Scon = dot(sK, L) / (1 - 2 * p->eta) + dot(Sperp, sK) / a / (1 - 2 * p->eta) / 2;
    HamiltonianCoeffs fresh{};
    ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&fresh, p->eta, a, Scon, 4, p->hyperParams), 0);
    const double withFresh = precessingH(p.get(), x, pT, S1, S2, 1, &fresh);
    stale.updateCoeffs = 1;
    // This comparison is exact, so the fit inputs above must round the same way as inside the
    // Hamiltonian. Regrouping that arithmetic can change a last bit and fail the test.
    EXPECT_EQ(precessingH(p.get(), x, pT, S1, S2, 1, &stale), withFresh);
    // Guards the equality above: if both coefficient sets gave the same energy, a switch that did
    // nothing would pass as well.
    EXPECT_GT(std::fabs(withFresh - withStale), 1e-6);
}

TEST(HamiltonianPrecessing, ValueDependsOnlyOnItsArgumentsNotOnEarlierCalls)
{
    // Two mass ratios, two separations and two momenta per separation, in an
    // order that repeats a separation (the momentum derivatives) and then
    // switches separation or mass ratio: every value bit for bit the value
    // of a first evaluation in a fresh thread.
    const Params a = binary(40.0, 20.0, {0.4, -0.3, 0.3}, {-0.2, 0.5, -0.25});
    const Params b = binary(30.0, 30.0, {0.1, 0.2, 0.3}, {0.0, 0.0, -0.2});
    struct Call {
        const SpinEOBParams *p;
        Vec3 x, pT;
    };
    const std::vector<Call> calls = {
        {a.get(), {12.0, 0.5, -0.3}, {-0.01, 0.29, 0.02}}, {a.get(), {12.0, 0.5, -0.3}, {-0.01, 0.291, 0.02}},
        {a.get(), {8.0, 1.0, 0.2}, {-0.02, 0.36, 0.01}},   {b.get(), {8.0, 1.0, 0.2}, {-0.02, 0.36, 0.01}},
        {a.get(), {12.0, 0.5, -0.3}, {-0.01, 0.29, 0.02}}, {b.get(), {8.0, 1.0, 0.2}, {-0.02, 0.361, 0.01}},
    };
    // With refitting on, the coefficients also depend on the momentum through the orbital axis, so
    // a value remembered for a separation alone would be wrong in the calls that change only the
    // momentum.
    for (int updateCoeffs : {0, 1}) {
        a->hamCoeffs->updateCoeffs = b->hamCoeffs->updateCoeffs = updateCoeffs;
        auto value = [](const Call &c) {
            return precessingH(c.p, c.x, c.pT, spin1(c.p), spin2(c.p), 1, c.p->hamCoeffs);
        };
        for (const Call &c : calls) {
            const double inTurn = value(c);
            double fresh = 0.0;
            // A new thread starts with its own thread-local state, so nothing kept there by
            // earlier calls can reach it. Joining at once means the two evaluations never overlap
            // and the result is written before it is read.
            std::thread([&] { fresh = value(c); }).join();
            EXPECT_EQ(std::bit_cast<uint64_t>(inTurn), std::bit_cast<uint64_t>(fresh))
                << "eta " << c.p->eta << " r " << std::sqrt(dot(c.x, c.x)) << " refit " << updateCoeffs;
        }
    }
}

TEST_F(HamiltonianDump, DebugSwitchDumpsTheComponentsAndFails)
{
    const Params p = binary(2.0, 1.0, {0.1, 0.2, 0.3}, {0, 0, -0.2});
    const Vec3 x{10, 0, 0}, pT{0, 0.32, 0};
    // Evaluated before the switch is set: it proves the point is a regular one, so the later
    // failure comes from the switch alone, and it supplies the number expected in the dump.
    const double good = precessingH(p.get(), x, pT, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs);
    ASSERT_FALSE(std::isnan(good));

    LOG_SetPrintDebugLogFlag(5);
    set_DebugFlag(1);
    CaptureStderr();
    const double H = precessingH(p.get(), x, pT, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs);
    const std::string dump = GetCapturedStderr();
    EXPECT_TRUE(IsREAL8FailNaN(H));
    const char *lines[] = {"Inside Hamiltonian: Hreal is a NAN. Printing its components below:",
                           "In Hamiltonian: tortoise flag = 1",
                           "x = 1.0000000000000000e+01\t0.0000000000000000e+00\t0.0000000000000000e+00",
                           "csi = ",
                           "ehat = (",
                           "Lhat = (0.0000000000000000e+00, 0.0000000000000000e+00, 1.0000000000000000e+00)",
                           "csi(miami) = ",
                           "a = ",
                           "deltaSigmaStar_x = ",
                           "term 6 in Hns = ",
                           "Hns = ",
                           "HSOL = ",
                           "H = ",
                           "Done printing components.",
                           "Hreal = "};
    size_t at = 0;
    for (const char *line : lines) {
        // The search resumes at the previous match, so a fragment found only earlier in the dump
        // fails the test. This enforces the order of the lines, not just their presence.
        const size_t found = dump.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line;
        at = found;
    }
    // 34 detail lines and the value itself.
    size_t messages = 0;
    // Messages are counted by a fragment of the log prefix rather than by line breaks, and
    // searching from pos + 1 moves past the current match.
    for (size_t pos = dump.find("] [line:"); pos != std::string::npos; pos = dump.find("] [line:", pos + 1))
        ++messages;
    EXPECT_EQ(messages, 35u);
    char hreal[64];
    // Seventeen significant digits identify a double uniquely, so finding this text shows that the
    // dump reports the value computed without the switch.
    std::snprintf(hreal, sizeof hreal, "Hreal = %.16e in Hamiltonian", good);
    EXPECT_NE(dump.find(hreal), std::string::npos);

    // The aligned forms do not read the switch.
    EXPECT_FALSE(std::isnan(alignedH(p.get(), x, pT, 1)));

    // Silent at verbosity 0, and still the failure value.
    LOG_SetPrintDebugLogFlag(0);
    CaptureStderr();
    EXPECT_TRUE(IsREAL8FailNaN(precessingH(p.get(), x, pT, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs)));
    EXPECT_EQ(GetCapturedStderr(), "");
}

TEST_F(HamiltonianDump, NaNResultDumpsAndReturnsTheFailureValue)
{
    const Params p = binary(2.0, 1.0, {0.1, 0.2, 0.3}, {0, 0, -0.2});
    LOG_SetPrintDebugLogFlag(1);
    CaptureStderr();
    // The debug switch is off here, so the message and the failure value are triggered by the NaN
    // separation itself. At verbosity 1 only the summary line appears.
    const double H = precessingH(p.get(), {NAN, 0, 0}, {0, 0.3, 0}, spin1(p.get()), spin2(p.get()), 1, p->hamCoeffs);
    const std::string out = GetCapturedStderr();
    EXPECT_TRUE(IsREAL8FailNaN(H));
    EXPECT_NE(out.find("nan in Hamiltonian"), std::string::npos) << out;
    EXPECT_EQ(out.find("Done printing components."), std::string::npos) << "details are level 5";
    // The aligned vector form hands the NaN back as it is.
    EXPECT_TRUE(std::isnan(alignedH(p.get(), {NAN, 0, 0}, {0, 0.3, 0}, 1)));
}
