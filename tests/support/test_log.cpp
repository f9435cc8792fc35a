// Logger: line format, tags, verbosity gate, rotating files; console prints.
#include <gtest/gtest.h>

#include "logMacros.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;
using testing::internal::CaptureStderr;
using testing::internal::GetCapturedStderr;
using testing::internal::CaptureStdout;
using testing::internal::GetCapturedStdout;

namespace {

// Has no anchors or enclosing brackets, so the tests can embed it in larger patterns. It checks
// only the shape of the stamp, not whether the time is right.
const std::string kStamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2} \d{3}ms)";

// A file that can't be opened yields an empty string rather than an error.
std::string slurp(const fs::path &p)
{
    std::ifstream in(p);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// Every message of levels 1..5 at the given verbosity; returns what reached stderr.
std::string emitAllLevels(uint64_t verbosity)
{
    LOG_SetPrintDebugLogFlag(verbosity);
    CaptureStderr();
    LOG_CRIT("c");
    LOG_ERR("e");
    LOG_WARN("w");
    LOG_INFOM("i");
    LOG_DBG("d");
    // Closing the gate again keeps this verbosity from leaking into later tests.
    LOG_SetPrintDebugLogFlag(0);
    return GetCapturedStderr();
}

// Counts newlines rather than messages, so text without a final newline adds nothing.
int countLines(const std::string &s) { return int(std::count(s.begin(), s.end(), '\n')); }

// Owns a fresh directory and deletes it with its contents. Tests declare it outside the scope of
// the logging object, so the log is closed before the directory goes.
struct TempDir {
    fs::path path;
    TempDir()
    {
        // mkdtemp replaces the X's in place, which is why this is a writable array and not a
        // string literal.
        char tmpl[] = "/tmp/eoblogXXXXXX";
        path = mkdtemp(tmpl);
    }
    ~TempDir() { fs::remove_all(path); }
};

// File logging in a fresh directory; destroyed on scope exit.
struct FileLogging {
    explicit FileLogging(const fs::path &base, uint64_t limit)
    {
        // The destination must be set before LOG_Init, which builds nothing when another
        // destination is selected.
        LOG_SetPrintLogPlaceFlag(1);
        EXPECT_EQ(LOG_Init(base.c_str(), limit), 0);
    }
    ~FileLogging() { LOG_Destroy(); }
};

std::vector<fs::path> logFiles(const fs::path &dir)
{
    std::vector<fs::path> out;
    for (auto &e : fs::directory_iterator(dir))
        out.push_back(e.path());
    // Directory iteration has no defined order. Sorting by path puts two-digit numbers in numeric
    // order, so run_09 comes before run_10.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace

TEST(Logger, VerbosityGatesEachLevel)
{
    // A verbosity of n lets levels 1 to n through, and values above 5, such as 77, act like 5.
    EXPECT_EQ(emitAllLevels(0), "");
    EXPECT_EQ(countLines(emitAllLevels(1)), 1);
    EXPECT_EQ(countLines(emitAllLevels(4)), 4);
    const std::string all = emitAllLevels(5);
    EXPECT_EQ(countLines(all), 5);
    EXPECT_NE(all.find("d  [test_log.cpp]"), std::string::npos);
    EXPECT_EQ(countLines(emitAllLevels(77)), 5);
}

TEST(Logger, StandardErrorLineHasStampColouredTagMessageAndSuffix)
{
    LOG_SetPrintDebugLogFlag(3);
    CaptureStderr();
    // The logging call must stay on the very next line, because the expected line number is
    // computed from here. Anything inserted between the two breaks the match.
    const int line = __LINE__ + 1;
    LOG_WARN("value %d", 42);
    const std::string out = GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    const std::regex expected("\\[" + kStamp + "\\] \\[\x1b\\[1;33mWARNING\x1b\\[0m\\] value 42  \\[test_log.cpp\\] \\[line:" +
                              std::to_string(line) + "\\] \\[TestBody\\]\n");
    EXPECT_TRUE(std::regex_match(out, expected)) << out;
}

TEST(Logger, TagsPlainAndColouredIncludingUnknownLevels)
{
    struct Case {
        uint8_t level;
        const char *plain, *coloured;
    };
    // Levels 0, 6 and 255 lie just outside the known range and at the top of uint8_t. Unknown
    // levels get no colour codes, so both columns are equal.
    const Case cases[] = {{1, "CRITICAL", "\x1b[47;31mCRITICAL\x1b[0m"}, {2, "ERROR", "\x1b[1;31mERROR\x1b[0m"},
                          {3, "WARNING", "\x1b[1;33mWARNING\x1b[0m"},   {4, "INFO", "\x1b[1;37mINFO\x1b[0m"},
                          {5, "DEBUG", "\x1b[1;32mDEBUG\x1b[0m"},       {0, "UNKNOWN", "UNKNOWN"},
                          {6, "UNKNOWN", "UNKNOWN"},                    {255, "UNKNOWN", "UNKNOWN"}};
    char buf[128];
    for (const Case &c : cases) {
        // Destination 0 gives coloured tags and 2 gives plain ones. Switching inside the loop
        // checks that the choice follows the current flag on each call.
        LOG_SetPrintLogPlaceFlag(0);
        ASSERT_EQ(LOG_LogTypeToStr(c.level, buf, 127), 0);
        EXPECT_STREQ(buf, c.coloured);
        LOG_SetPrintLogPlaceFlag(2);
        ASSERT_EQ(LOG_LogTypeToStr(c.level, buf, 127), 0);
        EXPECT_STREQ(buf, c.plain);
    }
    LOG_SetPrintLogPlaceFlag(0);
    EXPECT_EQ(LOG_LogTypeToStr(1, nullptr, 127), -1);
    EXPECT_EQ(LOG_PrintLogTime(nullptr, 127), -1);
    EXPECT_EQ(LOG_PrintLog(1, nullptr), -1);
    ASSERT_EQ(LOG_PrintLogTime(buf, 127), 0);
    EXPECT_TRUE(std::regex_match(std::string(buf), std::regex(kStamp))) << buf;
}

TEST(Logger, OverlongMessageIsCutAt1022Characters)
{
    LOG_SetPrintDebugLogFlag(5);
    CaptureStderr();
    LOG_DBG("%s", std::string(2000, 'x').c_str());
    const std::string out = GetCapturedStderr();
    LOG_SetPrintDebugLogFlag(0);
    // The limit applies to everything that reached stderr, not just to the run of x's.
    EXPECT_EQ(out.size(), 1022u);
    EXPECT_EQ(out.back(), 'x'); // cut, so the newline of the suffix is lost
}

TEST(Logger, RotatesThroughNumberedFilesWithTinyLimit)
{
    TempDir dir;
    {
        // With a limit of one byte any written line fills its file, so each of the three messages
        // goes to a file of its own.
        FileLogging logging(dir.path / "run", 1);
        for (int i = 0; i < 3; ++i)
            LOG_PrintLog(4, ("line " + std::to_string(i) + "\n").c_str());
    }
    const auto files = logFiles(dir.path);
    ASSERT_EQ(files.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        const std::string content = slurp(files[i]);
        EXPECT_TRUE(std::regex_match(content, std::regex("\\[" + kStamp + "\\] \\[INFO\\] line " +
                                                             std::to_string(i) + "\n")))
            << content;
    }
    // Consecutive numbers "<base>_NN".
    const std::string first = files[0].filename().string();
    ASSERT_TRUE(std::regex_match(first, std::regex("run_\\d\\d")));
    // The starting number is read from the first name instead of being assumed. For example,
    // run_09 gives 9, and the next names must be run_10 and run_11, with a leading zero only below
    // 10.
    const int n0 = std::stoi(first.substr(4));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(files[i].filename().string(), "run_" + std::string(n0 + i < 10 ? "0" : "") + std::to_string(n0 + i));
}

TEST(Logger, AppendsToSmallFileAndRewritesFullOne)
{
    TempDir dir;
    // Find which number the next message opens: log once with a huge limit.
    {
        FileLogging logging(dir.path / "probe", 1u << 30);
        LOG_PrintLog(4, "probe\n");
    }
    const std::string name = logFiles(dir.path)[0].filename().string();
    // The last three characters, such as "_04" from "probe_04". The files prepared below use this
    // suffix so that the logger finds them already there when it opens that number.
    const std::string suffix = name.substr(name.size() - 3); // "_NN"

    const fs::path small = dir.path / ("small" + suffix);
    // The temporary stream is destroyed at the end of the statement, so the text is on disk before
    // logging starts.
    std::ofstream(small) << "old\n";
    {
        FileLogging logging(dir.path / "small", 1000);
        LOG_PrintLog(4, "new\n");
    }
    EXPECT_EQ(slurp(small).substr(0, 4), "old\n");

    const fs::path full = dir.path / ("full" + suffix);
    // Ten bytes against a limit of 10: a file exactly at the limit already counts as full and is
    // rewritten instead of appended to.
    std::ofstream(full) << std::string(10, 'z');
    {
        FileLogging logging(dir.path / "full", 10);
        LOG_PrintLog(4, "new\n");
    }
    EXPECT_EQ(slurp(full).find('z'), std::string::npos);
}

TEST(Logger, NinetyNineRotationsWrapToTheFirstNumber)
{
    TempDir dir;
    {
        FileLogging logging(dir.path / "wrap", 1);
        for (int i = 0; i < 100; ++i)
            LOG_PrintLog(4, (std::to_string(i) + "\n").c_str());
    }
    const auto files = logFiles(dir.path);
    ASSERT_EQ(files.size(), 99u);
    // Exactly one file was written twice; the 100th message rewrote it.
    int rewritten = 0;
    // The comparison is evaluated first and adds 0 or 1. Searching for "] 99" ties the number to
    // the start of the message, right after the level tag.
    for (auto &f : files)
        rewritten += slurp(f).find("] 99\n") != std::string::npos;
    EXPECT_EQ(rewritten, 1);
}

TEST(Logger, InitRefusesBadArgumentsAndKeepsFirstNames)
{
    LOG_SetPrintLogPlaceFlag(1);
    EXPECT_EQ(LOG_Init(nullptr, 10), -1);
    EXPECT_EQ(LOG_Init("x", 0), -1);
    CaptureStderr();
    EXPECT_EQ(LOG_Init(std::string(125, 'n').c_str(), 10), -1);
    EXPECT_NE(GetCapturedStderr().find("too long"), std::string::npos);

    TempDir dir;
    EXPECT_EQ(LOG_Init((dir.path / "first").c_str(), 1), 0);
    // A second init while names are set succeeds but changes nothing, so the message below still
    // goes to a file starting with "first_".
    EXPECT_EQ(LOG_Init((dir.path / "second").c_str(), 1), 0);
    LOG_PrintLog(4, "x\n");
    LOG_Destroy();
    const auto files = logFiles(dir.path);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].filename().string().substr(0, 6), "first_");
}

TEST(Logger, InitWithOtherDestinationBuildsNothing)
{
    LOG_SetPrintLogPlaceFlag(0);
    // Succeeds even though the directory doesn't exist, because the path isn't used while the
    // destination is standard error.
    EXPECT_EQ(LOG_Init("/nonexistent/never", 10), 0);
    LOG_SetPrintLogPlaceFlag(2);
    EXPECT_EQ(LOG_OpenLogFile(), -1); // no names: the line is lost, the call still succeeds
    EXPECT_EQ(LOG_PrintLog(4, "lost\n"), 0);
    LOG_SetPrintLogPlaceFlag(0);
}

TEST(Logger, StaysUsableAfterDestroy)
{
    TempDir dir;
    {
        FileLogging logging(dir.path / "a", 1u << 20);
        LOG_PrintLog(4, "to file\n");
    }
    // Back on standard error.
    CaptureStderr();
    // LOG_Destroy also brings output back to standard error, since nothing here resets the
    // destination that FileLogging chose.
    EXPECT_EQ(LOG_PrintLog(4, "to stderr\n"), 0);
    EXPECT_NE(GetCapturedStderr().find("to stderr"), std::string::npos);
    LOG_Destroy(); // a second destroy is harmless
    // A fresh init logs to new files.
    {
        FileLogging logging(dir.path / "b", 1u << 20);
        LOG_PrintLog(4, "again\n");
    }
    int bFiles = 0;
    // The file from the first session is still in the directory, so only names starting with 'b'
    // are counted.
    for (auto &f : logFiles(dir.path))
        if (f.filename().string()[0] == 'b') {
            ++bFiles;
            EXPECT_NE(slurp(f).find("again"), std::string::npos);
        }
    EXPECT_EQ(bFiles, 1);
}

TEST(ConsolePrint, PrefixesWithoutBlankOrNewline)
{
    struct Case {
        int (*fn)(const char *, ...);
        const char *prefix;
    };
    const Case cases[] = {{print_err, ""},
                          {print_log, "\x1b[1;34;47mLOG\x1b[0m:"},
                          {print_debug, "\x1b[1;32;47mDEBUG\x1b[0m:"},
                          {print_warning, "\x1b[1;35mWARNING\x1b[0m:"},
                          {print_error, "\x1b[4;31mERROR\x1b[0m:"}};
    for (const Case &c : cases) {
        CaptureStderr();
        const int n = c.fn("%d-%s", 7, "x");
        const std::string out = GetCapturedStderr();
        EXPECT_EQ(out, std::string(c.prefix) + "7-x");
        // The return value counts the prefix with its colour codes as well as the text. For
        // print_debug that is 20 characters of prefix plus 3 for "7-x", so 23.
        EXPECT_EQ(n, int(out.size()));
    }
    CaptureStdout();
    EXPECT_EQ(print_out("%s", "plain"), 5);
    EXPECT_EQ(GetCapturedStdout(), "plain");
}
