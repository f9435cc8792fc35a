// Kerr QNM frequencies of the remnant and the Nyquist check.
#include "assemblyTestSupport.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using namespace asmtest;

namespace {

// Turns the dimensionless frequencies of the table into the library's units: a tabulated value
// divided by (Mf * (m1 + m2) * kMsun) is what the look-up returns.
constexpr double kMsun = 4.92549095e-6;

// One line of the data file: mode, overtone, spin, then the real and imaginary parts of the
// dimensionless frequency, before any division by the mass.
struct Row {
    int l, m, n;
    double a, re, im;
};

// The data file the library's table is generated from.
std::vector<Row> tableRows()
{
    // The file is found relative to this source, so the source tree must still be there at run
    // time. If it cannot be opened the result is simply empty, and the row count asserted by the
    // caller catches that.
    std::string path = __FILE__;
    path = path.substr(0, path.rfind('/')) + "/../../tools/data/kerr-qnm-table.csv";
    std::ifstream in(path);
    std::vector<Row> rows;
    std::string line;
    while (std::getline(in, line)) {
        // Skips blank lines, '#' comments and the column header, which is recognised by its
        // leading 'l'.
        if (line.empty() || line[0] == '#' || line[0] == 'l')
            continue;
        // With the commas turned into blanks, the stream extraction below can split the fields.
        std::replace(line.begin(), line.end(), ',', ' ');
        std::istringstream s(line);
        Row r{};
        s >> r.l >> r.m >> r.n >> r.a >> r.re >> r.im;
        rows.push_back(r);
    }
    return rows;
}

// Overtones of (l, m) for a remnant of mass fraction Mf of m1 + m2 and spin af.
std::vector<cplx> qnm(int l, int m, double af, unsigned n = 1, double Mf = 1.0, double m1 = 50.0, double m2 = 50.0)
{
    // The vector view borrows the storage of out, so the library writes straight into the returned
    // values. A failed call is only recorded by EXPECT_EQ; the caller then still gets n values,
    // zero where nothing was written.
    std::vector<cplx> out(n);
    COMPLEX16Vector v{n, out.data()};
    EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, m1, m2, Mf, af, l, m, n), 0) << l << m << " " << af;
    return out;
}

} // namespace

TEST(QNM, FundamentalOfAHundredSolarMassSchwarzschildHole)
{
    const cplx s = qnm(2, 2, 0.0)[0];
    // With Mf = 1 and m1 + m2 = 100 this is 0.373672 / (100 * kMsun), about 758.65; the damping is
    // 0.0889623 over the same scale.
    EXPECT_NEAR(s.real(), 758.6492469, 5e-7);
    EXPECT_NEAR(s.imag(), 180.6161069, 5e-7);
    // Frequencies scale as one over the remnant mass.
    const cplx half = qnm(2, 2, 0.0, 1, 0.5)[0];
    EXPECT_NEAR(std::abs(half - 2.0 * s), 0.0, 1e-12 * std::abs(s));
}

TEST(QNM, SpinsOnTheGridReturnTheTabulatedValues)
{
    const std::vector<Row> rows = tableRows();
    // Six modes of 8 overtones and 107 spins, 5136 rows. The index arithmetic below relies on this
    // exact count.
    ASSERT_EQ(rows.size(), 6u * 8u * 107u);
    const double scale = 1.0 * (50.0 + 50.0) * kMsun;
    for (size_t k = 0; k < rows.size(); k += 8 * 107) {
        // One block of 8 overtones x 107 spins per mode; read each spin once.
        for (size_t j = 0; j < 107; ++j) {
            const Row &r0 = rows[k + j];
            // A single call returns all eight overtones at this spin, each then compared with its
            // own row.
            const std::vector<cplx> s = qnm(r0.l, r0.m, r0.a, 8);
            for (int n = 0; n < 8; ++n) {
                // Spin varies fastest, then the overtone, then the mode: overtone 2 at spin index
                // 5 of the first mode is row 2 * 107 + 5 = 219. The two assertions that follow
                // confirm this ordering before any value is compared.
                const Row &r = rows[k + size_t(n) * 107 + j];
                ASSERT_EQ(r.n, n);
                ASSERT_EQ(r.a, r0.a);
                // Interior knots are exact; the last one is one rounding step off.
                const double tol = j == 106 ? 2e-16 * std::abs(s[n]) : 0.0;
                EXPECT_NEAR(s[n].real(), r.re / scale, tol) << r.l << r.m << r.n << " a = " << r.a;
                EXPECT_NEAR(s[n].imag(), r.im / scale, tol) << r.l << r.m << r.n << " a = " << r.a;
            }
        }
    }
}

TEST(QNM, PublishedSchwarzschildAndKerrValues)
{
    // A few standard values (Mf omega), spin-weight -2.
    const struct {
        int l, m, n;
        double a;
        cplx Mfomega;
    } cases[] = {
        {2, 2, 0, 0.0, {0.373672, 0.0889623}}, {2, 2, 1, 0.0, {0.346711, 0.273915}},
        {2, 2, 0, 0.9, {0.671614, 0.0648692}}, {2, 1, 0, -0.9, {0.344359, 0.084865}},
        {3, 3, 0, 0.0, {0.599443, 0.092703}},  {4, 4, 0, 0.9, {1.41042, 0.066156}},
        {5, 5, 0, -0.9, {0.789274, 0.0925926}}, {2, 0, 0, 0.9, {0.4120044663, 0.0784826954}},
    };
    for (const auto &c : cases) {
        // Overtones are filled from 0 upwards, so reaching number n takes a request for n + 1. The
        // factor undoes the division by the default total mass of 100.
        const cplx s = qnm(c.l, c.m, c.a, unsigned(c.n + 1))[size_t(c.n)] * (100.0 * kMsun);
        EXPECT_NEAR(s.real(), c.Mfomega.real(), 1e-9) << c.l << c.m << c.n << " " << c.a;
        EXPECT_NEAR(s.imag(), c.Mfomega.imag(), 1e-9) << c.l << c.m << c.n << " " << c.a;
    }
}

TEST(QNM, NegativeMMirrorsThePositiveModeAtTheOppositeSpin)
{
    for (auto [l, m] : {std::pair{2, 2}, {2, 1}, {3, 3}, {4, 4}, {5, 5}})
        for (double a : {0.0, 0.37, -0.8, 0.99}) {
            // The negative-m mode at spin a is paired with the positive-m mode at -a. Negating the
            // conjugate flips the real part and keeps the imaginary part, so the damping keeps its
            // sign. The comparison is exact.
            const std::vector<cplx> neg = qnm(l, -m, a, 8), pos = qnm(l, m, -a, 8);
            for (int n = 0; n < 8; ++n)
                EXPECT_EQ(neg[n], -std::conj(pos[n])) << l << m << n << " " << a;
        }
    // Schwarzschild: the mirror has the same damping and opposite frequency.
    const cplx s22 = qnm(2, 2, 0.0)[0], s2m2 = qnm(2, -2, 0.0)[0];
    EXPECT_EQ(s2m2, cplx(-s22.real(), s22.imag()));
}

TEST(QNM, SpinsBeyondTheGridAreClampedToItsEnds)
{
    // Whole vectors are compared, so each of the eight overtones must equal its value at the end
    // of the grid bit for bit, with no extrapolation.
    EXPECT_EQ(qnm(2, 2, 0.99999, 8), qnm(2, 2, 0.9996, 8));
    EXPECT_EQ(qnm(2, 2, 0.9999, 8), qnm(2, 2, 0.9996, 8));
    EXPECT_EQ(qnm(3, 3, -1.0, 8), qnm(3, 3, -0.9996, 8));
    EXPECT_EQ(qnm(2, 1, -0.9999, 8), qnm(2, 1, -0.9996, 8));
}

TEST(QNM, HighestOvertoneOfTheL4AndL5ModesIsConstant)
{
    const double scale = 100.0 * kMsun;
    for (double a : {-0.95, 0.0, 0.33, 0.9996}) {
        EXPECT_EQ(qnm(4, 4, a, 8)[7], cplx(0.72, 0.28) / scale) << a;
        EXPECT_EQ(qnm(5, 5, a, 8)[7], cplx(0.9, 0.28) / scale) << a;
    }
}

TEST(QNM, OvertoneCountAndModeRefusals)
{
    // The buffer has one slot more than the eight available overtones, and -1 marks slots that
    // must stay unwritten.
    std::vector<cplx> buf(9, cplx(-1.0, -1.0));
    COMPLEX16Vector v{9, buf.data()};
    // Asking for no overtones succeeds and writes nothing.
    EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, 0.95, 0.7, 2, 2, 0), 0);
    EXPECT_EQ(buf[0], cplx(-1.0, -1.0));
    EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, 0.95, 0.7, 2, 2, 8), 0);
    EXPECT_EQ(buf[8], cplx(-1.0, -1.0));

    std::string text = messagesOf([&] {
        // The vector has room for nine values, so this refusal comes from the table's limit and
        // not from the vector length.
        EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, 0.95, 0.7, 2, 1, 9), -1);
    });
    EXPECT_NE(text.find("Requesting more overtones than we have data to generate!"), std::string::npos);

    for (auto [l, m] : {std::pair{3, 2}, {4, 2}, {5, 3}, {2, 3}, {6, 6}, {1, 1}}) {
        // Refilling is needed because the successful request above overwrote the first eight
        // slots. The size stays 9, so the storage does not move and v.data remains valid.
        buf.assign(9, cplx(-1.0, -1.0));
        text = messagesOf([&] {
            EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, 0.95, 0.7, l, m, 1), -1);
        });
        EXPECT_NE(text.find("Unsupported combination of l, m (" + std::to_string(l) + ", " + std::to_string(m) + ")"),
                  std::string::npos);
        EXPECT_EQ(buf[0], cplx(-1.0, -1.0));
    }
}

TEST(QNM, UnusableRemnantsAreRefusedNotTurnedIntoNaN)
{
    std::vector<cplx> buf(1, cplx(-1.0, -1.0));
    COMPLEX16Vector v{1, buf.data()};
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // An infinite mass would give a frequency of zero, which is finite, so testing only the result
    // for finiteness would not refuse it.
    const std::pair<double, double> remnants[] = {{nan, 0.5}, {0.95, nan}, {0.0, 0.5}, {-0.9, 0.5},
                                                  {std::numeric_limits<double>::infinity(), 0.5}};
    for (auto [Mf, af] : remnants) {
        const std::string text = messagesOf(
            [&] { EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, Mf, af, 2, 2, 1), -1); });
        // Some message is required, but its wording is left open.
        EXPECT_FALSE(text.empty());
        EXPECT_EQ(buf[0], cplx(-1.0, -1.0));
    }
    // Zero total mass leaves no finite frequency.
    messagesOf([&] { EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 0, 0, 0.95, 0.5, 2, 2, 1), -1); });
    // A vector too short for the request.
    messagesOf([&] { EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&v, 10, 10, 0.95, 0.5, 2, 2, 2), -1); });
    EXPECT_EQ(buf[0], cplx(-1.0, -1.0));
}

TEST(QNM, FromTheBodiesUsesTheFinalStateFit)
{
    const double chi1[3] = {0.2, -0.1, 0.6}, chi2[3] = {0.0, 0.3, -0.2};
    double Mf = 0.0, af = 0.0;
    ASSERT_EQ(VekSimIMREOBFinalMassSpinPrec(&Mf, &af, 25.0, 15.0, chi1, chi2), 0);
    std::vector<cplx> a(3), b(3);
    COMPLEX16Vector va{3, a.data()}, vb{3, b.data()};
    // This call derives the remnant from the masses and spins itself; the next one is handed the
    // Mf and af fitted above. Exact equality shows that both routes use the same final state.
    ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2Prec(&va, 25.0, 15.0, chi1, chi2, 3, 3, 3), 0);
    ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2FromFinalPrec(&vb, 25.0, 15.0, Mf, af, 3, 3, 3), 0);
    EXPECT_EQ(a, b);

    // A spin of magnitude 1.5 exceeds the limit of 1, so no remnant can be formed and the failure
    // has to reach the caller.
    const double bad[3] = {0.0, 0.0, 1.5};
    messagesOf([&] { EXPECT_EQ(VekSimIMREOBGenerateQNMFreqV2Prec(&va, 1.0, 1.0, bad, bad, 2, 2, 1), -1); });
}

TEST(Nyquist, PassesAtPiOverTheL4FrequencyAndFailsOneStepAbove)
{
    const double m1 = 30.0, m2 = 20.0, chi1[3] = {0.1, 0.2, 0.5}, chi2[3] = {-0.3, 0.0, 0.1};
    cplx s44;
    COMPLEX16Vector v{1, &s44};
    ASSERT_EQ(VekSimIMREOBGenerateQNMFreqV2Prec(&v, m1, m2, chi1, chi2, 4, 4, 1), 0);
    // Sampling at interval dt resolves angular frequencies up to pi / dt, so the largest interval
    // allowed for the (4,4) fundamental is pi over its real part. Equality still passes.
    const double limit = M_PI / s44.real();
    EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, chi1, chi2, limit, 4), 0);
    EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, chi1, chi2, 0.5 * limit, 4), 0);
    std::string text = messagesOf([&] {
        // The limit lies far below 1, so stepping towards 1.0 gives the next larger double, the
        // smallest interval that must fail.
        EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, chi1, chi2, std::nextafter(limit, 1.0), 4), -1);
    });
    EXPECT_NE(text.find("Ringdown frequency > Nyquist"), std::string::npos);

    // A sampling interval or spin that is NaN cannot pass.
    messagesOf([&] { EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, chi1, chi2, NAN, 4), -1); });
    // The interval of 1e-9 is far below the limit for these masses, so only the NaN spin can cause
    // the failure.
    const double nanSpin[3] = {0.0, 0.0, NAN};
    messagesOf([&] { EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, nanSpin, chi2, 1e-9, 4), -1); });
    // An unsupported ell fails through the look-up's message.
    text = messagesOf([&] { EXPECT_EQ(VekEOBCheckNyquistFrequency(m1, m2, chi1, chi2, 1e-6, 6), -1); });
    EXPECT_NE(text.find("Unsupported combination"), std::string::npos);
}
