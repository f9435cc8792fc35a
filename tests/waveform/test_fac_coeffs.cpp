// Circular coefficients of the factorized modes: post-Newtonian content,
// test-mass limits, equal-mass branches, symmetry under exchange of the bodies,
// the model versions and the slots that must stay empty.
#include "waveform/pFactorizedWaveform.h"

#include "myLog.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

using Record = FacWaveformCoefficients;
using Field = double Record::*;
using Slots = std::array<double, FAC_WAVEFORM_NUM_SLOTS>;

constexpr int kCircularSlots = 306;   // slots 0-305; the eccentric block follows

Slots slotsOf(const Record &c)
{
    Slots s;
    std::memcpy(s.data(), &c, sizeof c);
    return s;
}

int slotOf(Field f)
{
    static const Record probe{};
    return (int)(&(probe.*f) - reinterpret_cast<const double *>(&probe));
}

// A record full of a value no filler writes, to see what a fill leaves.
Record garbage()
{
    Record c;
    Slots s;
    s.fill(7.25);
    std::memcpy(&c, s.data(), sizeof c);
    return c;
}

struct Inputs {
    double m1, m2, eta, a, chiS, chiA;
};

// Body 1 heavier by default; only the order of the masses enters.
Inputs withEta(double eta, double a, double chiS, double chiA, bool heavierFirst = true)
{
    return heavierFirst ? Inputs{2.0, 1.0, eta, a, chiS, chiA} : Inputs{1.0, 2.0, eta, a, chiS, chiA};
}

Record precessing(const Inputs &in, int version)
{
    Record c = garbage();
    EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&c, in.m1, in.m2, in.eta, in.a, in.chiS, in.chiA, version),
              0);
    return c;
}

Record spinAligned(const Inputs &in, int hmTerms)
{
    SpinEOBParams p{};
    p.m1 = in.m1;
    p.m2 = in.m2;
    p.eta = in.eta;
    p.hmTerms = hmTerms;
    Record c = garbage();
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(&c, &p, in.a, in.chiS, in.chiA), 0);
    return c;
}

// Fills by every filler and version, as (label, record) pairs.
std::vector<std::pair<std::string, Record>> everyFill(const Inputs &in)
{
    std::vector<std::pair<std::string, Record>> fills;
    for (int v : {1, 2, 3, 4, 451})
        fills.emplace_back("precessing v" + std::to_string(v), precessing(in, v));
    fills.emplace_back("spin-aligned", spinAligned(in, 0));
    fills.emplace_back("spin-aligned hm", spinAligned(in, 1));
    return fills;
}

const double kPi = M_PI;

} // namespace

// Non-spinning coefficients against the post-Newtonian expansion of the
// factorized amplitudes and phases (the decimals of the fits are these
// rationals to the last digit).
TEST(FacCoefficients, NonSpinningCoefficientsArePostNewtonian)
{
    struct Case {
        const char *name;
        Field field;
        std::function<double(double)> pn;
    };
    const Case cases[] = {
        {"rho22v2", &Record::rho22v2, [](double n) { return -43. / 42 + 55. / 84 * n; }},
        {"rho22v4", &Record::rho22v4, [](double n) { return -20555. / 10584 - 33025. / 21168 * n + 19583. / 42336 * n * n; }},
        {"rho22v6", &Record::rho22v6,
         [](double n) {
             return 1556919113. / 122245200 + 41. / 192 * kPi * kPi * n - 48993925. / 9779616 * n -
                    6292061. / 3259872 * n * n + 10620745. / 39118464 * n * n * n;
         }},
        {"rho21v2", &Record::rho21v2, [](double n) { return -59. / 56 + 23. / 84 * n; }},
        {"rho21v4", &Record::rho21v4, [](double n) { return -47009. / 56448 - 10993. / 14112 * n + 617. / 4704 * n * n; }},
        {"rho21v6", &Record::rho21v6, [](double) { return 7613184941. / 2607897600; }},
        {"rho33v2", &Record::rho33v2, [](double n) { return -7. / 6 + 2. / 3 * n; }},
        {"rho33v4", &Record::rho33v4, [](double n) { return -6719. / 3960 - 1861. / 990 * n + 149. / 330 * n * n; }},
        {"rho33v6", &Record::rho33v6, [](double) { return 3203101567. / 227026800; }},
        {"rho32v2", &Record::rho32v2, [](double n) { return (-328 + 1115 * n - 320 * n * n) / (270 * (1 - 3 * n)); }},
        {"rho32v6", &Record::rho32v6, [](double) { return 5849948554. / 940355325; }},
        {"rho31v2", &Record::rho31v2, [](double n) { return -13. / 18 - 2. / 9 * n; }},
        {"rho31v4", &Record::rho31v4, [](double n) { return 101. / 7128 - 1685. / 1782 * n - 829. / 1782 * n * n; }},
        {"rho31v6", &Record::rho31v6, [](double) { return 11706720301. / 6129723600; }},
        {"rho44v2", &Record::rho44v2, [](double n) { return (1614 - 5870 * n + 2625 * n * n) / (1320 * (3 * n - 1)); }},
        {"rho44v6", &Record::rho44v6, [](double) { return 16600939332793. / 1098809712000; }},
        {"rho43v4", &Record::rho43v4, [](double) { return -6894273. / 7047040; }},
        {"rho43v6", &Record::rho43v6, [](double) { return 1664224207351. / 195343948800; }},
        {"rho42v6", &Record::rho42v6, [](double) { return 848238724511. / 219761942400; }},
        {"rho41v4", &Record::rho41v4, [](double) { return -7775491. / 21141120; }},
        {"rho41v6", &Record::rho41v6, [](double) { return 1227423222031. / 1758095539200; }},
        {"delta22vh3", &Record::delta22vh3, [](double) { return 7. / 3; }},
        {"delta22vh6", &Record::delta22vh6, [](double) { return 428. / 105 * kPi; }},
        {"delta22v5", &Record::delta22v5, [](double n) { return -24 * n; }},
        {"delta21vh6", &Record::delta21vh6, [](double) { return 107. / 105 * kPi; }},
        {"delta33vh6", &Record::delta33vh6, [](double) { return 39. / 7 * kPi; }},
        {"delta32vh6", &Record::delta32vh6, [](double) { return 52. / 21 * kPi; }},
        {"delta31vh6", &Record::delta31vh6, [](double) { return 13. / 21 * kPi; }},
        {"delta44vh6", &Record::delta44vh6, [](double) { return 25136. / 3465 * kPi; }},
        {"delta43vh6", &Record::delta43vh6, [](double) { return 1571. / 385 * kPi; }},
        {"delta42vh6", &Record::delta42vh6, [](double) { return 6284. / 3465 * kPi; }},
        {"delta41vh6", &Record::delta41vh6, [](double) { return 1571. / 3465 * kPi; }},
    };
    for (double eta : {0.0, 0.09, 0.16, 2.0 / 9.0, 0.2499}) {
        const Record c = precessing(withEta(eta, 0.0, 0.0, 0.0), 4);
        for (const Case &k : cases) {
            const double expected = k.pn(eta);
            EXPECT_NEAR(c.*k.field, expected, 4e-16 * std::abs(expected)) << k.name << " eta=" << eta;
        }
    }
    const Record hm = precessing(withEta(0.2, 0.0, 0.0, 0.0), 451);
    EXPECT_NEAR(hm.delta55vh6, 3865. / 429 * kPi, 4e-16 * hm.delta55vh6);
}

// In the test-mass limit the logarithm at v^8 is the v^6 logarithm times the
// leading v^2 term: rho_lm v8l = rho_lm v6l * rho_lm v2 at eta = 0.
TEST(FacCoefficients, TestMassLogarithmsFactorise)
{
    const Record c = precessing(withEta(0.0, 0.0, 0.0, 0.0), 4);
    const Record hm = precessing(withEta(0.0, 0.0, 0.0, 0.0), 451);
    const struct {
        const Record *rec;
        Field v2, v6l, v8l;
    } modes[] = {
        {&c, &Record::rho22v2, &Record::rho22v6l, &Record::rho22v8l},
        {&c, &Record::rho21v2, &Record::rho21v6l, &Record::rho21v8l},
        {&c, &Record::rho33v2, &Record::rho33v6l, &Record::rho33v8l},
        {&c, &Record::rho32v2, &Record::rho32v6l, &Record::rho32v8l},
        {&c, &Record::rho31v2, &Record::rho31v6l, &Record::rho31v8l},
        {&hm, &Record::rho44v2, &Record::rho44v6l, &Record::rho44v8l},
        {&hm, &Record::rho55v2, &Record::rho55v6l, &Record::rho55v8l},
    };
    for (const auto &m : modes) {
        const double product = (m.rec->*m.v6l) * (m.rec->*m.v2);
        EXPECT_NE(product, 0.0);
        EXPECT_NEAR(m.rec->*m.v8l, product, 1e-15 * std::abs(product)) << slotOf(m.v8l);
    }
}

// For eta -> 0 the spin terms of version 4, written with chiS, chiA and dM,
// become the Kerr terms of version 1 in a = chi1 = chiS + chiA; likewise the
// calibrated higher-mode spin terms of (4,4).
TEST(FacCoefficients, SpinTermsBecomeKerrTermsInTheTestMassLimit)
{
    for (auto [chiS, chiA] : {std::pair{0.3, 0.25}, {-0.4, 0.1}, {0.45, -0.5}}) {
        const double a = chiS + chiA;
        const Record v4 = precessing(withEta(0.0, a, chiS, chiA), 4);
        const Record v1 = precessing(withEta(0.0, a, chiS, chiA), 1);
        const Record hm = precessing(withEta(0.0, a, chiS, chiA), 451);
        for (Field f : {&Record::rho22v3, &Record::rho22v4, &Record::rho22v5, &Record::rho22v7, &Record::rho22v8})
            EXPECT_NEAR(v4.*f, v1.*f, 1e-14) << slotOf(f);
        // The leading spin-orbit term of (4,4) and (4,2) is the -2/3 a that the
        // Kerr-parameter modes (5,5), (6,6), ... carry.
        EXPECT_NEAR(v4.rho44v3, v4.rho55v3, 1e-15);
        EXPECT_NEAR(v4.rho42v3, v4.rho66v3, 1e-15);
        EXPECT_NEAR(v4.rho55v3, -2. / 3 * a, 1e-15);
        EXPECT_NEAR(hm.rho44v4, v4.rho44v4, 1e-14);
        EXPECT_NEAR(hm.rho44v5, v4.rho44v5, 1e-14);
        EXPECT_NE(v4.rho44v5, 0.0);
    }
}

// Each equal-mass branch of an additive term is the limit, as eta -> 1/4, of
// the general formula times dM (the part divided by dM survives).
TEST(FacCoefficients, EqualMassBranchesAreTheLimitOfTheGeneralForm)
{
    const Field plain[] = {&Record::f21v1, &Record::f21v3, &Record::f33v3, &Record::f31v3, &Record::f43v1, &Record::f41v1};
    const Field calibrated[] = {&Record::f21v4, &Record::f21v5, &Record::f21v6, &Record::f33v4, &Record::f33v5,
                                &Record::f33v6, &Record::f33vh6, &Record::f55v3, &Record::f55v4};
    const double chiS = 0.35, chiA = -0.6, a = 0.5;
    const double etaNear = 0.25 - 2.5e-15;   // dM ~ 1e-7
    for (bool heavierFirst : {true, false})
        for (int version : {4, 451}) {
            const Record equal = precessing(withEta(0.25, a, chiS, chiA, heavierFirst), version);
            const Inputs nearIn = withEta(etaNear, a, chiS, chiA, heavierFirst);
            const Record nearly = precessing(nearIn, version);
            const double dM = (heavierFirst ? 1 : -1) * std::sqrt(1 - 4 * etaNear);
            std::vector<Field> fields(std::begin(plain), std::end(plain));
            if (version == 451)
                fields.insert(fields.end(), std::begin(calibrated), std::end(calibrated));
            // (f33v4 and f55v4 happen to vanish at eta = 1/4.)
            for (Field f : fields) {
                EXPECT_NEAR(dM * (nearly.*f), equal.*f, 1e-6) << slotOf(f) << " v" << version;
            }
            // The same branches in the spin-aligned filler.
            const Record sa = spinAligned(withEta(0.25, a, chiS, chiA, heavierFirst), version == 451);
            for (Field f : fields)
                EXPECT_EQ(sa.*f, equal.*f) << slotOf(f);
        }
}

// Exchanging the bodies turns dM and chiA into -dM and -chiA: the coefficients
// see only dM chiA, chiA / dM and dM^2, so they do not change at all.
TEST(FacCoefficients, ExchangingTheBodiesLeavesTheCoefficientsUnchanged)
{
    for (auto [eta, chiS, chiA] : {std::tuple{0.16, 0.3, -0.45}, {0.2222, -0.2, 0.6}, {0.09, 0.7, 0.1}}) {
        const Inputs one = withEta(eta, 0.55, chiS, chiA, true);
        const Inputs other = withEta(eta, 0.55, chiS, -chiA, false);
        const auto fillsOne = everyFill(one), fillsOther = everyFill(other);
        for (size_t k = 0; k < fillsOne.size(); ++k) {
            const Slots s1 = slotsOf(fillsOne[k].second), s2 = slotsOf(fillsOther[k].second);
            for (int i = 0; i < kCircularSlots; ++i)
                EXPECT_EQ(s1[i], s2[i]) << fillsOne[k].first << " slot " << i << " eta=" << eta;
        }
    }
}

// Slots no filler writes, slots written only as 0, and the calibration slots
// that the pipeline copies in later are 0 after every fill, whatever the
// record held before.
TEST(FacCoefficients, EmptySlotsStayZero)
{
    const int reserved[] = {2,   4,   8,   11,  13,  15,  17,  20,  22,  28,  30,  36,  38,  40,  42,  44,  47,  49,
                            55,  57,  69,  76,  78,  80,  83,  92,  96,  98,  101, 103, 105, 107, 109, 111, 117, 119,
                            125, 127, 129, 132, 136, 139, 144, 146, 148, 150, 158, 163, 165, 169, 172, 175, 177, 179,
                            181, 185, 190, 192, 196, 203, 205, 207, 219, 222, 224, 228, 230, 232, 235, 238, 240, 244,
                            246, 248, 252, 254, 258, 262, 264, 268, 272, 274, 278, 282, 287, 292, 297};
    static_assert(sizeof reserved / sizeof reserved[0] == 87);
    const Field empty[] = {
        // read by the modes but never filled
        &Record::delta33v7, &Record::delta44v5, &Record::delta55v5,
        // written only as 0
        &Record::delta22v8, &Record::delta21vh7, &Record::delta21v7, &Record::rho21v1, &Record::rho33v3,
        &Record::delta32vh4, &Record::delta31vh7, &Record::rho31v3, &Record::delta43vh4, &Record::rho43v1,
        &Record::delta41vh4, &Record::rho41v1, &Record::delta54vh4, &Record::delta52vh4,
        // calibration slots
        &Record::f21v7c, &Record::f21calE, &Record::calSpare1, &Record::calSpare2, &Record::calSpare3,
        &Record::calSpare4, &Record::f55v5c,
        // eccentric entries these fillers never set
        &Record::ecc22_5, &Record::ecc22_11, &Record::ecc22_16, &Record::ecc22_17, &Record::ecc22_18,
        &Record::ecc22_19, &Record::ecc22_21, &Record::ecc22_23, &Record::ecc22_24, &Record::ecc22_27,
        &Record::ecc21_4, &Record::ecc21_7, &Record::ecc21_12, &Record::ecc33_15, &Record::ecc33_19,
        &Record::ecc33_24, &Record::ecc33_25, &Record::ecc33_26, &Record::ecc33_27, &Record::ecc44_17,
        &Record::ecc44_21, &Record::ecc44_25, &Record::ecc44_27};
    for (double eta : {0.16, 0.25})
        for (const auto &[label, c] : everyFill(withEta(eta, 0.6, 0.3, -0.4))) {
            const Slots s = slotsOf(c);
            for (int i : reserved)
                EXPECT_EQ(s[i], 0.0) << label << " reserved slot " << i << " eta=" << eta;
            for (Field f : empty)
                EXPECT_EQ(c.*f, 0.0) << label << " slot " << slotOf(f) << " eta=" << eta;
            for (double v : s)
                ASSERT_NE(v, 7.25) << label << ": the record was not cleared";
        }
}

// At eta = 1/4 the odd-m amplitude terms vanish; the precessing filler also
// leaves the odd-m phases of (3,1) and of l >= 4 empty, which the spin-aligned
// filler writes.
TEST(FacCoefficients, EqualMassOddModes)
{
    const Inputs in = withEta(0.25, 0.6, 0.3, -0.4);
    const Record prec = precessing(in, 451), sa = spinAligned(in, 1);
    const std::pair<Field, Field> oddAmplitudes[] = {
        {&Record::rho21v1, &Record::rho21v10l}, {&Record::rho33v2, &Record::rho33v10l},
        {&Record::rho31v2, &Record::rho31v8l},  {&Record::rho43v1, &Record::rho43v6l},
        {&Record::rho41v1, &Record::rho41v6l},  {&Record::rho55v2, &Record::rho55v10l},
        {&Record::rho53v2, &Record::rho53v5},   {&Record::rho51v2, &Record::rho51v5},
        {&Record::rho65v2, &Record::rho65v3},   {&Record::rho63v2, &Record::rho63v3},
        {&Record::rho61v2, &Record::rho61v3},   {&Record::rho77v2, &Record::rho77v3},
        {&Record::rho75v2, &Record::rho75v3},   {&Record::rho73v2, &Record::rho73v3},
        {&Record::rho71v2, &Record::rho71v3},   {&Record::rho87v2, &Record::rho87v2},
        {&Record::rho85v2, &Record::rho85v2},   {&Record::rho83v2, &Record::rho83v2},
        {&Record::rho81v2, &Record::rho81v2}};
    const Slots sp = slotsOf(prec), ss = slotsOf(sa);
    for (auto [first, last] : oddAmplitudes)
        for (int i = slotOf(first); i <= slotOf(last); ++i) {
            EXPECT_EQ(sp[i], 0.0) << "slot " << i;
            EXPECT_EQ(ss[i], 0.0) << "slot " << i;
        }
    const std::pair<Field, double> oddPhases[] = {
        {&Record::delta31vh3, 13. / 30}, {&Record::delta43vh6, 1571. / 385 * kPi}, {&Record::delta41vh3, (2 + 507. / 4) / 5},
        {&Record::delta53vh3, 31. / 70}, {&Record::delta51vh3, 31. / 210},        {&Record::delta65vh3, 10. / 21},
        {&Record::delta63vh3, 2. / 7},   {&Record::delta61vh3, 2. / 21},          {&Record::delta77vh3, 19. / 36},
        {&Record::delta75vh3, 95. / 252}, {&Record::delta73vh3, 19. / 84},       {&Record::delta71vh3, 19. / 252}};
    for (auto [f, value] : oddPhases) {
        EXPECT_EQ(prec.*f, 0.0) << slotOf(f);
        EXPECT_NEAR(sa.*f, value, 1e-15 * value) << slotOf(f);
    }
    // Everything else agrees between the two fillers, the eccentric block aside.
    for (int i = 0; i < kCircularSlots; ++i) {
        bool oddPhase = (i >= slotOf(&Record::delta31vh3) && i <= slotOf(&Record::delta31v5)) ||
                        (i >= slotOf(&Record::delta43vh3) && i <= slotOf(&Record::delta43vh6)) ||
                        (i >= slotOf(&Record::delta41vh3) && i <= slotOf(&Record::delta41vh6));
        for (auto [f, value] : oddPhases)
            oddPhase = oddPhase || i == slotOf(f);
        if (!oddPhase) {
            EXPECT_EQ(sp[i], ss[i]) << "slot " << i;
        }
    }
    EXPECT_EQ(prec.f21v1, -1.5 * in.chiA);
    EXPECT_EQ(prec.f33v3, 3. / 8 * in.chiA);
    EXPECT_EQ(prec.f31v3, -5. / 8 * in.chiA);
    EXPECT_EQ(prec.f43v1, -5. / 4 * in.chiA);
    EXPECT_EQ(prec.f41v1, -5. / 4 * in.chiA);
}

// Version 451 keeps the (2,2) slots of version 4 and removes the Kerr
// parameter from every later mode; the spin-aligned filler is version 4 with
// hmTerms choosing 451.
TEST(FacCoefficients, VersionsAndTheHigherModeSwitch)
{
    const Inputs in = withEta(0.2, 0.65, 0.4, 0.2), noSpinParam = withEta(0.2, 0.0, 0.4, 0.2);
    const Slots v4 = slotsOf(precessing(in, 4)), v451 = slotsOf(precessing(in, 451));
    const Slots v451a0 = slotsOf(precessing(noSpinParam, 451));
    const int firstAfter22 = slotOf(&Record::delta21vh3);
    for (int i = 0; i < firstAfter22; ++i)
        EXPECT_EQ(v451[i], v4[i]) << i;
    for (int i = firstAfter22; i < FAC_WAVEFORM_NUM_SLOTS; ++i)
        EXPECT_EQ(v451[i], v451a0[i]) << i;
    EXPECT_NE(v4[slotOf(&Record::rho21v5)], 0.0);

    const Slots sa0 = slotsOf(spinAligned(in, 0)), sa1 = slotsOf(spinAligned(in, 1));
    for (int i = 0; i < kCircularSlots; ++i) {
        EXPECT_EQ(sa0[i], v4[i]) << i;
        EXPECT_EQ(sa1[i], v451[i]) << i;
    }

    // The calibrated higher-mode terms switch on only with 451.
    for (Field f : {&Record::delta44vh9, &Record::delta55vh6, &Record::delta55vh9, &Record::rho55v6, &Record::rho55v8,
                    &Record::rho55v10, &Record::rho44v8, &Record::rho33v10, &Record::f21v4, &Record::f33v4,
                    &Record::f55v3}) {
        EXPECT_EQ(v4[slotOf(f)], 0.0) << slotOf(f);
        EXPECT_NE(v451[slotOf(f)], 0.0) << slotOf(f);
    }

    // Version 1 has no (2,1) spin term at v^3; version 2 switches the (2,2)
    // phase term at v^6 on only for G = chiS + dM chiA / (1 - 2 eta) > 0.
    EXPECT_EQ(precessing(in, 1).f21v3, 0.0);
    EXPECT_NE(precessing(in, 4).f21v3, 0.0);
    const double dM = std::sqrt(1 - 4 * in.eta);
    const double G = in.chiS + dM * in.chiA / (1 - 2 * in.eta);
    EXPECT_NEAR(precessing(in, 2).delta22v6, -540 * in.eta * G, 1e-12);
    EXPECT_EQ(precessing(withEta(0.2, 0.1, -0.4, 0.2), 2).delta22v6, 0.0);
}

// A refused call says why (at verbosity 1) and leaves the record as it was.
TEST(FacCoefficients, RefusedCallsLeaveTheRecordUntouched)
{
    LOG_SetPrintDebugLogFlag(1);
    const Slots before = slotsOf(garbage());
    auto expectUntouched = [&](const Record &c, const char *what) {
        const Slots s = slotsOf(c);
        EXPECT_EQ(std::memcmp(s.data(), before.data(), sizeof s), 0) << what;
    };

    struct Refusal {
        double eta;
        int version;
        const char *message;
    };
    const Refusal refusals[] = {
        {0.2500001, 4, "seems to be > 0.25 - this isn't allowed!"},
        {0.2, 7, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
        {0.2, 0, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
        {0.2, 450, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
        {0.2, -4, "wrong SpinAlignedEOBversion value, must be 1, 2 or 3!"},
    };
    for (const Refusal &r : refusals) {
        Record c = garbage();
        CaptureStderr();
        EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&c, 2.0, 1.0, r.eta, 0.3, 0.2, 0.1, r.version), -1);
        EXPECT_NE(GetCapturedStderr().find(r.message), std::string::npos) << r.version;
        expectUntouched(c, r.message);
    }

    // Spin-aligned filler: round-off above eta = 1/4 is taken as equal masses,
    // anything beyond -1e-4 in 1 - 4 eta is refused.
    SpinEOBParams p{};
    p.m1 = 1.0;
    p.m2 = 1.0;
    p.eta = 0.25 + 2e-5;
    Record c = garbage();
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(&c, &p, 0.3, 0.2, 0.1), 0);
    EXPECT_EQ(c.f21v1, -1.5 * 0.1);
    EXPECT_EQ(c.rho21v2, 0.0);
    p.eta = 0.25 + 1e-4;
    c = garbage();
    CaptureStderr();
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(&c, &p, 0.3, 0.2, 0.1), -1);
    EXPECT_NE(GetCapturedStderr().find("< -1e-4 this isn't allowed!"), std::string::npos);
    expectUntouched(c, "spin-aligned eta > 1/4");

    // The result does not depend on the verbosity.
    LOG_SetPrintDebugLogFlag(0);
    CaptureStderr();
    EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(&c, 2.0, 1.0, 0.2, 0.3, 0.2, 0.1, 5), -1);
    EXPECT_EQ(GetCapturedStderr(), "");
    expectUntouched(c, "silent refusal");

    EXPECT_EQ(VekSimIMREOBCalcSpinPrecFacWaveformCoefficients(nullptr, 2.0, 1.0, 0.2, 0.3, 0.2, 0.1, 4), -1);
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(nullptr, &p, 0.3, 0.2, 0.1), -1);
    EXPECT_EQ(VekSimIMREOBCalcSpinFacWaveformCoefficients(&c, nullptr, 0.3, 0.2, 0.1), -1);
}

// The eccentric block follows the circular slots in both fillers: it does not
// depend on the version or on the Kerr parameter, and the two fillers differ
// there only in ecc22_8, which the spin-aligned filler leaves 0.
TEST(FacCoefficients, EccentricBlockIsWrittenByBothFillers)
{
    const int first = slotOf(&Record::ecc22_0), e228 = slotOf(&Record::ecc22_8);
    for (double eta : {0.16, 0.25}) {
        const Slots ref = slotsOf(precessing(withEta(eta, 0.0, 0.3, -0.4), 4));
        EXPECT_EQ(ref[first], 0.5);
        EXPECT_NEAR(ref[e228], 25. / 42 - 16. / 7 * eta, 1e-15);
        for (const auto &[label, c] : everyFill(withEta(eta, 0.6, 0.3, -0.4))) {
            const Slots s = slotsOf(c);
            const bool sa = label.rfind("spin-aligned", 0) == 0;
            for (int i = first; i < FAC_WAVEFORM_NUM_SLOTS; ++i) {
                const double expected = (sa && i == e228) ? 0.0 : ref[i];
                EXPECT_EQ(s[i], expected) << label << " slot " << i << " eta=" << eta;
            }
        }
    }
}

// A fill depends on its own inputs only: whatever the thread filled before
// (other masses, mass order, eta, version, higher-mode switch, filler, or the
// same run with other spins), the record is the one a first fill in a fresh
// thread makes.
TEST(FacCoefficients, FillsDoNotDependOnEarlierFills)
{
    struct Run {
        bool aligned;
        Inputs masses; // the spins are set per fill
        int version;   // precessing: version; spin-aligned: hmTerms
    };
    const Run runs[] = {
        {false, {2.0, 1.0, 2. / 9, 0, 0, 0}, 4},  {false, {1.0, 2.0, 2. / 9, 0, 0, 0}, 4},
        {false, {2.0, 1.0, 2. / 9, 0, 0, 0}, 451}, {false, {2.0, 1.0, 2. / 9, 0, 0, 0}, 2},
        {false, {2.0, 1.0, 0.2, 0, 0, 0}, 4},      {false, {1.0, 1.0, 0.25, 0, 0, 0}, 4},
        {true, {2.0, 1.0, 2. / 9, 0, 0, 0}, 0},    {true, {2.0, 1.0, 2. / 9, 0, 0, 0}, 1},
    };
    // With version 2, delta22v6 is written for the first spins only.
    const double spins[2][3] = {{0.6, 0.3, -0.2}, {-0.4, -0.3, 0.1}};
    constexpr int nRuns = sizeof runs / sizeof runs[0];

    auto fill = [&](int run, int s) {
        Inputs in = runs[run].masses;
        in.a = spins[s][0];
        in.chiS = spins[s][1];
        in.chiA = spins[s][2];
        return runs[run].aligned ? spinAligned(in, runs[run].version) : precessing(in, runs[run].version);
    };
    Slots fresh[nRuns][2];
    for (int r = 0; r < nRuns; ++r)
        for (int s = 0; s < 2; ++s)
            std::thread([&, r, s] { fresh[r][s] = slotsOf(fill(r, s)); }).join();
    ASSERT_NE(std::memcmp(fresh[3][0].data(), fresh[3][1].data(), sizeof fresh[3][0]), 0);
    ASSERT_EQ(fresh[3][1][slotOf(&Record::delta22v6)], 0.0);

    // Every ordered pair of runs: r, then the other run, back to r with new
    // spins, then the spins of r alternating.
    auto sameAsFresh = [&](int r, int s) {
        const Slots got = slotsOf(fill(r, s));
        return std::memcmp(got.data(), fresh[r][s].data(), sizeof got) == 0;
    };
    for (int r = 0; r < nRuns; ++r)
        for (int other = 0; other < nRuns; ++other) {
            if (other == r)
                continue;
            EXPECT_TRUE(sameAsFresh(r, 0)) << "run " << r;
            EXPECT_TRUE(sameAsFresh(other, 0)) << "run " << other << " after run " << r;
            EXPECT_TRUE(sameAsFresh(r, 1)) << "run " << r << " after run " << other;
            EXPECT_TRUE(sameAsFresh(r, 0)) << "run " << r << " after its other spins";
            EXPECT_TRUE(sameAsFresh(r, 1)) << "run " << r << " after its other spins";
        }
    // Runs in turn, each after two others.
    for (int k = 0; k < 3 * nRuns; ++k)
        EXPECT_TRUE(sameAsFresh(k % nRuns, (k / nRuns) % 2)) << "run " << k % nRuns << " in turn";
}
