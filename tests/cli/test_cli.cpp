// The command-line host: its help, its refusal of bad values (one line naming
// the option, exit status 2) and a run writing a waveform table.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Runs the command-line program as a child process through the shell and checks what a user would
// see: exit status, standard output, standard error and the written table. The tests pass an
// argument string to runHost, which sends both streams to temporary files, reads them back into a
// Result and deletes them. Status 0 means success, 2 a refused command line and 1 a run that
// failed after its options were accepted; -1 marks a child that did not exit normally.
struct Result {
    int status = -1;
    std::string out, err;
};

// A file that cannot be opened yields an empty string rather than an error.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Runs the host with the arguments (shell words) and collects its exit status
// and both output streams.
Result runHost(const std::string &args)
{
    const fs::path dir = fs::temp_directory_path();
    // The process id keeps test processes running at the same time from sharing files; within one
    // process the names are reused, which works because each run finishes and removes them first.
    const std::string tag = std::to_string(::getpid());
    const fs::path out = dir / ("eobwave_cli_out_" + tag), err = dir / ("eobwave_cli_err_" + tag);
    // args goes in unquoted so that the shell splits it into words; a value containing spaces must
    // bring its own quotes.
    const std::string cmd =
        std::string("'") + EOBWAVE_CLI + "' " + args + " >'" + out.string() + "' 2>'" + err.string() + "'";
    const int raw = std::system(cmd.c_str());
    Result r;
    // std::system returns a wait status, not the exit code, so it has to be decoded before
    // comparing with 0, 1 or 2.
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    r.out = slurp(out);
    r.err = slurp(err);
    fs::remove(out);
    fs::remove(err);
    return r;
}

int lineCount(const std::string &s)
{
    int n = 0;
    // Counts newline characters, so a last line without one is not counted.
    for (char c : s)
        n += c == '\n';
    return n;
}

} // namespace

TEST(CommandLineHost, HelpListsEveryOptionWithItsUnitAndDefault)
{
    const Result r = runHost("--help");
    EXPECT_EQ(r.status, 0);
    for (const char *option :
         {"--m1",      "--m2",          "--chi1x",   "--chi1y",    "--chi1z",       "--chi2x", "--chi2y",
          "--chi2z",   "--e0",          "--f-min",   "--distance", "--inclination", "--phi",   "--phic",
          "--delta-t", "--sample-rate", "--only-l2", "--out",      "--verbose",     "--help"})
        EXPECT_NE(r.out.find(option), std::string::npos) << option;
    for (const char *unit :
         {"[solar masses]", "[Hz]", "[Mpc]", "[rad]", "[s]", "default 36", "default 29", "default 100", "default 20"})
        EXPECT_NE(r.out.find(unit), std::string::npos) << unit;
}

TEST(CommandLineHost, BadValuesGetOneLineNamingTheOptionAndStatusTwo)
{
    struct Case {
        const char *args, *named;
    };
    // Two cases fail only in combination: 0.8 and 0.8 are each below 1 but give a spin of length
    // about 1.13, and a time step given together with a sample rate is reported under the latter.
    const Case cases[] = {
        {"--m1 abc", "--m1"},
        {"--m2 -3", "--m2"},
        {"--chi1z 1.5", "--chi1z"},
        {"--e0 1", "--e0"},
        {"--f-min 0", "--f-min"},
        {"--distance nan", "--distance"},
        {"--delta-t 1e-3x", "--delta-t"},
        {"--sample-rate -1", "--sample-rate"},
        {"--verbose 2.5", "--verbose"},
        {"--phic inf", "--phic"},
        {"--chi2x 0.8 --chi2z 0.8", "--chi2x"},
        {"--m1", "--m1"},
        {"--no-such-option", "--no-such-option"},
        {"--delta-t 1e-4 --sample-rate 4096", "--sample-rate"},
    };
    for (const Case &c : cases) {
        const Result r = runHost(c.args);
        EXPECT_EQ(r.status, 2) << c.args;
        EXPECT_EQ(lineCount(r.err), 1) << c.args << ": " << r.err;
        EXPECT_NE(r.err.find(c.named), std::string::npos) << c.args << ": " << r.err;
        EXPECT_TRUE(r.out.empty()) << c.args;
    }
}

// A short binary written to a file: the header line names the columns, the
// times advance by the sampling interval from a negative epoch through 0.
TEST(CommandLineHost, RunWritesTheTableWithItsHeader)
{
    const fs::path file = fs::temp_directory_path() / ("eobwave_cli_table_" + std::to_string(::getpid()) + ".txt");
    // The single dash in -out also checks that long options are accepted in that form.
    const Result r = runHost("--m1 150 --m2 50 --chi1x 0 --chi2y 0 --f-min 10 --e0 0 --sample-rate 2048 -out '" +
                             file.string() + "'");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.err.find("samples"), std::string::npos) << r.err;
    std::ifstream in(file);
    std::string header;
    ASSERT_TRUE(std::getline(in, header));
    EXPECT_EQ(header, "# t[s] h_plus h_cross");
    std::vector<double> t;
    double a, b, c;
    // Extraction stops at the end of the file or at the first token that is not a number, so the
    // size check below also catches a table that breaks off early.
    while (in >> a >> b >> c) {
        ASSERT_TRUE(std::isfinite(b) && std::isfinite(c));
        t.push_back(a);
    }
    ASSERT_GT(t.size(), 100u);
    EXPECT_LT(t.front(), 0.0);
    EXPECT_GT(t.back(), 0.0);
    // The expected step is 1/2048 s, about 4.883e-4, and the tolerance leaves room for the
    // rounding of printed times.
    EXPECT_NEAR(t[1] - t[0], 1.0 / 2048, 1e-9);
    fs::remove(file);
}

// A valid command line whose run fails: exit status 1.
TEST(CommandLineHost, FailedRunExitsWithOne)
{
    // A step of 0.01 s is accepted as an option value, otherwise the status would be 2; the
    // failure comes from the run itself.
    const Result r = runHost("--m1 150 --m2 50 --f-min 10 --delta-t 0.01");
    EXPECT_EQ(r.status, 1) << r.err;
    EXPECT_TRUE(r.out.empty());
}
