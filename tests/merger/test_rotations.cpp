// Rotations of the co-precessing modes into the J-frame and the observer's
// frame, and the polarisations.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <algorithm>
#include <cmath>
#include <vector>

using namespace asmtest;

namespace {

// The rows are passed on flattened as &kModes[0][0] with a separate count, so a new row also means
// changing each literal 5 that goes with it. Every m is positive because the rotation refuses m <=
// 0 and supplies the -m modes itself by mirror symmetry.
const int kModes[5][2] = {{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}};
constexpr int kLmax = 5;

// Smooth P-frame modes on the times t: amplitudes falling with l, phases
// -m Phi(t) with a growing orbital frequency.
ModeList pModes(const REAL8Vector *t)
{
    ModeList list;
    // At t = 0 the amplitude of (2,2) is 0.3/4 + 0.04 = 0.115 and that of (2,1) is 0.075 + 0.02 =
    // 0.095. The offset 0.1 l gives modes of different l different starting phases.
    for (auto [l, m] : kModes)
        addMode(list, l, m, t, [l, m](double x) { return (0.3 / (l * l) + 0.02 * m) * (1.0 + 0.002 * x); },
                [l, m](double x) { return -m * (0.05 * x + 1e-4 * x * x) + 0.1 * l; });
    return list;
}

// Closed form of what pModes samples, so that interpolated values can be checked at times between
// the samples. The two sets of formulas must be changed together.
cplx pModeExact(int l, int m, double x)
{
    const double amp = (0.3 / (l * l) + 0.02 * m) * (1.0 + 0.002 * x);
    return amp * std::exp(cplx(0.0, -m * (0.05 * x + 1e-4 * x * x) + 0.1 * l));
}

// Euler angles of the P-frame on the times t. The default constructor leaves the three vectors
// empty, for a callee to fill through out(); the other one makes them as long as t.
struct AngleSet {
    Vector alpha, beta, gamma;
    AngleSet() = default;
    explicit AngleSet(const REAL8Vector *t, double a0 = 0.0, double b0 = 0.0, double g0 = 0.0, double rate = 0.0)
        : alpha(CreateREAL8Vector(t->length)), beta(CreateREAL8Vector(t->length)), gamma(CreateREAL8Vector(t->length))
    {
        for (UINT4 i = 0; i < t->length; ++i) {
            const double x = t->data[i];
            alpha->data[i] = a0 + rate * x;
            // With b0 = 0 beta must stay exactly zero, since the tests with zero angles compare
            // modes for equality; the small oscillation is added only for a tilted frame.
            beta->data[i] = b0 == 0.0 ? 0.0 : b0 + 0.1 * std::sin(0.01 * x);
            // The slope uses the constant b0, not the oscillating beta: for b0 = 0.7 and rate =
            // 0.013 gamma falls by about 0.0099 per unit time. The power and inverse-rotation
            // checks hold for any angles, so this need not be an exact minimal-rotation condition.
            gamma->data[i] = g0 - std::cos(b0) * rate * x;
        }
    }
};

// Rotates the five modes on an output grid that starts at the first P-frame time. The last output,
// (nOut - 1) deltaT later, must not pass the last P-frame time. The check is an EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
SeriesList toJFrame(const REAL8Vector *t, const ModeList &hP, const AngleSet &a, double deltaT, int nOut)
{
    SeriesList hJ;
    EXPECT_EQ(SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(out(hJ), &kModes[0][0], 5, kLmax, deltaT, nOut,
                                                                       t, hP.get(), a.alpha.get(), a.beta.get(),
                                                                       a.gamma.get()),
              0);
    return hJ;
}

// Constant-angle rotation from the J-frame to the inertial frame. It returns a new list and leaves
// h as it was; h must hold the modes up to lmax, or the call is refused.
SeriesList rotate(const SeriesList &h, double a, double b, double g, double deltaT, int lmax = kLmax)
{
    SeriesList out_;
    EXPECT_EQ(SEOBRotatehIlmFromhJlm(out(out_), h.get(), lmax, a, b, g, deltaT), 0);
    return out_;
}

// Sum of |h_lm|^2 over m at sample k. Wigner matrices are unitary and mix only modes of the same
// l, so this sum is the same before and after a rotation.
double power(const SeriesList &h, int l, UINT4 k)
{
    double s = 0.0;
    for (int m = -l; m <= l; ++m)
        s += std::norm(seriesOf(h, l, m)[k]);
    return s;
}

struct Polarisations {
    RealSeries hp, hc;
    Polarisations(const SeriesList &hI, UINT4 n, double amp0, double inclination, double phi, int onlyL2 = 0,
                  int lmax = kLmax)
        : hp(CreateREAL8TimeSeries(0.0, 1.0, n)), hc(CreateREAL8TimeSeries(0.0, 1.0, n))
    {
        EXPECT_EQ(SEOBComputehplushcrossFromhIlm(hp.get(), hc.get(), lmax, hI.get(), amp0, inclination, phi, onlyL2),
                  0);
    }
    // Recombines the two real series as h+ - i hx, the combination that is linear in the modes, so
    // that it can be compared directly with a sum over modes.
    cplx h(UINT4 k) const { return cplx(hp->data->data[k], -hc->data->data[k]); }
};

} // namespace

class Rotations : public LeakCheckedTest {};

TEST_F(Rotations, AlignedSpinsKeepTheModesAndTheirMirrors)
{
    // Zero angles throughout: hJ is the interpolated hP, its mirror
    // (-1)^l conj(hP), and the inertial modes equal the J-frame ones.
    Vector t = uniformTimes(0.0, 0.5, 200);
    const ModeList hP = pModes(t.get());
    const AngleSet zero(t.get());
    // The output step and count equal those of t, so each output falls on a spline knot and the
    // interpolation returns the sample itself. That is why rounding-level tolerances are enough
    // below.
    const SeriesList hJ = toJFrame(t.get(), hP, zero, 0.5, 200);
    const SeriesList hI = rotate(hJ, 0.0, 0.0, 0.0, 0.5);
    for (int l = 2; l <= kLmax; ++l)
        for (int m = -l; m <= l; ++m) {
            const bool listed = std::any_of(std::begin(kModes), std::end(kModes),
                                            [&](const int *lm) { return lm[0] == l && std::abs(m) == lm[1]; });
            const cplx *j = seriesOf(hJ, l, m), *i = seriesOf(hI, l, m), *mirror = seriesOf(hI, l, -m);
            // The P-frame list holds only positive m, so only those have a sequence to compare
            // with; the negative ones are covered by the mirror check.
            const CAmpPhaseSequence *p = m > 0 && listed ? sequence(hP, l, m) : nullptr;
            for (UINT4 k = 0; k < 200; ++k) {
                ASSERT_EQ(i[k], j[k]);
                ASSERT_EQ(mirror[k], (l % 2 ? -1.0 : 1.0) * std::conj(i[k])) << l << m;
                if (!listed) {
                    ASSERT_EQ(j[k], cplx(0.0, 0.0)) << l << m;
                }
                if (p) {
                    ASSERT_NEAR(std::abs(j[k] - sampleOf(p, k)), 0.0, 1e-15) << l << m;
                }
            }
        }
}

TEST_F(Rotations, ANonFiniteSampleReachesEveryModeOfItsLThroughVanishingElements)
{
    // Zero angles: the Wigner elements that mix different m vanish, and zero
    // times NaN is NaN, so one NaN sample of the P-frame (3,3) mode, which
    // spreads over its whole spline, turns every J-frame mode with l = 3 into
    // NaN and leaves the other l finite; one NaN sample of a J-frame mode
    // turns that sample of every inertial mode of its l into NaN.
    Vector t = uniformTimes(0.0, 0.5, 60);
    ModeList hP = pModes(t.get());
    const_cast<CAmpPhaseSequence *>(sequence(hP, 3, 3))->camp_real->data[20] = NAN;
    const AngleSet zero(t.get());
    const SeriesList hJ = toJFrame(t.get(), hP, zero, 0.5, 60);
    for (int l = 2; l <= kLmax; ++l)
        for (int m = -l; m <= l; ++m)
            for (UINT4 k = 0; k < 60; ++k)
                ASSERT_EQ(std::isnan(seriesOf(hJ, l, m)[k].real()), l == 3) << l << " " << m << " " << k;

    // A fresh set of modes, as hJ already carries the NaN of the first half.
    const SeriesList clean = toJFrame(t.get(), pModes(t.get()), zero, 0.5, 60);
    // (4,1) is not among the input modes, so this sample was exactly zero before. Only the
    // imaginary part is made NaN, and a complex product may carry it into either part, hence the
    // test of both parts below.
    seriesOf(clean, 4, 1)[7] = cplx(0.0, NAN);
    const SeriesList hI = rotate(clean, 0.0, 0.0, 0.0, 0.5);
    for (int l = 2; l <= kLmax; ++l)
        for (int m = -l; m <= l; ++m)
            for (UINT4 k = 0; k < 60; ++k) {
                const cplx h = seriesOf(hI, l, m)[k];
                ASSERT_EQ(std::isnan(h.real()) || std::isnan(h.imag()), l == 4 && k == 7) << l << " " << m << " " << k;
            }
}

TEST_F(Rotations, InterpolationBetweenSamplesFollowsAmplitudeAndPhase)
{
    // Uneven P-frame times like a coarse part followed by a fine one, and an
    // output grid that falls between them.
    std::vector<double> times;
    // The coarse steps vary between 1.5 and 2.5. The loop stops short of 100, where the fine part
    // starts, so the times increase strictly as a spline needs.
    for (double x = 0.0; x < 100.0; x += 2.0 + 0.5 * std::sin(x))
        times.push_back(x);
    for (double x = 100.0; x <= 160.0 + 1e-9; x += 0.02)
        times.push_back(x);
    Vector t(CreateREAL8Vector(UINT4(times.size())));
    std::copy(times.begin(), times.end(), t->data);
    const ModeList hP = pModes(t.get());
    const AngleSet zero(t.get());
    const double dt = 0.37;
    // Truncation keeps the output inside the P-frame times: 160 / 0.37 = 432.4 gives 432 samples,
    // the last at 431 * 0.37 = 159.47.
    const int nOut = int((times.back() - times.front()) / dt);
    const SeriesList hJ = toJFrame(t.get(), hP, zero, dt, nOut);
    double worst = 0.0;
    for (auto [l, m] : kModes)
        for (int k = 0; k < nOut; ++k)
            worst = std::max(worst, std::abs(seriesOf(hJ, l, m)[k] - pModeExact(l, m, k * dt)));
    // Splines of the real and imaginary parts would miss by 1e-4 or more (the
    // (5,5) phase turns by up to 0.7 rad per coarse step); those of amplitude
    // and phase only by the end effects of the natural splines.
    EXPECT_LT(worst, 5e-5);
}

TEST_F(Rotations, EveryRotationKeepsThePowerOfEachL)
{
    // Output times on the P-frame samples, precessing angles.
    Vector t = uniformTimes(0.0, 0.5, 300);
    const ModeList hP = pModes(t.get());
    const AngleSet a(t.get(), 0.4, 0.7, -0.2, 0.013);
    const SeriesList hJ = toJFrame(t.get(), hP, a, 0.5, 300);
    const SeriesList hI = rotate(hJ, 1.1, 2.3, -0.6, 0.5);
    SeriesList hJdirect;
    // This variant takes no time vector: modes and angles are read sample by sample as already
    // lying on the output grid. Here that grid is the one of t, so its result can be held against
    // the same P-frame power.
    ASSERT_EQ(SEOBPlmListToSphHarmTimeSeries(out(hJdirect), &kModes[0][0], 5, kLmax, 0.5, 300, hP.get(),
                                             a.alpha.get(), a.beta.get(), a.gamma.get()),
              0);
    double worstJ = 0, worstI = 0, worstDirect = 0;
    for (int l = 2; l <= kLmax; ++l)
        for (UINT4 k = 0; k < 300; ++k) {
            // Each listed mode counts twice because its mirror has the same modulus. For l = 2 at
            // k = 0 this gives 2 (0.115^2 + 0.095^2) = 0.0445. Every l from 2 to 5 has a listed
            // mode, so the divisions below never meet a zero.
            double pP = 0.0; // both m' and -m'
            for (auto [lp, mp] : kModes)
                if (lp == l) {
                    const CAmpPhaseSequence *s = sequence(hP, lp, mp);
                    // The phase is left out because it does not change the modulus.
                    pP += 2.0 * std::norm(cplx(s->camp_real->data[k], s->camp_imag->data[k]));
                }
            const double pJ = power(hJ, l, k);
            worstJ = std::max(worstJ, std::fabs(pJ - pP) / pP);
            worstI = std::max(worstI, std::fabs(power(hI, l, k) - pJ) / pJ);
            worstDirect = std::max(worstDirect, std::fabs(power(hJdirect, l, k) - pP) / pP);
        }
    EXPECT_LT(worstJ, 1e-13);
    EXPECT_LT(worstI, 1e-13);
    EXPECT_LT(worstDirect, 1e-13);
    std::printf("power per l kept to %.1e (P to J), %.1e (J to I), %.1e (P to J on the output grid)\n", worstJ, worstI,
                worstDirect);
}

TEST_F(Rotations, RotatingBackIsTheIdentity)
{
    Vector t = uniformTimes(0.0, 0.5, 100);
    const ModeList hP = pModes(t.get());
    const AngleSet a(t.get(), 0.4, 0.7, -0.2, 0.013);
    const SeriesList hJ = toJFrame(t.get(), hP, a, 0.5, 100);
    const SeriesList hI = rotate(hJ, 1.1, 2.3, -0.6, 0.5);
    // The inverse of a rotation by (a, b, g) is the one by (-g, -b, -a): the angles swap places
    // and change sign, so (1.1, 2.3, -0.6) becomes (0.6, -2.3, -1.1).
    const SeriesList back = rotate(hI, 0.6, -2.3, -1.1, 0.5);
    for (int l = 2; l <= kLmax; ++l)
        for (int m = -l; m <= l; ++m)
            for (UINT4 k = 0; k < 100; k += 3)
                ASSERT_NEAR(std::abs(seriesOf(back, l, m)[k] - seriesOf(hJ, l, m)[k]), 0.0, 1e-15) << l << m;
}

TEST_F(Rotations, TurningTheJFrameAboutJChangesNeitherPolarisation)
{
    // A precessing orbit; the J-frame from J at one sample, then the same
    // frame turned about e3J by psi. Alpha of J2P moves by -psi, gamma of
    // I2J by +psi, and h+, hx stay.
    PrecessingOrbit orbit;
    orbit.S1 = {0.05, 0.02, 0.1};
    orbit.S2 = {-0.03, 0.04, 0.02};
    // The dynamics cover the first 240 of the 300 samples, up to t = 119.5; the angles of the
    // other 60 come from the post-merger extension. Both sources are thereby tested under the
    // turn.
    const UINT4 nDyn = 240, N = 300;
    const Dynamics d = orbit.dynamics(0.0, 0.5, nDyn);
    RunRecord run(10, 10, 0, 0, false);
    const Vector sample = orbit.sample(60.0);
    Vector J;
    ASSERT_EQ(SEOBJfromDynamics(out(J), sample.get(), &run.p), 0);
    Vector t = uniformTimes(0.0, 0.5, N);
    const ModeList hP = pModes(t.get());

    auto polarisations = [&](double psi) {
        Vector e1(CreateREAL8Vector(3)), e2(CreateREAL8Vector(3)), e3(CreateREAL8Vector(3));
        EXPECT_EQ(SEOBBuildJframeVectors(e1.get(), e2.get(), e3.get(), J.get()), 0);
        // The vector is overwritten in place. Turning e1 and e2 by the same angle about e3 keeps
        // the triad orthonormal and e3 along J. It has to happen before either set of Euler angles
        // is computed, since both must refer to the same turned frame.
        rotate_vector(e1->data, e3->data, psi, e1->data);
        rotate_vector(e2->data, e3->data, psi, e2->data);
        double aI, bI, gI;
        EXPECT_EQ(SEOBEulerI2JFromJframeVectors(&aI, &bI, &gI, e1.get(), e2.get(), e3.get()), 0);
        AngleSet a;
        EXPECT_EQ(SEOBEulerJ2PFromDynamics(out(a.alpha), out(a.beta), out(a.gamma), e1.get(), e2.get(), e3.get(), N,
                                           nDyn, d.get(), &run.p),
                  0);
        // Runs after the call above, which creates the vectors and fills the part that this one
        // continues.
        EXPECT_EQ(SEOBEulerJ2PPostMergerExtension(a.alpha.get(), a.beta.get(), a.gamma.get(), cplx(0.55, 0.08),
                                                  cplx(0.5, 0.08), t.get(), N, nDyn, &run.p, 1),
                  0);
        // The last output lies at 339 * 0.43 = 145.77, inside the P-frame times that end at 149.5
        // but well past the end of the dynamics, so the extended angles enter the comparison.
        const SeriesList hJ = toJFrame(t.get(), hP, a, 0.43, 340);
        const SeriesList hI = rotate(hJ, aI, bI, gI, 0.43);
        return std::make_unique<Polarisations>(hI, 340, 2.0, 0.8, 0.3);
    };
    const auto ref = polarisations(0.0);
    // The tolerance is scaled by the largest |h| of the whole series, because |h| at a single
    // sample may be small.
    double scale = 0.0;
    for (UINT4 k = 0; k < 340; ++k)
        scale = std::max(scale, std::abs(ref->h(k)));
    // The turns near pi can push alpha or gamma across a branch of 2 pi. That leaves exp(i m
    // alpha) unchanged for integer m, so the polarisations are compared and not the angles.
    for (double psi : {0.7, -2.9, 3.0}) {
        const auto turned = polarisations(psi);
        double worst = 0.0;
        for (UINT4 k = 0; k < 340; ++k)
            worst = std::max(worst, std::abs(turned->h(k) - ref->h(k)));
        EXPECT_LT(worst, 1e-12 * scale) << psi;
    }
}

TEST_F(Rotations, FaceOnOnlyTheM2ModesContributeAndEdgeOnAlignedHasNoCross)
{
    Vector t = uniformTimes(0.0, 0.5, 120);
    const ModeList hP = pModes(t.get());
    const AngleSet zero(t.get());
    const SeriesList hJ = toJFrame(t.get(), hP, zero, 0.5, 120);
    const SeriesList hI = rotate(hJ, 0.0, 0.0, 0.0, 0.5);
    const double amp0 = 3.0, phi = 0.4;

    // Face-on, l = 2: h+ - i hx = -amp0 sqrt(5/(4 pi)) e^{-2 i phi} hI22.
    const Polarisations l2(hI, 120, amp0, 0.0, phi, 1);
    // Reaches the l = 2 sum through lmax instead of the onlyL2 flag; the two must agree bit for
    // bit.
    const Polarisations lmax2(hI, 120, amp0, 0.0, phi, 0, 2);
    for (UINT4 k = 0; k < 120; ++k) {
        const cplx expected = -amp0 * 0.6307831305050401 * std::exp(cplx(0.0, -2.0 * phi)) * seriesOf(hI, 2, 2)[k];
        EXPECT_NEAR(std::abs(l2.h(k) - expected), 0.0, 1e-15 * std::abs(expected));
        EXPECT_EQ(l2.h(k), lmax2.h(k)); // onlyL2 is lmax = 2
    }
    // Face-on, all l: only m = 2 enters, so changing every other mode changes
    // nothing.
    const Polarisations all(hI, 120, amp0, 0.0, phi);
    // A rotation by zero angles serves as a deep copy, so overwriting its modes leaves hI intact.
    SeriesList changed = rotate(hI, 0.0, 0.0, 0.0, 0.5);
    for (int l = 2; l <= kLmax; ++l)
        for (int m = -l; m <= l; ++m)
            if (m != 2)
                for (UINT4 k = 0; k < 120; ++k)
                    seriesOf(changed, l, m)[k] = cplx(5.0, -3.0);
    const Polarisations allChanged(changed, 120, amp0, 0.0, phi);
    for (UINT4 k = 0; k < 120; ++k)
        EXPECT_NEAR(std::abs(all.h(k) - allChanged.h(k)), 0.0, 1e-15);
    // onlyL2 leaves out l > 2.
    const Polarisations onlyL2(hI, 120, amp0, 1.1, phi, 1), lowest(hI, 120, amp0, 1.1, phi, 0, 2);
    for (UINT4 k = 0; k < 120; ++k)
        EXPECT_EQ(onlyL2.h(k), lowest.h(k));

    // Edge-on, non-precessing: the orbital plane's mirror symmetry leaves no
    // cross polarisation.
    for (double phase : {0.0, 0.4, 2.1}) {
        // With h(l,-m) = (-1)^l conj(h(l,m)), the terms of m and -m at inclination pi/2 are
        // complex conjugates, so their sum is real and hx cancels. This holds at any phase. M_PI /
        // 2 is itself rounded, which leaves a remainder of the order of the tolerance.
        const Polarisations edge(hI, 120, amp0, M_PI / 2.0, phase);
        for (UINT4 k = 0; k < 120; ++k)
            EXPECT_NEAR(edge.hc->data->data[k], 0.0, 1e-16 * amp0) << phase;
    }
}

TEST_F(Rotations, RefusalsLeaveNothingBehind)
{
    Vector t = uniformTimes(0.0, 0.5, 50);
    const ModeList hP = pModes(t.get());
    const AngleSet zero(t.get());
    // Runs one call that must be refused: it has to return -1, give the expected message, which
    // shows that it failed for the intended reason, and leave the output pointer null.
    auto attempt = [&](const int *modes, int nmodes, double deltaT, int nOut, const REAL8Vector *times,
                       const char *message) {
        SphHarmTimeSeries *raw = nullptr;
        const std::string text = messagesOf([&] {
            EXPECT_EQ(SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(&raw, modes, nmodes, kLmax, deltaT,
                                                                               nOut, times, hP.get(), zero.alpha.get(),
                                                                               zero.beta.get(), zero.gamma.get()),
                      -1)
                << message;
        });
        EXPECT_NE(text.find(message), std::string::npos) << text;
        EXPECT_EQ(raw, nullptr);
    };
    // The offending mode comes second in each list, so the refusal comes with a valid mode ahead
    // of it. (3,2) has an allowed m but is not among the modes that pModes builds.
    const int with20[2][2] = {{2, 2}, {2, 0}}, with2m2[2][2] = {{2, 1}, {2, -2}}, missing[2][2] = {{2, 2}, {3, 2}};
    attempt(&with20[0][0], 2, 0.5, 50, t.get(), "mode (l,mp) = (2,0) is not allowed as mp<=0.");
    attempt(&with2m2[0][0], 2, 0.5, 50, t.get(), "mode (l,mp) = (2,-2) is not allowed as mp<=0.");
    attempt(&missing[0][0], 2, 0.5, 50, t.get(), "mode (l,m) = (3,2) not found in the P-frame mode list.");
    // Output times beyond the last P-frame time cannot be interpolated.
    attempt(&kModes[0][0], 5, 0.5, 51, t.get(), "do not lie within the P-frame times");
    // Too few P-frame samples to spline.
    {
        // Both output times, 0 and 0.5, lie within the P-frame times, so the number of samples is
        // the only ground for refusal.
        Vector two = uniformTimes(0.0, 0.5, 2);
        const ModeList hP2 = pModes(two.get());
        const AngleSet zero2(two.get());
        SphHarmTimeSeries *raw = nullptr;
        const std::string text = messagesOf([&] {
            EXPECT_EQ(SEOBRotateInterpolatehJlmReImFromSphHarmListhPlmAmpPhase(&raw, &kModes[0][0], 5, kLmax, 0.5, 2,
                                                                               two.get(), hP2.get(), zero2.alpha.get(),
                                                                               zero2.beta.get(), zero2.gamma.get()),
                      -1);
        });
        EXPECT_NE(text.find("at least 3"), std::string::npos) << text;
        EXPECT_EQ(raw, nullptr);
    }

    // Inertial rotation and polarisations of a list without the modes asked.
    const SeriesList hJ = toJFrame(t.get(), hP, zero, 0.5, 50);
    SphHarmTimeSeries *raw = nullptr;
    messagesOf([&] { EXPECT_EQ(SEOBRotatehIlmFromhJlm(&raw, hJ.get(), 6, 0, 0, 0, 0.5), -1); });
    EXPECT_EQ(raw, nullptr);
    RealSeries hp(CreateREAL8TimeSeries(0, 1, 50)), hc(CreateREAL8TimeSeries(0, 1, 50));
    // A marker value: a refused call must not have written to the output series, so it has to be
    // still there afterwards.
    hp->data->data[0] = 4.0;
    messagesOf([&] { EXPECT_EQ(SEOBComputehplushcrossFromhIlm(hp.get(), hc.get(), 6, hJ.get(), 1, 0, 0, 0), -1); });
    EXPECT_EQ(hp->data->data[0], 4.0);
    // One sample longer than the modes. With lmax = 5 all the modes are present, so here it is the
    // length mismatch that must be refused.
    RealSeries longer(CreateREAL8TimeSeries(0, 1, 51)), longer2(CreateREAL8TimeSeries(0, 1, 51));
    messagesOf(
        [&] { EXPECT_EQ(SEOBComputehplushcrossFromhIlm(longer.get(), longer2.get(), 5, hJ.get(), 1, 0, 0, 0), -1); });
}
