// Library-internal part of the initial conditions: the solves behind the
// front ends (the aligned-spin and precessing spherical orbits, the
// conservative eccentric start and the semi-latus start), their residual
// callbacks and one-variable adapters, and the two-frame scheme that the
// spherical-orbit solves share. Nothing here is exported from the shared
// library.
//
// The scheme: a first frame takes the orbital plane of the requested
// inclination into the x-y plane; the orbit is solved there with the body on
// the x axis, x = (r, 0, 0), p = (0, py, pz); a second frame then turns the
// solved momentum onto the y axis, where the radial momentum is added in
// spherical form; both rotations are undone at the end and the radial
// momentum is converted to its tortoise form.
#ifndef EOBWAVE_PINITIALCONDITION_INTERNAL_H
#define EOBWAVE_PINITIALCONDITION_INTERNAL_H

#include "pInitialCondition.h"

#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multiroots.h>
#include <gsl/gsl_vector.h>

#include <cstddef>

// Spherical-orbit solves for the aligned-spin and the precessing Hamiltonian.
// IC receives x, the tortoise momentum, S1 and S2 (units of M^2) in entries
// 0 to 11; m1, m2 in solar masses, fMin the gravitational-wave frequency in
// Hz, inc the inclination of the orbital plane, spin1 and spin2 in solar
// masses squared. 0, or -1: after a message, except when the root finder
// does not converge within its iteration cap.
int EOBInitialConditions(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                         const double spin1[3], const double spin2[3], SpinEOBParams *params);
int EOBInitialConditionsPrec(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                             const double spin1[3], const double spin2[3], SpinEOBParams *params);

// Conservative start of an eccentric orbit from the precessing solve: the
// spherical orbit at the frequency fMin / (1 + e0^2)^(3/2), without radial
// momentum, moved outward to x / (1 - e0) with py (1 - e0). At e0 = 0 it is
// the precessing solve with pr = 0. e0 outside [0, 1) is refused (-1 after a
// message).
int EOBInitialConditionsPrec_Conserve(REAL8Vector *IC, double m1, double m2, double fMin, double e0, double inc,
                                      const double spin1[3], const double spin2[3], SpinEOBParams *params);

// Equatorial eccentric start from the semi-latus rectum p and the
// eccentricity e: the bound orbit of the spin-aligned Hamiltonian whose two
// turning points lie at ra = p / (1 - e) and rp = p / (1 + e) with one
// energy and angular momentum, started at the apocentre ra (the momentum is
// read with the record's tortoise flag). aux takes the place of the
// inclination and is expected to be 1; in-plane spin components are
// ignored (with a warning). e outside [0, 1) or p not finite and positive is
// refused; 0, or -1 after a message.
int EOBInitialConditionsPrec_epi(REAL8Vector *IC, double m1, double m2, double p, double e, double aux,
                                 const double spin1[3], const double spin2[3], SpinEOBParams *params);

// Residuals of the turning-point solve at (pxA, pxB, pphi), params a
// TurningPointParams: the radial velocities at both turning points and the
// difference of their energies. 0, or -1 when a derivative fails.
int FindSphericalOrbit(const gsl_vector *x, void *params, gsl_vector *f);

// Residuals of the eccentricity search at (r, pphi), params an
// EccentricitySearchParams: the measured eccentricity less the target, and
// 1000 times the measured orbital frequency (cycles per M) less the target.
// A trial inside 6 M or with positive Newtonian energy is not integrated and
// has its own values (r, pphi) as residuals. 0, or GSL_EBADFUNC when the
// trial orbit cannot be measured.
int GSLSearchMfiniEcc(const gsl_vector *x, void *params, gsl_vector *f);

// Residuals of the spherical orbit at the trial (r, py, pz), resp. at the
// scaled trial of the precessing solve, in the root finder's function form;
// params is a SphericalOrbitParams. 0, or -1 when a first derivative fails
// or is not a number.
int VekFindSphericalOrbit(const gsl_vector *x, void *params, gsl_vector *f);
int VekFindSphericalOrbitPrec(const gsl_vector *x, void *params, gsl_vector *f);

// First derivative of H/eta in spherical variables at the spherical values
// of a SphHamiltonianDeriv2Args with entry varyParam1 replaced by x.
double GSLSpinHamiltonianDerivWrapper(double x, void *args);
double GSLSpinHamiltonianDerivWrapperPrec(double x, void *args);

namespace eob_ic {

// One solar mass in seconds.
constexpr double kSolarMassSeconds = 4.92549095e-6;
// Highest l of the flux that sets the radial momentum.
constexpr int kFluxLMax = 8;
// Momentum at which the radial velocity is probed: dr/dt grows linearly from
// pr = 0, so pr = rdot / (dr/dt at the probe / probe).
constexpr double kProbeMomentum = 0.001;

// The vectors that travel through both rotations of a solve: the frame
// vectors, the spins (raw in solar masses squared, and normalised by M^2) and
// the solved position and momentum.
struct SolveVectors {
    double rHat[3], vHat[3], LnHat[3];
    double S1[3], S2[3], S1n[3], S2n[3];
    double qCart[3], pCart[3];
};

// A rotation and its inverse on stack storage in the library's matrix form.
class Rotation {
public:
    Rotation();
    Rotation(const Rotation &) = delete;
    Rotation &operator=(const Rotation &) = delete;
    // Rows r, v, L; the inverse is the transpose.
    void set(const double r[3], const double v[3], const double L[3]);
    const gsl_matrix *matrix() const { return &m_.matrix; }
    const gsl_matrix *inverse() const { return &inv_.matrix; }

private:
    double mData_[9];
    double invData_[9];
    gsl_matrix_view m_;
    gsl_matrix_view inv_;
};

// The first frame from the inclination: LnHat = (sin inc, 0, cos inc); rHat
// = (1, 0, 0) for cos inc above 0.9999, otherwise tilted in the x-z plane;
// vHat = LnHat x rHat, normalised.
void firstFrame(double inc, SolveVectors &v);
// Applies R to the frame vectors and the four spin copies.
void rotateFrameAndSpins(const gsl_matrix *R, SolveVectors &v);
// Applies R to every vector, position and momentum included.
void rotateAll(const gsl_matrix *R, SolveVectors &v);
// The second frame from the solved qCart, pCart (rows: qCart, pCart and their
// cross product, each normalised), applied to every vector; afterwards
// qCart = (r, 0, 0) and pCart = (0, |p|, 0).
void secondFrame(SolveVectors &v, Rotation &R2);

// GSL's hybrids root finder of n unknowns and its guess vector, released on
// every path; ready() is false when either could not be made.
struct Solver {
    gsl_multiroot_fsolver *s;
    gsl_vector *x;
    explicit Solver(std::size_t n);
    ~Solver();
    Solver(const Solver &) = delete;
    Solver &operator=(const Solver &) = delete;
    bool ready() const { return s && x; }
};

// Sets the solver at its guess x for F and iterates until the summed
// residual falls below tolerance, with at most maxPasses passes beyond the
// first. A guess at which the residuals cannot be formed, or a pass that
// fails, ends it with the warning "Error in GSL iteration function!" and -1;
// otherwise it returns the last residual test: GSL_SUCCESS, or GSL_CONTINUE
// when the passes ran out.
int iterateToResidual(Solver &solver, gsl_multiroot_function *F, double tolerance, int maxPasses);

using DeltaFunction = REAL8 (*)(const HamiltonianCoeffs *, REAL8, REAL8, REAL8);
// Conversion of the radial momentum to its tortoise form when the saved
// tortoise flag is non-zero (and restores that flag into the record):
// p += n (n . p) (csi - 1), csi = sqrt(DeltaT DeltaR) / (r^2 + a^2).
void tortoiseStep(SpinEOBParams *params, int savedTortoise, double eta, double a, DeltaFunction deltaT,
                  DeltaFunction deltaR, double qCart[3], double pCart[3]);

} // namespace eob_ic

#endif
