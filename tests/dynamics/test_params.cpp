// Construction of the parameter record: every field as a run expects it, the
// refusals, and no tracked block left behind on any path.
#include <gtest/gtest.h>

#include "leakCheck.h"

#include "../hamiltonian/pHamiltonian.h"
#include "../waveform/facWaveformCoefficients.h"
#include "../waveform/pEnergyFluxEcc.h"
#include "../waveform/pFactorizedWaveform.h"
#include "dynamics/pSpinEOBParams.h"
#include "myAlloc.h"
#include "myLog.h"

#include <cmath>
#include <cstring>
#include <string>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using ParamsRecord = LeakCheckedTest;

// Compares stored bytes rather than values: padding takes part, 0.0 and -0.0 differ, and a NaN
// matches one with the same bits. The callers start their own record from {}, so that entries a
// set-up leaves alone are zero.
template <class T>
bool sameBytes(const T *a, const T *b)
{
    return std::memcmp(a, b, sizeof(T)) == 0;
}

} // namespace

TEST_F(ParamsRecord, SpinsMassesAndCombinations)
{
    const double m1 = 30.0, m2 = 10.0, M = m1 + m2;
    const double chi1[3] = {0.1, -0.2, 0.5}, chi2[3] = {0.3, 0.05, -0.4};
    SpinEOBParams *p = CreateSpinEOBParams(m1, m2, chi1[0], chi1[1], chi1[2], chi2[0], chi2[1], chi2[2], nullptr, 0.1);
    ASSERT_NE(p, nullptr);
    EXPECT_DOUBLE_EQ(p->eta, 3.0 / 16.0);
    EXPECT_EQ(p->m1, m1);
    EXPECT_EQ(p->m2, m2);
    EXPECT_EQ(p->chi1z, 0.5);
    EXPECT_EQ(p->chi2z, -0.4);
    EXPECT_EQ(p->e0, 0.1);
    double sk2 = 0.0;
    for (int i = 0; i < 3; ++i) {
        // Spins are scaled by the squared mass fraction, (3/4)^2 and (1/4)^2 here. For z that
        // gives S1 = 0.5 * 0.5625 = 0.28125 and S2 = -0.4 * 0.0625 = -0.025, so sigmaKerr_z =
        // 0.25625 and sigmaStar_z = 0.28125/3 - 3 * 0.025 = 0.01875.
        const double S1 = chi1[i] * (m1 / M) * (m1 / M), S2 = chi2[i] * (m2 / M) * (m2 / M);
        EXPECT_DOUBLE_EQ(p->s1Vec->data[i], S1);
        EXPECT_DOUBLE_EQ(p->s2Vec->data[i], S2);
        EXPECT_DOUBLE_EQ(p->sigmaKerr->data[i], S1 + S2);
        EXPECT_DOUBLE_EQ(p->sigmaStar->data[i], (m2 / m1) * S1 + (m1 / m2) * S2);
        sk2 += (S1 + S2) * (S1 + S2);
    }
    EXPECT_DOUBLE_EQ(p->a, std::sqrt(sk2));
    EXPECT_EQ(p->tortoise, 1);
    EXPECT_EQ(p->alignedSpins, 0);
    EXPECT_EQ(p->ignorflux, 0);
    EXPECT_EQ(p->hmTerms, 0);
    EXPECT_EQ(p->hamCoeffs->updateCoeffs, 0);
    EXPECT_EQ(p->semiLatus, 0.0);
    // A null settings pointer still yields a settings block, with overrides off; the Hamiltonian
    // comparison below passes it on.
    EXPECT_EQ(p->hyperParams->useOverrides, 0);

    // The sub-records are what their own set-ups give.
    NewtonMultipolePrefixes prefixes{};
    ASSERT_EQ(VekSimIMREOBComputeNewtonMultipolePrefixes(&prefixes, m1, m2), 0);
    EXPECT_TRUE(sameBytes(&prefixes, p->prefixes));
    EccCorrectionCoeffs ecc{};
    CalculateEccCorrectionCoeffs(p->eta, 0.5, -0.4, &ecc);
    EXPECT_TRUE(sameBytes(&ecc, p->eccCoeffs));
    SAHamiltonianCoeffs sa{};
    CalculateSpinEOBHSACoeffs(m1, m2, 0.5, -0.4, &sa);
    EXPECT_TRUE(sameBytes(&sa, p->hamSACoeffs));
    // Effective spin of the fit: sigmaKerr_z/(1 - 2 eta) + in-plane part.
    const double *sk = p->sigmaKerr->data, *s1 = p->s1Vec->data, *s2 = p->s2Vec->data;
    // With eta = 3/16 the divisor 1 - 2 eta is 0.625: the z part is 0.25625/0.625 = 0.41 and the
    // in-plane part adds about 0.049. Dividing by a needs a nonzero total spin, which these inputs
    // give (a is about 0.289).
    const double sCon = sk[2] / (1 - 2 * p->eta) +
                        ((s1[0] * sk[0] + s1[1] * sk[1] + s2[0] * sk[0] + s2[1] * sk[1]) / p->a / (1 - 2 * p->eta)) / 2;
    HamiltonianCoeffs hc{};
    ASSERT_EQ(VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(&hc, p->eta, p->a, sCon, 4, p->hyperParams), 0);
    EXPECT_TRUE(sameBytes(&hc, p->hamCoeffs));
    // The waveform coefficients start empty.
    FacWaveformCoefficients zero{};
    EXPECT_TRUE(sameBytes(&zero, p->hCoeffs));
    EOBNonQCCoeffs nqc{};
    EXPECT_TRUE(sameBytes(&nqc, p->nqcCoeffs));
    DestroySpinEOBParams(p);
}

TEST_F(ParamsRecord, AlignedTestUsesOnlyTheInPlaneNormStrictly)
{
    struct Case {
        double chi1x, chi1z, chi2y;
        int aligned;
    };
    // The two spins are judged separately: 9.9e-5 in the plane on each would be 1.4e-4 in
    // quadrature, yet the run counts as aligned. The limit itself is excluded, so 1e-4 on one spin
    // already makes the run precessing, while a z spin of 0.99 changes nothing.
    const Case cases[] = {{0.0, 0.0, 0.0, 1}, {0.0, 0.99, 0.0, 1}, {9.9e-5, 0.5, -9.9e-5, 1},
                          {1e-4, 0.5, 0.0, 0}, {0.0, 0.5, 2e-4, 0}};
    for (const Case &c : cases) {
        SpinEOBParams *p = CreateSpinEOBParams(20.0, 10.0, c.chi1x, 0.0, c.chi1z, 0.0, c.chi2y, 0.0, nullptr, 0.0);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->alignedSpins, c.aligned) << c.chi1x << " " << c.chi2y;
        DestroySpinEOBParams(p);
    }
    LOG_SetPrintDebugLogFlag(4);
    CaptureStderr();
    SpinEOBParams *p = CreateSpinEOBParams(20.0, 10.0, 0.0, 0.0, 0.7, 0.0, 0.0, -0.7, nullptr, 0.0);
    EXPECT_NE(GetCapturedStderr().find("Almost spinAligned."), std::string::npos);
    DestroySpinEOBParams(p);
}

TEST_F(ParamsRecord, SettingsAreCopiedAndOverridesReachTheHamiltonian)
{
    HyperParams hp{};
    hp.semiLatus = 12.0;
    hp.semiLatusAux = 0.3;
    hp.useOverrides = 1;
    hp.KK = 0.5;
    hp.dSO = -40.0;
    hp.dSS = 5.0;
    hp.tStepBack = 250.0;
    SpinEOBParams *p = CreateSpinEOBParams(20.0, 10.0, 0.0, 0.0, 0.3, 0.0, 0.0, 0.2, &hp, 0.0);
    ASSERT_NE(p, nullptr);
    // The record must own its copy, because the caller may change or drop its settings while the
    // run goes on.
    EXPECT_NE(p->hyperParams, &hp);
    EXPECT_TRUE(sameBytes(&hp, p->hyperParams));
    EXPECT_EQ(p->semiLatus, 12.0);
    EXPECT_EQ(p->semiLatusAux, 0.3);
    EXPECT_EQ(p->hamCoeffs->KK, 0.5);
    EXPECT_EQ(p->hamCoeffs->dSO, -40.0);
    EXPECT_EQ(p->hamCoeffs->dSS, 5.0);
    hp.KK = 7.0; // later changes do not reach the run
    EXPECT_EQ(p->hyperParams->KK, 0.5);
    DestroySpinEOBParams(p);
}

TEST_F(ParamsRecord, EtaRoundedAboveAQuarterIsClampedWithMessage)
{
    LOG_SetPrintDebugLogFlag(1);
    CaptureStderr();
    // The larger mass is the next double above 1. The sum is a tie that rounds to 2.0, so m1
    // m2/M^2 becomes (1 + 2^-52)/4, one step above the physical limit of 1/4.
    SpinEOBParams *p = CreateSpinEOBParams(1.0000000000000002, 1.0, 0, 0, 0, 0, 0, 0, nullptr, 0.0);
    const std::string err = GetCapturedStderr();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->eta, 0.25);
    EXPECT_NE(err.find("Somehow the mass ratio eta = 2.5000000000000006e-01 > 0.25 (q = 1.0000000000000002e+00)"),
              std::string::npos)
        << err;
    DestroySpinEOBParams(p);

    CaptureStderr();
    // Equal masses give exactly 0.25, which is allowed: the clamp and its message are for values
    // strictly above it.
    p = CreateSpinEOBParams(10.0, 10.0, 0, 0, 0, 0, 0, 0, nullptr, 0.0);
    EXPECT_EQ(GetCapturedStderr(), "");
    EXPECT_EQ(p->eta, 0.25);
    EXPECT_EQ(p->a, 0.0);
    DestroySpinEOBParams(p);
}

TEST_F(ParamsRecord, RefusesMassesThatAreNotPositiveNumbers)
{
    // NaN needs its own row because every ordered comparison with it is false, so a plain "mass <=
    // 0" test would let it through; infinity is positive but no usable mass.
    const double bad[][2] = {{0.0, 1.0}, {1.0, 0.0}, {-3.0, 1.0}, {NAN, 1.0}, {1.0, INFINITY}};
    LOG_SetPrintDebugLogFlag(1);
    for (auto [m1, m2] : bad) {
        CaptureStderr();
        EXPECT_EQ(CreateSpinEOBParams(m1, m2, 0, 0, 0, 0, 0, 0, nullptr, 0.0), nullptr);
        EXPECT_NE(GetCapturedStderr().find("masses must be positive"), std::string::npos);
    }
}

TEST(EffectiveSpin, TplspinCombinesSymmetricAndAntisymmetricParts)
{
    const double eta = 2.0 / 9.0; // m1 = 2, m2 = 1
    // Expected value: (1 - 2 eta) chiS + (m1 - m2)/(m1 + m2) chiA, with chiS the mean and chiA
    // half the difference of the spins. Equal spins remove the second term and equal masses its
    // factor; the last row has both, 5/9 * 0.2 + 1/3 * 0.4 = 0.2444.
    EXPECT_DOUBLE_EQ(SEOBCalculatetplspin(2.0, 1.0, eta, 0.4, 0.4), (1 - 2 * eta) * 0.4);
    EXPECT_DOUBLE_EQ(SEOBCalculatetplspin(1.0, 1.0, 0.25, 0.6, -0.2), 0.5 * 0.2);
    EXPECT_DOUBLE_EQ(SEOBCalculatetplspin(2.0, 1.0, eta, 0.6, -0.2), (1 - 2 * eta) * 0.2 + (1.0 / 3.0) * 0.4);
}
