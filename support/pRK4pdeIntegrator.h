/* Adaptive Runge-Kutta-Fehlberg (4,5) integrator with a stop test, a growing
 * sample store and optional resampling by natural cubic splines onto a
 * constant output step. */
#ifndef EOBWAVE_PRK4PDEINTEGRATOR_H
#define EOBWAVE_PRK4PDEINTEGRATOR_H

#include "eobExport.h"
#include "myUtils.h"

#include <gsl/gsl_odeiv.h>

EOB_BEGIN_DECLS

/* One integrator: the stepper, its step control and the system it steps.
 * `dydt` has the argument order of a GSL system function; `stopTest` gets the
 * time, the state and the derivative at that state and ends the run with its
 * value when that is non-zero. */
typedef struct tagARKIntegrator {
    gsl_odeiv_step *step;
    gsl_odeiv_control *control;
    gsl_odeiv_evolve *evolve;
    gsl_odeiv_system *system;
    int (*dydt)(double t, const double y[], double dydt[], void *params);
    int (*stopTest)(double t, const double y[], double dydt[], void *params);
    INT4 retryCount;
    INT4 runUntilStop;
    INT4 status;
} ARKIntegrator;

EOB_EXPORT ARKIntegrator *VekAdaptiveRungeKutta4Init(int dim,
                                                     int (*dydt)(double t, const double y[], double dydt[],
                                                                 void *params),
                                                     int (*stopTest)(double t, const double y[], double dydt[],
                                                                     void *params),
                                                     double epsAbs, double epsRel);
EOB_EXPORT void DestroyARKIntegrator(ARKIntegrator *integrator);

/* Output at the accepted steps: rows time, y[0..dim-1]. */
EOB_EXPORT int VekAdaptiveRungeKutta4NoInterpolate(ARKIntegrator *integrator, void *params, double *y0, double t0,
                                                   double tEnd, double h0, double hMin, REAL8Array **out);
/* As above plus rows dydt[0], dydt[1] and the lastH of the SpinEOBParams
 * record passed as params. */
EOB_EXPORT int VekAdaptiveRungeKutta4NoInterpolateWithDeriv(ARKIntegrator *integrator, void *params, double *y0,
                                                            double t0, double tEnd, double h0, double hMin,
                                                            REAL8Array **out);
/* Output resampled onto t0 + k h. */
EOB_EXPORT int VekAdaptiveRungeKutta4(ARKIntegrator *integrator, void *params, double *y0, double t0, double tEnd,
                                      double h, REAL8Array **out);
EOB_EXPORT int VekAdaptiveRungeKutta4WithDeriv(ARKIntegrator *integrator, void *params, double *y0, double t0,
                                               double tEnd, double h, REAL8Array **out);

EOB_END_DECLS

#endif
