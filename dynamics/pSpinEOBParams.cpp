// The parameter record of a run: masses, spins and their combinations, the
// calibrated Hamiltonian coefficients, the Newtonian prefixes and the
// eccentric flux-correction coefficients.
#include "pSpinEOBParams.h"

#include "../hamiltonian/pHamiltonian.h"
#include "../waveform/facWaveformCoefficients.h"
#include "../waveform/pEnergyFluxEcc.h"
#include "../waveform/pFactorizedWaveform.h"
#include "logMacros.h"
#include "myAlloc.h"
#include "pUtils.h"

#include <cmath>
#include <cstring>

namespace {

// Effective spin handed to the Hamiltonian fit: the projection of sigmaKerr
// on the orbital axis (0, 0, 1) plus half the in-plane spins' projection on
// sigmaKerr, both over (1 - 2 eta).
double effectiveSpin(const double S1[3], const double S2[3], const double sigmaKerr[3], double a, double eta)
{
    if (a <= 1e-6)
        return 0.0;
    const double S1perp[3] = {S1[0], S1[1], 0.0};
    const double S2perp[3] = {S2[0], S2[1], 0.0};
    return sigmaKerr[2] / (1.0 - 2.0 * eta) +
           ((inner_product3d(S1perp, sigmaKerr) + inner_product3d(S2perp, sigmaKerr)) / a / (1.0 - 2.0 * eta)) / 2.0;
}

} // namespace

EOB_EXPORT SpinEOBParams *CreateSpinEOBParams(REAL8 m1, REAL8 m2, REAL8 chi1x, REAL8 chi1y, REAL8 chi1z, REAL8 chi2x,
                                             REAL8 chi2y, REAL8 chi2z, const HyperParams *hp, REAL8 e0)
{
    // Masses must be positive and finite: anything else would give a record of
    // NaNs that every later stage takes for numbers.
    if (!(m1 > 0.0) || !(m2 > 0.0) || !std::isfinite(m1) || !std::isfinite(m2)) {
        LOG_CRIT("masses must be positive and finite (m1 = %.16e, m2 = %.16e).", m1, m2);
        return nullptr;
    }
    static_assert(sizeof(HyperParams) == 96, "the settings record is copied as 96 bytes");

    // 1. The record and its sub-records, zero-filled.
    auto *p = static_cast<SpinEOBParams *>(MYCALLOC(1, sizeof(SpinEOBParams)));
    if (!p)
        return nullptr;
    p->hamSACoeffs = static_cast<SAHamiltonianCoeffs *>(MYCALLOC(1, sizeof(SAHamiltonianCoeffs)));
    p->hamCoeffs = static_cast<HamiltonianCoeffs *>(MYCALLOC(1, sizeof(HamiltonianCoeffs)));
    p->hamCoeffConsts = static_cast<HamiltonianCoeffConsts *>(MYCALLOC(1, sizeof(HamiltonianCoeffConsts)));
    p->hyperParams = static_cast<HyperParams *>(MYCALLOC(1, sizeof(HyperParams)));
    p->prefixes = static_cast<NewtonMultipolePrefixes *>(MYCALLOC(1, sizeof(NewtonMultipolePrefixes)));
    p->hCoeffs = static_cast<FacWaveformCoefficients *>(MYCALLOC(1, sizeof(FacWaveformCoefficients)));
    p->nqcCoeffs = static_cast<EOBNonQCCoeffs *>(MYCALLOC(1, sizeof(EOBNonQCCoeffs)));
    p->eccCoeffs = static_cast<EccCorrectionCoeffs *>(MYCALLOC(1, sizeof(EccCorrectionCoeffs)));
    if (!p->hamSACoeffs || !p->hamCoeffs || !p->hamCoeffConsts || !p->hyperParams || !p->prefixes || !p->hCoeffs ||
        !p->nqcCoeffs || !p->eccCoeffs) {
        DestroySpinEOBParams(p);
        return nullptr;
    }

    // 2. The private copy of the host's settings.
    if (hp)
        std::memcpy(p->hyperParams, hp, sizeof(HyperParams));

    // 3. The four spin vectors.
    p->s1Vec = CreateREAL8Vector(3);
    p->s2Vec = CreateREAL8Vector(3);
    p->sigmaStar = CreateREAL8Vector(3);
    p->sigmaKerr = CreateREAL8Vector(3);
    if (!p->s1Vec || !p->s2Vec || !p->sigmaStar || !p->sigmaKerr) {
        DestroySpinEOBParams(p);
        return nullptr;
    }

    // 4. Symmetric mass ratio; nearly equal masses can round it above 1/4.
    const double q = m1 / m2;
    double eta = q / (1.0 + q) / (1.0 + q);
    if (eta > 0.25) {
        LOG_CRIT("Somehow the mass ratio eta = %.16e > 0.25 (q = %.16e), which implies that double precision "
                 "floating-point numbers are not enough.",
                 eta, q);
        eta = 0.25;
    }

    // 5. Spins in units of M^2 and their combinations.
    const double M = m1 + m2;
    const double chi1[3] = {chi1x, chi1y, chi1z};
    const double chi2[3] = {chi2x, chi2y, chi2z};
    for (int i = 0; i < 3; ++i) {
        p->s1Vec->data[i] = chi1[i] * m1 * m1 / M / M;
        p->s2Vec->data[i] = chi2[i] * m2 * m2 / M / M;
    }
    EOBCalculateSigmaStar(p->sigmaStar, m1, m2, p->s1Vec, p->s2Vec);
    EOBCalculateSigmaKerr(p->sigmaKerr, p->s1Vec, p->s2Vec);
    p->eta = eta;
    p->m1 = m1;
    p->m2 = m2;
    p->chi1z = chi1z;
    p->chi2z = chi2z;

    // 6. The coefficient records.
    int status = VekEOBSpinPrecCalcSEOBHCoeffConstants(eta, p->hamCoeffConsts);
    const double *sk = p->sigmaKerr->data;
    p->a = std::sqrt(inner_product3d(sk, sk));
    const double sCon = effectiveSpin(p->s1Vec->data, p->s2Vec->data, sk, p->a, eta);
    if (status == 0)
        status = VekSimIMRCalculateSpinPrecEOBHCoeffs_v2(p->hamCoeffs, eta, p->a, sCon, 4, p->hyperParams);
    if (status == 0) {
        CalculateSpinEOBHSACoeffs(m1, m2, chi1z, chi2z, p->hamSACoeffs);
        status = VekSimIMREOBComputeNewtonMultipolePrefixes(p->prefixes, m1, m2);
    }
    if (status != 0) {
        DestroySpinEOBParams(p);
        return nullptr;
    }

    CalculateEccCorrectionCoeffs(eta, chi1z, chi2z, p->eccCoeffs);

    // 7.-9. Run state.
    p->tortoise = 1;
    p->hmTerms = 0;
    if (std::sqrt(chi1x * chi1x + chi1y * chi1y) < 1e-4 && std::sqrt(chi2x * chi2x + chi2y * chi2y) < 1e-4) {
        LOG_INFOM("Almost spinAligned.");
        p->alignedSpins = 1;
    } else {
        p->alignedSpins = 0;
    }
    p->ignorflux = 0;
    p->e0 = e0;
    p->semiLatus = hp ? hp->semiLatus : 0.0;
    p->semiLatusAux = hp ? hp->semiLatusAux : 0.0;
    p->cal21 = 0.0;
    p->cal21E = 0.0;
    p->calSpare1 = p->calSpare2 = p->calSpare3 = p->calSpare4 = 0.0;
    p->cal55 = 0.0;
    p->hCoeffs->f21calE = 0.0;
    p->hCoeffs->calSpare1 = 0.0;
    p->hCoeffs->calSpare2 = 0.0;
    p->hCoeffs->calSpare3 = 0.0;
    p->hCoeffs->calSpare4 = 0.0;
    return p;
}

EOB_EXPORT REAL8 SEOBCalculatetplspin(REAL8 m1, REAL8 m2, REAL8 eta, REAL8 chi1z, REAL8 chi2z)
{
    const double chiS = SEOBCalculateChiS(chi1z, chi2z);
    const double chiA = SEOBCalculateChiA(chi1z, chi2z);
    return (1.0 - 2.0 * eta) * chiS + (m1 - m2) / (m1 + m2) * chiA;
}
