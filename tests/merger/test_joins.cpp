// Joins of the coarse and fine parts of a run and the amplitude peak.
#include "assemblyTestSupport.h"
#include "leakCheck.h"

#include <cmath>
#include <vector>

using namespace asmtest;

namespace {

// Coarse times (uneven) and a fine part restarting at coarse sample 4.
const std::vector<double> kCoarse = {0.0, 3.1, 5.9, 8.2, 10.0, 11.3, 12.1, 12.6};

// Works for both record types: the creator is a template argument and the deleter a run-time one.
// Only the times are filled in, since the time joins need nothing else.
template <class D, D *(*Create)(UINT4)>
std::unique_ptr<D, void (*)(D *)> record(const std::vector<double> &t, void (*destroy)(D *))
{
    std::unique_ptr<D, void (*)(D *)> d(Create(UINT4(t.size())), destroy);
    for (size_t i = 0; i < t.size(); ++i)
        d->t[i] = t[i];
    return d;
}

std::vector<double> fineTimes(double t0, double dt, int n)
{
    // Each time is computed as t0 + i * dt instead of being summed, so rounding does not build up
    // and tests can compare for equality.
    std::vector<double> t(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        t[size_t(i)] = t0 + i * dt;
    return t;
}

// Gives the owner in record() a deleter with exactly the pointer type it declares.
void destroyDyn(SEOBdynamics *d) { DestroySEOBdynamics(d); }
void destroySA(SEOBSAdynamics *d) { DestroySEOBSAdynamics(d); }

// Collects all outputs of one join. The vector is owned, so a returned Joined stays valid after
// the input records are gone.
struct Joined {
    Vector t;
    UINT4 N = 0, iHiS = 0, iAttach = 0;
    double tHiS = 0, tAtt = 0;
};

// Runs the general and the spin-aligned join on the same times and requires equal vectors and
// indices. It returns only the general result, so each caller tests both.
Joined joinTimes(double tstartHiS, double tAttach, int nRD, const std::vector<double> &fine)
{
    auto c = record<SEOBdynamics, CreateSEOBdynamics>(kCoarse, destroyDyn);
    auto f = record<SEOBdynamics, CreateSEOBdynamics>(fine, destroyDyn);
    Joined j;
    EXPECT_EQ(SEOBJoinTimeVector(out(j.t), &j.N, &j.tHiS, &j.iHiS, &j.tAtt, &j.iAttach, 0.1, tstartHiS, tAttach, nRD,
                                 c.get(), f.get()),
              0);
    // The spin-aligned twin gives the same.
    auto cs = record<SEOBSAdynamics, CreateSEOBSAdynamics>(kCoarse, destroySA);
    auto fs = record<SEOBSAdynamics, CreateSEOBSAdynamics>(fine, destroySA);
    Joined k;
    EXPECT_EQ(SEOBSAJoinTimeVector(out(k.t), &k.N, &k.tHiS, &k.iHiS, &k.tAtt, &k.iAttach, 0.1, tstartHiS, tAttach,
                                   nRD, cs.get(), fs.get()),
              0);
    EXPECT_EQ(k.N, j.N);
    EXPECT_EQ(k.iHiS, j.iHiS);
    EXPECT_EQ(k.iAttach, j.iAttach);
    // Copying both ranges into vectors compares length and every element in one exact check.
    EXPECT_EQ(std::vector<double>(k.t->data, k.t->data + k.N), std::vector<double>(j.t->data, j.t->data + j.N));
    return j;
}

} // namespace

class Joins : public LeakCheckedTest {};

TEST_F(Joins, TimeVectorIsCoarseThenFineThenRingdownAndIncreasing)
{
    const std::vector<double> fine = fineTimes(10.0, 0.1, 40); // 10.0 ... 13.9
    const Joined j = joinTimes(10.0, 12.35, 5, fine);
    // Coarse sample 4 lies at 10.0, where the fine part starts. Samples 0 to 3 are kept and the
    // fine one replaces it, so 10.0 does not appear twice.
    EXPECT_EQ(j.iHiS, 4u);
    EXPECT_EQ(j.tHiS, 10.0);
    ASSERT_EQ(j.N, 4u + 40u + 5u);
    for (UINT4 i = 0; i < 4; ++i)
        EXPECT_EQ(j.t->data[i], kCoarse[i]);
    for (UINT4 i = 0; i < 40; ++i)
        EXPECT_EQ(j.t->data[4 + i], fine[i]);
    // Ringdown times go on from the last fine time, the first one step after it. They start at
    // index 4 + 40 = 44.
    for (UINT4 k = 0; k < 5; ++k)
        EXPECT_EQ(j.t->data[44 + k], fine[39] + double(k + 1) * 0.1);
    // Strict growth matters because a repeated time at a seam would give a zero step.
    for (UINT4 i = 1; i < j.N; ++i)
        EXPECT_GT(j.t->data[i], j.t->data[i - 1]);
    // The last sample at or before the attachment.
    EXPECT_EQ(j.iAttach, 4u + 23u);
    // The returned attachment time is that of the chosen sample, about 12.3, not the requested
    // 12.35.
    EXPECT_EQ(j.tAtt, fine[23]);
}

TEST_F(Joins, TimeVectorEdgeCases)
{
    const std::vector<double> fine = fineTimes(20.0, 0.1, 10);
    // Start beyond the coarse part: its last sample is dropped.
    Joined j = joinTimes(20.0, 20.5, 0, fine);
    // With no coarse time reaching 20.0 the index stops at 7, so samples 0 to 6 are kept and 12.6
    // is left out.
    EXPECT_EQ(j.iHiS, UINT4(kCoarse.size() - 1));
    EXPECT_EQ(j.tHiS, 20.0);
    // No ringdown samples: the vector ends with the last fine time.
    EXPECT_EQ(j.t->data[j.N - 1], fine.back());
    // An attachment before every time but the first gives index 0.
    j = joinTimes(20.0, -5.0, 3, fine);
    // No sample lies at or before -5, so the search ends at its lower limit instead of running
    // below index 0.
    EXPECT_EQ(j.iAttach, 0u);
    // The ringdown-free spin-aligned joined vector.
    auto c = record<SEOBSAdynamics, CreateSEOBSAdynamics>(kCoarse, destroySA);
    auto f = record<SEOBSAdynamics, CreateSEOBSAdynamics>(fineTimes(10.0, 0.1, 30), destroySA);
    Vector t;
    ASSERT_EQ(SEOBSAAttachAdaSandHiSRTimeVector(out(t), c.get(), f.get(), 10.0), 0);
    // Four coarse samples before 10.0 and 30 fine ones, with nothing added for the ringdown.
    ASSERT_EQ(t->length, 34u);
    EXPECT_EQ(t->data[3], kCoarse[3]);
    EXPECT_EQ(t->data[4], 10.0);
}

TEST_F(Joins, DynamicsJoinCopiesEveryRowAndRefusesLengthsThatDoNotFit)
{
    Dynamics c(CreateSEOBdynamics(8)), f(CreateSEOBdynamics(20));
    // Each value encodes its row and sample, and the sign tells the part, so a misplaced copy
    // shows where it came from. Rows lie one after another, each as long as the record.
    for (int row = 0; row < SEOB_DYNAMICS_ROWS; ++row) {
        for (UINT4 i = 0; i < 8; ++i)
            c->array->data[row * 8 + i] = 1000.0 * row + i;
        for (UINT4 i = 0; i < 20; ++i)
            f->array->data[row * 20 + i] = -1000.0 * row - i;
    }
    Dynamics j;
    // The last two arguments are the number of coarse samples kept and the total length: 5 coarse
    // and 10 fine make 15.
    ASSERT_EQ(SEOBJoinDynamics(out(j), c.get(), f.get(), 5, 15), 0);
    ASSERT_EQ(j->length, 15u);
    for (int row = 0; row < SEOB_DYNAMICS_ROWS; ++row)
        for (UINT4 i = 0; i < 15; ++i)
            ASSERT_EQ(j->array->data[row * 15 + i], i < 5 ? 1000.0 * row + i : -1000.0 * row - (i - 5.0));
    // Reads through the named column, which must point at row 18 of the new array. Index 7 is fine
    // sample 7 - 5 = 2.
    EXPECT_EQ(j->r[7], -1000.0 * 18 - 2);
    // Bounds: more coarse samples than exist, more fine ones, an attachment
    // before the fine start (N < iJoin), a negative index.
    for (auto [iJoin, N] : {std::pair{9, 12}, {5, 26}, {6, 4}, {-1, 3}}) {
        // In the second case 26 - 5 = 21 fine samples are asked for and 20 exist. In the first, 9
        // coarse ones are asked for and 8 exist.
        SEOBdynamics *raw = nullptr;
        messagesOf([&] { EXPECT_EQ(SEOBJoinDynamics(&raw, c.get(), f.get(), iJoin, UINT4(N)), -1) << iJoin; });
        EXPECT_EQ(raw, nullptr);
    }
}

TEST_F(Joins, ModeJoinMovesTheSecondPartByWholeTurns)
{
    // The coarse phase at iStart - 1 is 0; the second part starts at `jump`.
    const int iStart = 3;
    // The two values of pi test the edge of the half-open range: a jump of -pi stays, while +pi is
    // moved to -pi.
    const double jumps[] = {-M_PI, M_PI, 7.0, -7.0, 0.5};
    // The whole turns expected for each jump. For 7.0 one turn is taken off, leaving about 0.717,
    // and 0.5 is already close enough.
    const double shifts[] = {0.0, -2 * M_PI, -2 * M_PI, 2 * M_PI, 0.0};
    for (int k = 0; k < 5; ++k) {
        // The coarse times run from -3 to 2, and the three that are kept end at -1, where the
        // phase t + 1 is 0.
        Vector tc = uniformTimes(-3.0, 1.0, 6), ts = uniformTimes(0.0, 0.5, 4);
        ModeList coarse, second, joined;
        const double jump = jumps[k];
        addMode(coarse, 2, 2, tc.get(), [](double t) { return 1.0 + t; }, [](double t) { return t + 1.0; });
        addMode(second, 2, 2, ts.get(), [](double t) { return 5.0 + t; }, [jump](double t) { return jump + t; });
        const int modes[1][2] = {{2, 2}};
        ASSERT_EQ(SEOBJoinSphHarmListhlm(out(joined), coarse.get(), second.get(), &modes[0][0], 1, iStart), 0);
        const CAmpPhaseSequence *s = sequence(joined, 2, 2);
        // Three coarse samples and all four of the second part.
        ASSERT_EQ(s->xdata->length, 7u);
        EXPECT_EQ(s->xdata->data[2], -1.0);
        EXPECT_EQ(s->xdata->data[3], 0.0);
        EXPECT_EQ(s->camp_real->data[2], 0.0);
        EXPECT_EQ(s->camp_real->data[3], 5.0);
        EXPECT_EQ(s->phase->data[2], 0.0);
        // One shift applies to the whole second part, so its sample-to-sample phase differences,
        // and with them the frequency, are unchanged.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s->phase->data[3 + i], jump + 0.5 * i + shifts[k]) << jump;
    }
}

TEST_F(Joins, ModeJoinWithoutCoarseSamplesAndItsRefusals)
{
    Vector tc = uniformTimes(0.0, 1.0, 5), ts = uniformTimes(0.0, 0.5, 4);
    ModeList coarse, second;
    for (auto [l, m] : {std::pair{2, 2}, {2, 1}}) {
        addMode(coarse, l, m, tc.get(), [](double) { return 1.0; }, [](double t) { return -t; });
        // Starting 40 radians away makes any alignment visible, since it would take several whole
        // turns off.
        addMode(second, l, m, ts.get(), [](double) { return 2.0; }, [](double t) { return 40.0 - t; });
    }
    const int modes[2][2] = {{2, 2}, {2, 1}};
    {
        // iStart = 0 (a coarse part shorter than the step back): no coarse
        // sample to align to, so no shift, and the list reads in reverse order.
        ModeList joined;
        ASSERT_EQ(SEOBJoinSphHarmListhlm(out(joined), coarse.get(), second.get(), &modes[0][0], 2, 0), 0);
        EXPECT_EQ(joined->l, 2);
        // The last mode of the table heads the list because each new mode is put in front.
        EXPECT_EQ(joined->m, 1);
        EXPECT_EQ(sequence(joined, 2, 2)->phase->data[0], 40.0);
    }
    // The first mode exists and the second does not, so the failure comes after one mode has
    // already been joined.
    const int missing[2][2] = {{2, 2}, {3, 3}};
    for (auto [table, n, iStart, message] :
         {std::tuple{&missing[0][0], 2, 2, "mode (l,m) = (3,3) not found in the coarse mode list."},
          {&modes[0][0], 2, 6, "cannot join 6 coarse samples"}}) {
        SphHarmListCAmpPhaseSequence *raw = nullptr;
        const std::string text = messagesOf(
            [&] { EXPECT_EQ(SEOBJoinSphHarmListhlm(&raw, coarse.get(), second.get(), table, n, iStart), -1); });
        EXPECT_NE(text.find(message), std::string::npos) << text;
        // The caller gets no partial list, even when an earlier mode of the table was joined
        // before the refusal.
        EXPECT_EQ(raw, nullptr);
    }
}

TEST_F(Joins, AmplitudePeakOfTheL2Modes)
{
    Vector t = uniformTimes(0.0, 1.0, 9);
    ModeList list;
    // |h22|^2 peaks at 4, |h22|^2 + |h21|^2 at 5.
    addMode(list, 2, 2, t.get(), [](double x) { return 3.0 - std::fabs(x - 4.0) * 0.2; }, [](double) { return 0.0; });
    // At 5 the sum of squares is 2.8 * 2.8 + 2 * 2 = 11.84, against 9 + 0.01 at 4, so adding (2,1)
    // moves the peak one sample later.
    addMode(list, 2, 1, t.get(), [](double x) { return x == 5.0 ? 2.0 : 0.1; }, [](double) { return 0.0; });
    double tPeak = 0;
    UINT4 iPeak = 0;
    const int both[2][2] = {{2, 2}, {2, 1}}, only22[1][2] = {{2, 2}}, only21[1][2] = {{2, 1}};
    ASSERT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, list.get(), &both[0][0], 2, t.get()), 0);
    EXPECT_EQ(iPeak, 5u);
    EXPECT_EQ(tPeak, 5.0);
    // The table decides which modes count: with (2,2) alone the (2,1) mode in the list is ignored.
    ASSERT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, list.get(), &only22[0][0], 1, t.get()), 0);
    EXPECT_EQ(iPeak, 4u);
    std::string text = messagesOf(
        [&] { EXPECT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, list.get(), &only21[0][0], 1, t.get()), -1); });
    EXPECT_NE(text.find("mode 22 not found."), std::string::npos);
    // Eight times against nine amplitudes: the peak index could then point past the end of the
    // time vector.
    Vector shortT = uniformTimes(0.0, 1.0, 8);
    text = messagesOf([&] {
        EXPECT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, list.get(), &both[0][0], 2, shortT.get()), -1);
    });
    EXPECT_NE(text.find("lengths of input amplitude and time REAL8Vector do not match."), std::string::npos);

    // Two equal maxima: the earlier one. All zero: sample 0.
    ModeList twin, flat;
    addMode(
        twin, 2, 2, t.get(), [](double x) { return (x == 2.0 || x == 6.0) ? 1.0 : 0.5; }, [](double) { return 0.0; });
    addMode(flat, 2, 2, t.get(), [](double) { return 0.0; }, [](double) { return 0.0; });
    // A later sample has to exceed the maximum so far to replace it, so the tie between 2 and 6
    // goes to 2.
    ASSERT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, twin.get(), &only22[0][0], 1, t.get()), 0);
    EXPECT_EQ(iPeak, 2u);
    ASSERT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, flat.get(), &only22[0][0], 1, t.get()), 0);
    // iPeak still held 2 from the call before, so a 0 here shows that the index is written even
    // when no amplitude rises above zero.
    EXPECT_EQ(iPeak, 0u);
    // (2,1) in the table but not in the list.
    text = messagesOf(
        [&] { EXPECT_EQ(SEOBAmplitudePeakFromAmp22Amp21(&tPeak, &iPeak, flat.get(), &both[0][0], 2, t.get()), -1); });
    EXPECT_NE(text.find("mode (l,m) = (2,1) not found"), std::string::npos);
}
