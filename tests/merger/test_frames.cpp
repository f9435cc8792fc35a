// Orbital-frame spins, angular momenta, the J-frame and the inertial-to-J
// Euler angles at one sample of the dynamics.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <cmath>
#include <tuple>

using namespace asmtest;

namespace {

// Owns the three output vectors, so every test starts from fresh storage of the right length and
// frees it on leaving the scope.
struct Triad {
    Vector e1{CreateREAL8Vector(3)}, e2{CreateREAL8Vector(3)}, e3{CreateREAL8Vector(3)};
    // Returns the status instead of checking it, so the same helper serves the tests that expect a
    // refusal.
    int build(const Vec3 &J)
    {
        double j[3] = {J[0], J[1], J[2]};
        // A view on the local copy j, valid only during this call. The copy is needed because J is
        // const while the vector type holds a plain pointer.
        REAL8Vector Jv{3, j};
        return SEOBBuildJframeVectors(e1.get(), e2.get(), e3.get(), &Jv);
    }
    Vec3 v(const Vector &e) const { return {e->data[0], e->data[1], e->data[2]}; }
};

double dot(const Vec3 &a, const Vec3 &b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
Vec3 cross(const Vec3 &a, const Vec3 &b)
{
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A tolerance of 0 turns EXPECT_NEAR into a test of equality, which still accepts -0 for 0.
void expectVec(const Vec3 &a, const Vec3 &b, double tol, const char *what)
{
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(a[k], b[k], tol) << what << " component " << k;
}

} // namespace

class Frames : public LeakCheckedTest {};

TEST_F(Frames, JFrameOfTheCoordinateAxes)
{
    Triad t;
    ASSERT_EQ(t.build({0, 0, 2.5}), 0);
    expectVec(t.v(t.e1), {1, 0, 0}, 0.0, "e1J, J along z");
    expectVec(t.v(t.e2), {0, 1, 0}, 0.0, "e2J, J along z");
    expectVec(t.v(t.e3), {0, 0, 1}, 0.0, "e3J, J along z");
    double a, b, g;
    ASSERT_EQ(SEOBEulerI2JFromJframeVectors(&a, &b, &g, t.e1.get(), t.e2.get(), t.e3.get()), 0);
    // Only beta is checked. With beta = 0 both other rotations turn about the same axis, so only
    // their sum has a meaning.
    EXPECT_EQ(b, 0.0);

    // Along x (lambda = 0) the first axis comes from ey.
    ASSERT_EQ(t.build({3, 0, 0}), 0);
    expectVec(t.v(t.e1), {0, 1, 0}, 0.0, "e1J, J along x");
    // The second axis is e3 x e1, here x cross y = z.
    expectVec(t.v(t.e2), {0, 0, 1}, 0.0, "e2J, J along x");
    // Along y (lambda = 1) it comes from ex.
    ASSERT_EQ(t.build({0, 0.5, 0}), 0);
    expectVec(t.v(t.e1), {1, 0, 0}, 0.0, "e1J, J along y");
    // Here y cross x gives -z, so the sign follows from the right-handed order.
    expectVec(t.v(t.e2), {0, 0, -1}, 0.0, "e2J, J along y");
}

TEST_F(Frames, TriadIsOrthonormalRightHandedAndAlongJIncludingTheBlendBand)
{
    // lambda = 1 - |e3J.ex| in the blend band (5e-5), at its edges and away.
    std::vector<Vec3> Js = {{0.3, -1.2, 0.8}, {-2, 0.1, 0.05}, {1, 1, 1}, {0, 0, -1}};
    // The values lie inside the band, just within its lower and upper edges, and once below and
    // once above it, so each branch of the choice of first axis is visited.
    for (double lambda : {5e-5, 1.0001e-5, 0.9999e-4, 1e-6, 2e-4}) {
        // Builds a unit vector with a chosen x component: for lambda = 5e-5, s is about 0.01, and
        // 0.6 and 0.8 share it out because their squares add up to 1.
        const double cx = 1.0 - lambda, s = std::sqrt(1.0 - cx * cx);
        Js.push_back({cx, 0.6 * s, 0.8 * s});
        // The negative x component checks that the band depends on the absolute value of the
        // projection.
        Js.push_back({-cx, -0.8 * s, 0.6 * s});
    }
    for (const Vec3 &J : Js) {
        Triad t;
        ASSERT_EQ(t.build(J), 0);
        const Vec3 e1 = t.v(t.e1), e2 = t.v(t.e2), e3 = t.v(t.e3);
        const double Jn = std::sqrt(dot(J, J));
        // The first entry spells out the tuple type and the others take it over. Six products
        // cover three unit lengths and three right angles.
        for (const auto &[a, b, expected] : {std::tuple{e1, e1, 1.0}, {e2, e2, 1.0}, {e3, e3, 1.0}, {e1, e2, 0.0},
                                             {e1, e3, 0.0}, {e2, e3, 0.0}})
            EXPECT_NEAR(dot(a, b), expected, 1e-14) << J[0] << " " << J[1] << " " << J[2];
        // The dot products would also hold for a left-handed triad, so only the cross product
        // fixes the handedness.
        expectVec(cross(e1, e2), e3, 1e-14, "right-handed");
        expectVec(e3, {J[0] / Jn, J[1] / Jn, J[2] / Jn}, 1e-15, "e3J along J");
    }
}

TEST_F(Frames, EulerAnglesRebuildTheTriad)
{
    // The second vector has a negative z, so beta exceeds 90 degrees. The third lies almost along
    // x, and the fourth is close to z, where beta is small.
    for (const Vec3 &J : {Vec3{0.3, -1.2, 0.8}, Vec3{-0.2, 0.1, -0.9}, Vec3{1, 1e-5, 0}, Vec3{0.01, 0.02, 1}}) {
        Triad t;
        ASSERT_EQ(t.build(J), 0);
        double a, b, g;
        ASSERT_EQ(SEOBEulerI2JFromJframeVectors(&a, &b, &g, t.e1.get(), t.e2.get(), t.e3.get()), 0);
        // Columns of Rz(a) Ry(b) Rz(g).
        const double ca = std::cos(a), sa = std::sin(a), cb = std::cos(b), sb = std::sin(b), cg = std::cos(g),
                     sg = std::sin(g);
        const Vec3 c1{ca * cb * cg - sa * sg, sa * cb * cg + ca * sg, -sb * cg};
        const Vec3 c2{-ca * cb * sg - sa * cg, -sa * cb * sg + ca * cg, sb * sg};
        // The third column depends on a and b only: they are the azimuth and polar angle of J. The
        // first two columns are needed to pin down g.
        const Vec3 c3{ca * sb, sa * sb, cb};
        expectVec(c1, t.v(t.e1), 1e-14, "first column");
        expectVec(c2, t.v(t.e2), 1e-14, "second column");
        expectVec(c3, t.v(t.e3), 1e-14, "third column");
    }
}

TEST_F(Frames, ZeroOrNaNTotalAngularMomentumIsRefusedAndNothingWritten)
{
    // Zero has no direction, and dividing an infinite component by an infinite length gives NaN,
    // so neither can be normalised.
    for (const Vec3 &J : {Vec3{0, 0, 0}, Vec3{NAN, 0, 1}, Vec3{INFINITY, 0, 0}}) {
        Triad t;
        // Marks all outputs with a value no unit vector can hold, so a write before the refusal
        // would show.
        for (Vector *e : {&t.e1, &t.e2, &t.e3})
            for (int k = 0; k < 3; ++k)
                (*e)->data[k] = 9.0;
        int status = 0;
        const std::string text = messagesOf([&] { status = t.build(J); });
        EXPECT_EQ(status, -1);
        EXPECT_NE(text.find("J-frame is undefined"), std::string::npos);
        expectVec(t.v(t.e1), {9, 9, 9}, 0.0, "untouched");
    }
    Triad t;
    Vector four(CreateREAL8Vector(4));
    const double j[3] = {0, 0, 1};
    // The vector type has no const form. The array is truly const, so the function must only read
    // J.
    REAL8Vector Jv{3, const_cast<double *>(j)};
    std::string text =
        messagesOf([&] { EXPECT_EQ(SEOBBuildJframeVectors(four.get(), t.e2.get(), t.e3.get(), &Jv), -1); });
    EXPECT_NE(text.find("at least one input vector is not of length 3."), std::string::npos);
    text = messagesOf([&] { EXPECT_EQ(SEOBBuildJframeVectors(nullptr, t.e2.get(), t.e3.get(), &Jv), -1); });
    EXPECT_NE(text.find("at least one input pointer is NULL."), std::string::npos);
}

TEST_F(Frames, OrbitalFrameSpinsAndAngularMomenta)
{
    const double m1 = 30.0, m2 = 10.0, mu1 = 0.75, mu2 = 0.25;
    PrecessingOrbit orbit;
    const double t = 12.3;
    Vec3 x, p, v;
    orbit.state(t, x, p, v);
    const Vec3 L = orbit.Lhat(t);
    const Vec3 n{x[0] / orbit.r, x[1] / orbit.r, x[2] / orbit.r};
    // Completes the right-handed orbital frame (n, lambda, Lhat), in whose order the components
    // are expected below.
    const Vec3 lambda = cross(L, n);
    // Spin 1 along lambda, spin 2 a mix of n and -Lhat.
    for (int k = 0; k < 3; ++k) {
        orbit.S1[k] = 0.7 * mu1 * mu1 * lambda[k];
        // The mix gives spin 2 both an in-plane and an axial part, so swapped axes or a lost sign
        // cannot go unnoticed.
        orbit.S2[k] = (0.3 * n[k] - 0.4 * L[k]) * mu2 * mu2;
    }
    const Vector s = orbit.sample(t);
    // Both accepted flag values must give the same components on this orbit.
    for (int flag : {0, 1}) {
        Vector chi1L, chi2L;
        ASSERT_EQ(SEOBLFrameVectors(out(chi1L), out(chi2L), s.get(), m1, m2, flag), 0);
        expectVec({chi1L->data[0], chi1L->data[1], chi1L->data[2]}, {0, 0.7, 0}, 1e-14, "chi1L");
        expectVec({chi2L->data[0], chi2L->data[1], chi2L->data[2]}, {0.3, 0, -0.4}, 1e-14, "chi2L");
    }

    RunRecord run(m1, m2, 0, 0, false);
    Vector J, Lhat;
    ASSERT_EQ(SEOBJfromDynamics(out(J), s.get(), &run.p), 0);
    // The momentum is per reduced mass, so eta, here 0.75 * 0.25 = 0.1875, brings x cross p to the
    // units of the spins.
    const Vec3 xp = cross(x, p);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(J->data[k], run.p.eta * xp[k] + orbit.S1[k] + orbit.S2[k], 1e-13);
    ASSERT_EQ(SEOBLhatfromDynamics(out(Lhat), s.get(), &run.p), 0);
    expectVec({Lhat->data[0], Lhat->data[1], Lhat->data[2]}, L, 1e-15, "Lhat");
}

TEST_F(Frames, RefusalsOfTheSampleStages)
{
    PrecessingOrbit orbit;
    const Vector s = orbit.sample(1.0);
    RunRecord run(10, 10, 0, 0, false);
    // Both start null and are shared by the refused calls, so the final checks also catch a vector
    // left behind by an earlier one.
    REAL8Vector *a = nullptr, *b = nullptr;
    std::string text = messagesOf([&] { EXPECT_EQ(SEOBLFrameVectors(&a, &b, s.get(), 1, 1, 2), -1); });
    EXPECT_NE(text.find("flagZframe not recognized."), std::string::npos);
    text = messagesOf([&] { EXPECT_EQ(SEOBLFrameVectors(&a, nullptr, s.get(), 1, 1, 0), -1); });
    EXPECT_NE(text.find("Passed null pointers to SEOBLFrameVectors!"), std::string::npos);
    text = messagesOf([&] { EXPECT_EQ(SEOBJfromDynamics(&a, nullptr, &run.p), -1); });
    EXPECT_NE(text.find("Some pointers passed to SEOBJfromDynamics were null"), std::string::npos);
    // Set only now because the flag is read through run.p. It also stays in force for the next
    // call, where the null output must be reported first.
    run.hp.flagZframe = 3;
    text = messagesOf([&] { EXPECT_EQ(SEOBLhatfromDynamics(&a, s.get(), &run.p), -1); });
    EXPECT_NE(text.find("flagZframe not recognized."), std::string::npos);
    text = messagesOf([&] { EXPECT_EQ(SEOBLhatfromDynamics(nullptr, s.get(), &run.p), -1); });
    EXPECT_NE(text.find("Some pointers passed to SEOBLfromDynamics were null"), std::string::npos);
    // A sample too short to hold the velocity.
    Vector shortSample(CreateREAL8Vector(10));
    // Ordinary nonzero values leave the length as the reason for the refusal, rather than a
    // vanishing vector or unset memory.
    for (UINT4 k = 0; k < 10; ++k)
        shortSample->data[k] = 1.0;
    messagesOf([&] { EXPECT_EQ(SEOBLFrameVectors(&a, &b, shortSample.get(), 1, 1, 0), -1); });
    EXPECT_EQ(a, nullptr);
    EXPECT_EQ(b, nullptr);
}
