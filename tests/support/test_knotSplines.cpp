// Splines on shared knots against GSL's natural cubic spline, bit for bit, and
// their refusals.
#include <gtest/gtest.h>

#include "gslSupport.h"
#include "knotSplines.h"
#include "leakCheck.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

class KnotSplinesTest : public LeakCheckedTest {};

uint64_t bits(double v) { return std::bit_cast<uint64_t>(v); }

// Increasing knots with uneven spacing: stretches of a fine step between
// coarse ones, as the joined coarse and fine dynamics have them.
std::vector<double> unevenKnots(std::mt19937_64 &rng, std::size_t n)
{
    std::uniform_real_distribution<double> coarse(0.5, 40.0), fine(0.01, 0.03);
    std::vector<double> x(n);
    x[0] = -1234.5;
    for (std::size_t i = 1; i < n; ++i)
        x[i] = x[i - 1] + (i > n / 2 ? fine(rng) : coarse(rng));
    return x;
}

// Ordinates of very different scales and signs: an oscillation with growing
// amplitude, a constant, zeros and a steep phase.
std::vector<std::vector<double>> ordinates(std::mt19937_64 &rng, const std::vector<double> &x)
{
    std::uniform_real_distribution<double> noise(-1.0, 1.0);
    std::vector<std::vector<double>> ys(5, std::vector<double>(x.size()));
    for (std::size_t i = 0; i < x.size(); ++i) {
        ys[0][i] = std::exp(1e-3 * x[i]) * std::sin(0.05 * x[i]) + 1e-3 * noise(rng);
        ys[1][i] = 0.37;
        ys[2][i] = 0.0;
        ys[3][i] = -250.0 * x[i] + 3.0 * noise(rng);
        ys[4][i] = 1e-22 * noise(rng);
    }
    return ys;
}

TEST_F(KnotSplinesTest, TestValuesAreThoseOfGslBitForBit)
{
    std::mt19937_64 rng(7);
    for (std::size_t n : {3u, 4u, 5u, 17u, 2000u}) {
        const std::vector<double> x = unevenKnots(rng, n);
        // Output grid: both ends, every knot, and points in between, increasing.
        std::vector<double> t;
        for (std::size_t i = 0; i + 1 < n; ++i) {
            t.push_back(x[i]);
            t.push_back(x[i] + 0.3 * (x[i + 1] - x[i]));
            t.push_back(std::nextafter(x[i + 1], x[i]));
        }
        t.push_back(x[n - 1]);
        eob::KnotSplines k;
        ASSERT_TRUE(k.setKnots(x.data(), n));
        ASSERT_TRUE(k.locate(t.data(), t.size()));
        EXPECT_EQ(k.knots(), n);
        std::vector<double> c(n);
        for (const auto &y : ordinates(rng, x)) {
            eob::Spline gsl;
            ASSERT_TRUE(gsl.init(x.data(), y.data(), n));
            k.coefficients(y.data(), c.data());
            for (std::size_t j = 0; j < t.size(); ++j)
                ASSERT_EQ(bits(k.eval(y.data(), c.data(), j)), bits(gsl.eval(t[j]))) << n << " " << j;
        }
    }
}

// A grid that goes back and forth finds the same intervals.
TEST_F(KnotSplinesTest, TestUnorderedGridGivesTheSameValues)
{
    std::mt19937_64 rng(11);
    const std::vector<double> x = unevenKnots(rng, 300);
    std::uniform_real_distribution<double> pick(x.front(), x.back());
    std::vector<double> t(500);
    for (double &v : t)
        v = pick(rng);
    const std::vector<double> y = ordinates(rng, x)[0];
    eob::KnotSplines k;
    ASSERT_TRUE(k.setKnots(x.data(), x.size()));
    ASSERT_TRUE(k.locate(t.data(), t.size()));
    std::vector<double> c(x.size());
    k.coefficients(y.data(), c.data());
    eob::Spline gsl;
    ASSERT_TRUE(gsl.init(x.data(), y.data(), x.size()));
    for (std::size_t j = 0; j < t.size(); ++j)
        ASSERT_EQ(bits(k.eval(y.data(), c.data(), j)), bits(gsl.eval(t[j]))) << j;
}

TEST_F(KnotSplinesTest, TestRefusals)
{
    const double two[] = {0.0, 1.0}, flat[] = {0.0, 1.0, 1.0, 2.0}, withNaN[] = {0.0, NAN, 2.0};
    const double good[] = {0.0, 1.0, 2.5, 4.0};
    eob::KnotSplines k;
    EXPECT_FALSE(k.setKnots(two, 2));
    EXPECT_FALSE(k.setKnots(flat, 4));
    EXPECT_FALSE(k.setKnots(withNaN, 3));
    EXPECT_FALSE(k.setKnots(nullptr, 4));
    // No knots: nothing can be located.
    const double inside[] = {1.0};
    EXPECT_FALSE(k.locate(inside, 1));
    ASSERT_TRUE(k.setKnots(good, 4));
    const double below[] = {0.5, -1e-12}, above[] = {4.0 + 1e-12}, nan[] = {NAN};
    EXPECT_FALSE(k.locate(below, 2));
    EXPECT_FALSE(k.locate(above, 1));
    EXPECT_FALSE(k.locate(nan, 1));
    const double ends[] = {0.0, 4.0};
    EXPECT_TRUE(k.locate(ends, 2));
}

} // namespace
