// Fuzz target of the library's entries: the fuzzer's bytes are read as the
// parameters and settings of one call of genwave, evolve, evolve_adaptive,
// evolve_SA or evolve_conserv (entryContract.h), and the call must keep the
// entry's contract. A broken contract, a sanitizer report, a crash, a hang or
// a leak is a finding.
//
// Built by fuzz/CMakeLists.txt with clang (libFuzzer, ASan, UBSan); `make
// fuzz SECONDS=N` builds and runs it. EOB_FUZZ_PRINT=1 prints each input's
// outcome and duration.
#include "entryContract.h"

#include <sanitizer/common_interface_defs.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace {

int g_reportFd = 2;
bool g_print = false;

void report(const std::string &text)
{
    const ssize_t n = write(g_reportFd, text.data(), text.size());
    (void)n;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // The calls' messages are captured by moving standard error aside; the
    // sanitizers' reports and the findings go to the real one.
    g_reportFd = dup(2);
    __sanitizer_set_report_fd(reinterpret_cast<void *>(intptr_t(g_reportFd)));
    const char *print = std::getenv("EOB_FUZZ_PRINT");
    g_print = print && *print && *print != '0';
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const entry::Call call = entry::decode(data, size);
    const auto start = std::chrono::steady_clock::now();
    const entry::Result r = entry::run(call);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (g_print) {
        static const char *names[] = {"succeeded", "failed with a message", "BROKEN"};
        char line[96];
        std::snprintf(line, sizeof line, "%s after %.3f s: ", names[int(r.outcome)], seconds);
        report(line + entry::describe(call) + "\n");
    }
    if (r.outcome == entry::Outcome::Broken) {
        report("\nentry contract broken: " + r.problem + "\n  call: " + entry::describe(call) + "\n  messages:\n" +
               r.log + "\n");
        std::abort();
    }
    return 0;
}
