/* A plain C11 host: the umbrella header compiles as C and the library links. */
#include <eobwave.h>

#include <stdio.h>

int main(void)
{
    REAL8Vector *v = CreateREAL8Vector(4);
    COMPLEX16Vector *c = CreateCOMPLEX16Vector(2);
    if (!v || !c)
        return 1;
    c->data[0] = 1.0 + 2.0 * I;
    for (UINT4 k = 0; k < v->length; ++k)
        v->data[k] = k;
    int ok = v->data[3] == 3.0 && creal(c->data[0]) == 1.0 && cimag(c->data[0]) == 2.0 &&
             sizeof(COMPLEX16) == 2 * sizeof(double) && get_VersionFlag() == 1;
    DestroyREAL8Vector(v);
    DestroyCOMPLEX16Vector(c);
    CheckMemoryLeak();
    printf("c host: %s\n", ok ? "ok" : "FAILED");
    return ok ? 0 : 1;
}
