/* A C host that defines its own inner_product3d, a name the library exports
 * and calls inside rotate_vector. The host's calls reach the host's function;
 * the library's own call must still reach the library's. */
#include <eobwave.h>

#include <math.h>
#include <stdio.h>

static int hostCalls = 0;

/* Deliberately not a dot product. */
REAL8 inner_product3d(const REAL8 a[3], const REAL8 b[3])
{
    (void)a;
    (void)b;
    ++hostCalls;
    return 1000.0;
}

int main(void)
{
    int ok = 1;
    const REAL8 x[3] = {1.0, 0.0, 0.0}, z[3] = {0.0, 0.0, 1.0}, diag[3] = {1.0, 1.0, 1.0};
    REAL8 out[3];

    /* x about z by 90 degrees is y; (1,1,1) about z keeps its z part, which
     * needs k.v = 1 from the library's dot product. */
    rotate_vector(x, z, M_PI / 2.0, out);
    ok &= fabs(out[0]) < 1e-15 && fabs(out[1] - 1.0) < 1e-15 && fabs(out[2]) < 1e-15;
    rotate_vector(diag, z, M_PI / 2.0, out);
    ok &= fabs(out[0] + 1.0) < 1e-15 && fabs(out[1] - 1.0) < 1e-15 && fabs(out[2] - 1.0) < 1e-15;
    if (!ok)
        printf("c host interpose: FAILED rotate_vector used the host's inner_product3d (%g %g %g)\n", out[0],
               out[1], out[2]);
    if (hostCalls != 0) {
        printf("c host interpose: FAILED the library called the host's function %d times\n", hostCalls);
        ok = 0;
    }
    if (inner_product3d(x, z) != 1000.0 || hostCalls != 1) {
        printf("c host interpose: FAILED the host's own call did not reach the host's function\n");
        ok = 0;
    }

    printf("c host interpose: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
