/* A plain C11 host: the umbrella header compiles as C, the library links, and
 * values cross the C interface intact (complex results included). */
#include <eobwave.h>

#include <math.h>
#include <stdio.h>

static int check(int ok, const char *what)
{
    if (!ok)
        printf("c host: FAILED %s\n", what);
    return ok;
}

int main(void)
{
    int ok = 1;

    REAL8Vector *v = CreateREAL8Vector(4);
    COMPLEX16Vector *c = CreateCOMPLEX16Vector(2);
    if (!v || !c)
        return 1;
    c->data[0] = 1.0 + 2.0 * I;
    for (UINT4 k = 0; k < v->length; ++k)
        v->data[k] = k;
    ok &= check(v->data[3] == 3.0 && creal(c->data[0]) == 1.0 && cimag(c->data[0]) == 2.0, "containers");
    ok &= check(sizeof(COMPLEX16) == 2 * sizeof(double) && get_VersionFlag() == 1, "layout and switches");
    DestroyREAL8Vector(v);
    DestroyCOMPLEX16Vector(c);

    /* A complex value returned by value and one written through a pointer. */
    const COMPLEX16 z = CX16polar(2.0, M_PI / 2.0);
    ok &= check(fabs(creal(z)) < 1e-15 && fabs(cimag(z) - 2.0) < 1e-15, "CX16polar");
    COMPLEX16 y22 = 0;
    ok &= check(SpinWeightedSphericalHarmonic(0.0, 0.3, -2, 2, 2, &y22) == 0 &&
                    fabs(cabs(y22) - 4.0 * 0.15769578262626002) < 1e-14,
                "spin-weighted harmonic");

    /* A parameter record and one precessing Hamiltonian evaluation. */
    SpinEOBParams *p = CreateSpinEOBParams(30.0, 10.0, 0.1, 0.2, 0.3, -0.1, 0.0, 0.4, NULL, 0.0);
    ok &= check(p != NULL, "parameter record");
    if (p) {
        double xd[3] = {15.0, 0.0, 0.0}, pd[3] = {0.0, 0.27, 0.0};
        REAL8Vector x = {3, xd}, pT = {3, pd};
        const double H = VekSimIMRSpinPrecEOBHamiltonian(p->eta, &x, &pT, p->s1Vec, p->s2Vec, p->sigmaKerr,
                                                         p->sigmaStar, p->tortoise, p->hamCoeffs, p->hyperParams);
        ok &= check(isfinite(H) && H < 1.0 && H > 0.9, "precessing Hamiltonian");
        DestroySpinEOBParams(p);
    }

    /* Complex QNM frequencies written through a vector, and complex values
     * passed by value. */
    COMPLEX16 sigma = 0;
    COMPLEX16Vector qnm = {1, &sigma};
    ok &= check(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&qnm, 50.0, 50.0, 1.0, 0.0, 2, 2, 1) == 0 &&
                    fabs(creal(sigma) - 758.6492469) < 1e-6 && fabs(cimag(sigma) - 180.6161069) < 1e-6,
                "QNM frequency");
    {
        double a[3] = {0.1, 0.1, 0.0}, b[3] = {0.2, 0.2, 0.0}, g[3] = {0.3, 0.3, 0.0}, t[3] = {0.0, 1.0, 2.0};
        REAL8Vector av = {3, a}, bv = {3, b}, gv = {3, g}, tv = {3, t};
        SpinEOBParams rec = {0};
        ok &= check(SEOBEulerJ2PPostMergerExtension(&av, &bv, &gv, 0.55 + 0.08 * I, 0.5 + 0.07 * I, &tv, 3, 2, &rec,
                                                    1) == 0 &&
                        fabs(a[2] - 0.15) < 1e-15 && b[2] == 0.2,
                    "complex arguments by value");
    }

    CheckMemoryLeak();
    printf("c host: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
