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

    CheckMemoryLeak();
    printf("c host: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
