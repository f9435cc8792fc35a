// The library's long-option parser against the C library's getopt_long_only:
// both parse copies of the same argument vectors, and every returned code,
// argument, index, flag write and message must agree, as must the final
// order of argv.
#include <gtest/gtest.h>

#include "extGetopt.h"

#include <getopt.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;

namespace {

struct Parser {
    int (*parse)(int, char *const *, const char *, const struct option *, int *);
    char **optarg;
    int *optind;
    int *optopt;
    int *opterr;
};
const Parser kSystem{getopt_long_only, &optarg, &optind, &optopt, &opterr};
const Parser kLibrary{EXT_getopt_long_only, &EXT_optarg, &EXT_optind, &EXT_optopt, &EXT_opterr};

int flagTarget = 0;

const struct option kLongOptions[] = {
    {"alpha", required_argument, nullptr, 'a'},
    {"beta", no_argument, nullptr, 'B'},
    {"verbose", optional_argument, nullptr, 'v'},
    {"verbatim", no_argument, nullptr, 'V'},
    {"flag", no_argument, &flagTarget, 7},
    {"flagged", required_argument, &flagTarget, 9},
    {"color", optional_argument, nullptr, 300},
    {"colour", optional_argument, nullptr, 300}, // acts exactly like "color"
    {"x-long", no_argument, nullptr, 'X'},
    {nullptr, 0, nullptr, 0},
};

// Short options: a plain, b with an argument, c with an optional one, x
// plain, and "-W name" for the long option name.
const char *const kShort = "ab:c::xW;";

struct Step {
    int code;
    std::optional<std::string> arg;
    int optind;
    int optopt;
    int longindex;
    int flag;
    bool operator==(const Step &) const = default;
};

struct Outcome {
    std::vector<Step> steps; // the last one returned -1
    std::vector<std::string> argv;
    std::string messages;
    bool operator==(const Outcome &) const = default;
};

struct Case {
    std::vector<std::string> args; // after the program name
    const char *optstring = kShort;
    int opterr = 1;
    const struct option *longopts = kLongOptions;
};

std::string show(const Outcome &o)
{
    std::string s;
    for (const Step &st : o.steps)
        s += "  code " + std::to_string(st.code) + " arg " + (st.arg ? "'" + *st.arg + "'" : "null") + " optind " +
             std::to_string(st.optind) + " optopt " + std::to_string(st.optopt) + " longindex " +
             std::to_string(st.longindex) + " flag " + std::to_string(st.flag) + "\n";
    s += "  argv:";
    for (const std::string &a : o.argv)
        s += " " + a;
    return s + "\n  messages: " + o.messages;
}

// Parses a fresh copy of the case's vector from the start (optind = 0).
Outcome parseAll(const Parser &p, const Case &c)
{
    std::vector<std::string> store{"prog"};
    store.insert(store.end(), c.args.begin(), c.args.end());
    std::vector<char *> argv;
    for (std::string &s : store)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int argc = int(store.size());

    ::unsetenv("POSIXLY_CORRECT");
    *p.optind = 0;
    *p.opterr = c.opterr;
    flagTarget = 0;
    Outcome out;
    CaptureStderr();
    for (int guard = 0; guard < 64; ++guard) {
        int longindex = -1;
        const int code = p.parse(argc, argv.data(), c.optstring, c.longopts, &longindex);
        // optopt is defined only after an error (the C library keeps its
        // own copy between parses).
        const bool error = code == '?' || code == ':';
        out.steps.push_back({code, *p.optarg ? std::optional<std::string>(*p.optarg) : std::nullopt, *p.optind,
                             error ? *p.optopt : 0, longindex, flagTarget});
        if (code == -1)
            break;
    }
    out.messages = GetCapturedStderr();
    for (int i = 0; i < argc; ++i)
        out.argv.emplace_back(argv[i]);
    *p.opterr = 1;
    return out;
}

} // namespace

// Runs first in this program: the state a host finds at load time.
TEST(LongOptionParser, StartsWithTheStandardInitialState)
{
    EXPECT_EQ(EXT_optarg, nullptr);
    EXPECT_EQ(EXT_optind, 1);
    EXPECT_EQ(EXT_optopt, '?');
    EXPECT_EQ(EXT_opterr, 1);
    // A first parse needs no reset.
    char a0[] = "prog", a1[] = "-alpha=2", a2[] = "rest";
    char *argv[] = {a0, a1, a2, nullptr};
    EXPECT_EQ(EXT_getopt_long_only(3, argv, "", kLongOptions, nullptr), 'a');
    EXPECT_STREQ(EXT_optarg, "2");
    EXPECT_EQ(EXT_getopt_long_only(3, argv, "", kLongOptions, nullptr), -1);
    EXPECT_EQ(EXT_optind, 2);
}

TEST(LongOptionParser, AgreesWithTheSystemParser)
{
    const std::vector<Case> cases = {
        // exact names, '=' and separate arguments, short options and clusters
        {{"--alpha=3", "-b", "x"}},
        {{"--alpha", "3", "-bfoo", "-ax", "-c", "-c5", "-xa"}},
        {{"--alpha=", "--alpha==x", "--beta"}},
        // abbreviations, single-dash long options, a short option kept short
        {{"--al", "7", "--be", "-alp=5", "-be", "-bet", "-x", "-x-l"}},
        // "-be" abbreviates --beta; "-bq" is no long option and falls back to -b q
        {{"-bq", "-aq"}},
        // optional arguments: only after '=' for long, only attached for short
        {{"--verbose", "3", "--verbose=2", "-verbose=", "-c", "4"}},
        // ambiguity, including two names that act alike
        {{"--verb", "--verbo", "--verbatim", "--col", "-col=1", "--colo", "--colour"}},
        // flag pointers and their ambiguity
        {{"--flag", "--flagged=q", "--fla", "-flagged", "z"}},
        // options that take no argument given one
        {{"--beta=1", "-beta=", "--flag=2"}},
        // unknown options, long and short
        {{"--nope", "-nope=3", "-z", "-az", "-:", "-;", "--=x", "-=", "--x"}},
        // missing arguments at the end, with and without ':' leading optstring
        {{"--alpha"}},
        {{"-alpha"}},
        {{"--flagged"}},
        {{"-b"}},
        {{"-xb"}},
        {{"--alpha"}, ":ab:c::x"},
        {{"-b"}, ":ab:c::x"},
        {{"--nope", "-z", "--beta=1"}, ":ab:c::x"},
        // messages silenced, codes unchanged
        {{"--alpha", "--verb", "-z", "-b"}, kShort, 0},
        // permutation: non-options move behind the options; "--" ends them
        {{"file1", "--beta", "file2", "-a", "-", "file3", "-x"}},
        {{"file1", "--beta", "--", "-a", "file2"}},
        {{"file1", "-b", "arg", "file2", "--alpha", "v", "--", "--beta"}},
        {{"--"}},
        {{"a", "b", "--"}},
        {{}},
        {{"only", "non", "options"}},
        // '+': the first non-option ends the options
        {{"--beta", "file", "-a"}, "+ab:"},
        {{"--beta", "--", "-a"}, "+ab:"},
        // '-': non-options come back in place as code 1
        {{"file", "--beta", "-", "-a", "--", "x", "-b"}, "-ab:"},
        // "-W name" reads a long option; the rest of "-Wname" too. Here two names
        // that act alike are no ambiguity ("-Wcol")
        {{"-W", "alpha=1", "-Wbeta", "-W", "al", "2", "-W", "nosuch", "-W", "ver", "-Wcol"}},
        {{"-W"}},
        // no long options at all: a plain short parse
        {{"-a", "-bfoo", "file", "-x", "-cz", "-W"}, kShort, 1, nullptr},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Outcome expected = parseAll(kSystem, cases[i]);
        const Outcome got = parseAll(kLibrary, cases[i]);
        EXPECT_EQ(got, expected) << "case " << i << "\nsystem:\n" << show(expected) << "\nlibrary:\n" << show(got);
    }
}

TEST(LongOptionParser, PrintsTheStandardMessages)
{
    const Case c{{"--nope=1", "--verb", "--alpha=", "--beta=1", "-z", "-az", "-b"}};
    const Outcome o = parseAll(kLibrary, c);
    EXPECT_EQ(o.messages, "prog: unrecognized option '--nope=1'\n"
                          "prog: option '--verb' is ambiguous; possibilities: '--verbose' '--verbatim'\n"
                          "prog: option '--beta' doesn't allow an argument\n"
                          "prog: unrecognized option '-z'\n"
                          "prog: invalid option -- 'z'\n"
                          "prog: option requires an argument -- 'b'\n");
    const Outcome missing = parseAll(kLibrary, Case{{"-alp"}});
    EXPECT_EQ(missing.messages, "prog: option '-alpha' requires an argument\n");
    ASSERT_EQ(missing.steps.size(), 2u);
    EXPECT_EQ(missing.steps[0].code, '?');
    EXPECT_EQ(missing.steps[0].optopt, 'a');
}

TEST(LongOptionParser, ZeroIndexRestartsInTheMiddleOfACluster)
{
    // Stop after the first letter of "-axc"; a restart on another vector
    // must not go on with the old cluster.
    for (const Parser *p : {&kSystem, &kLibrary}) {
        char a0[] = "prog", a1[] = "-axc", b0[] = "prog", b1[] = "file", b2[] = "-b", b3[] = "v";
        char *first[] = {a0, a1, nullptr};
        char *second[] = {b0, b1, b2, b3, nullptr};
        *p->optind = 0;
        EXPECT_EQ(p->parse(2, first, "axc", nullptr, nullptr), 'a');
        *p->optind = 0;
        EXPECT_EQ(p->parse(4, second, "ab:", nullptr, nullptr), 'b');
        EXPECT_STREQ(*p->optarg, "v");
        EXPECT_EQ(p->parse(4, second, "ab:", nullptr, nullptr), -1);
        EXPECT_EQ(*p->optind, 3);
        EXPECT_STREQ(second[3], "file");
    }
}

TEST(LongOptionParser, ReadsNoEnvironment)
{
    // Under POSIXLY_CORRECT the C library stops at the first non-option; the
    // library's parser keeps the default order.
    ::setenv("POSIXLY_CORRECT", "1", 1);
    char a0[] = "prog", a1[] = "file", a2[] = "--beta";
    char *argv[] = {a0, a1, a2, nullptr};
    EXT_optind = 0;
    const int code = EXT_getopt_long_only(3, argv, "", kLongOptions, nullptr);
    const int end = EXT_getopt_long_only(3, argv, "", kLongOptions, nullptr);
    ::unsetenv("POSIXLY_CORRECT");
    EXPECT_EQ(code, 'B');
    EXPECT_EQ(end, -1);
    EXPECT_EQ(EXT_optind, 2);
    EXPECT_STREQ(argv[2], "file");
}

TEST(LongOptionParser, RefusesAnIndexOutsideTheVector)
{
    char a0[] = "prog", a1[] = "-a";
    char *argv[] = {a0, a1, nullptr};
    EXT_optind = 5;
    EXPECT_EQ(EXT_getopt_long_only(2, argv, "a", nullptr, nullptr), -1);
    EXPECT_EQ(EXT_optind, 5);
    EXT_optind = 0;
    EXPECT_EQ(EXT_getopt_long_only(2, argv, nullptr, nullptr, nullptr), -1);
    EXPECT_EQ(EXT_getopt_long_only(0, argv, "a", nullptr, nullptr), -1);
    EXPECT_EQ(EXT_getopt_long_only(2, argv, "a", nullptr, nullptr), 'a');
}
