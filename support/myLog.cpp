// Levelled logger and console print helpers.
#include "logMacros.h"

#include <pthread.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

// Stamps messages with local time and a level tag, then writes them to standard error or to a ring
// of 99 files; printf-style helpers beside it print straight to the console. LOG_PrintLog builds
// the line and picks the destination from g_ulPrintLogPlaceFlag. For files, that flag has to be 1
// before LOG_Init, which prepares the names and the size limit; the first message then opens the
// file. LOG_PrintLog, LOG_Init and LOG_Destroy change the handle, names and limit under one mutex.
EOB_EXPORT uint64_t g_ulPrintDebugLogFlag = 0;
EOB_EXPORT uint64_t g_ulPrintLogPlaceFlag = 0;

namespace {

constexpr int kLogFileCount = 99;
constexpr int kLogNameLen = 128;

char g_ucLogFileName[kLogFileCount][kLogNameLen];
uint8_t g_ucLogFileNo = 0;
// Size in bytes at which LOG_PrintLog moves on to the next file.
uint64_t g_ulLogFileSize = 0;
FILE *pFile = nullptr;
uint64_t g_ulLogInitFlag = 0;
// Statically initialised and never destroyed, so that no message can ever lock
// a destroyed mutex, whatever order the host calls LOG_Init and LOG_Destroy in.
pthread_mutex_t g_stSaveLogMutexLock = PTHREAD_MUTEX_INITIALIZER;

struct LevelTag {
    const char *plain;
    const char *coloured;
};

constexpr LevelTag kTags[] = {
    {"UNKNOWN", "UNKNOWN"},
    {"CRITICAL", "\033[47;31mCRITICAL\033[0m"},
    {"ERROR", "\033[1;31mERROR\033[0m"},
    {"WARNING", "\033[1;33mWARNING\033[0m"},
    {"INFO", "\033[1;37mINFO\033[0m"},
    {"DEBUG", "\033[1;32mDEBUG\033[0m"},
};

int64_t get_file_size(const char *path)
{
    struct stat st;
    if (stat(path, &st) != 0)
        return -1;
    return static_cast<int64_t>(st.st_size);
}

int myPrintVstderr(const char *format, va_list ap) { return std::vfprintf(stderr, format, ap); }
int myPrintVstdout(const char *format, va_list ap) { return std::vfprintf(stdout, format, ap); }

// Prefix and caller's format joined into one format, printed in one write.
int prefixedPrint(const char *prefix, const char *format, va_list ap)
{
    // The 25 extra bytes hold the prefix and the terminator: the longest prefix passed in, the
    // DEBUG one, has 20 characters. The prefix becomes part of the format, so it must not contain
    // a percent sign.
    const size_t len = std::strlen(format) + 25;
    char *joined = static_cast<char *>(std::calloc(len, 1));
    if (!joined)
        return -1;
    std::snprintf(joined, len, "%s%s", prefix, format);
    const int n = myPrintVstderr(joined, ap);
    std::free(joined);
    return n;
}

} // namespace

EOB_EXPORT void LOG_SetPrintDebugLogFlag(uint64_t value) { g_ulPrintDebugLogFlag = value; }
EOB_EXPORT void LOG_SetPrintLogPlaceFlag(uint64_t value) { g_ulPrintLogPlaceFlag = value; }

EOB_EXPORT int64_t LOG_PrintLogTime(char *buffer, uint64_t size)
{
    if (!buffer)
        return -1;
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    struct tm lt;
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &lt);
    std::snprintf(buffer, size, "%04d-%02d-%02d %02d:%02d:%02d %03dms", lt.tm_year + 1900, lt.tm_mon + 1,
                  lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return 0;
}

EOB_EXPORT int64_t LOG_LogTypeToStr(uint8_t level, char *buffer, uint64_t size)
{
    if (!buffer)
        return -1;
    const LevelTag &tag = (level >= 1 && level <= 5) ? kTags[level] : kTags[0];
    const char *text = g_ulPrintLogPlaceFlag ? tag.plain : tag.coloured;
    if (size > 0) {
        // strncpy adds no terminator when the text fills the buffer, so the next line ends it at
        // the smaller of size - 1 and the text length: plain ERROR with size 4 becomes ERR.
        std::strncpy(buffer, text, size);
        buffer[size - 1 < std::strlen(text) ? size - 1 : std::strlen(text)] = '\0';
    }
    return 0;
}

// Takes no lock itself because LOG_PrintLog calls it with the mutex held, and locking this default
// mutex twice in one thread could hang.
EOB_EXPORT int64_t LOG_OpenLogFile(void)
{
    if (pFile)
        return 0;
    const char *name = g_ucLogFileName[g_ucLogFileNo];
    int64_t size = 0;
    if (access(name, F_OK) == 0) {
        size = get_file_size(name);
        if (size < 0)
            return -1;
    }
    // Continue a file only if it has content and is below the limit, otherwise start it afresh.
    // With a limit of 1000, a file of 400 bytes is appended to and one of 1000 is overwritten, so
    // the ring can reuse old files.
    const bool append = size > 0 && static_cast<uint64_t>(size) < g_ulLogFileSize;
    pFile = name[0] ? std::fopen(name, append ? "a" : "w") : nullptr;
    return pFile ? 0 : -1;
}

EOB_EXPORT int64_t LOG_PrintLog(uint8_t level, const char *message)
{
    char stamp[128] = {0};
    char tag[128] = {0};
    char line[1024] = {0};
    if (!message)
        return -1;
    if (LOG_LogTypeToStr(level, tag, 127) != 0 || LOG_PrintLogTime(stamp, 127) != 0)
        return -1;
    // No newline is added, so the message brings its own; the whole line is cut at 1022
    // characters.
    std::snprintf(line, 1023, "[%s] [%s] %s", stamp, tag, message);
    if (g_ulPrintLogPlaceFlag == 0) {
        std::fputs(line, stderr);
        return 0;
    }
    pthread_mutex_lock(&g_stSaveLogMutexLock);
    LOG_OpenLogFile();
    if (pFile) {
        std::fputs(line, pFile);
        const long pos = std::ftell(pFile);
        // Checked after the write, so the last line may carry a file past the limit. A failed
        // ftell gives -1, which would turn into a huge size in the unsigned cast, hence the sign
        // test first.
        if (pos >= 0 && static_cast<uint64_t>(pos) >= g_ulLogFileSize) {
            std::fclose(pFile);
            pFile = nullptr;
            // After file 98 the number wraps to 0.
            g_ucLogFileNo = static_cast<uint8_t>((g_ucLogFileNo + 1) % kLogFileCount);
        }
    }
    pthread_mutex_unlock(&g_stSaveLogMutexLock);
    return 0;
}

EOB_EXPORT int64_t LOG_Init(const char *baseName, uint64_t sizeLimit)
{
    if (!baseName || sizeLimit == 0)
        return -1;
    // Once initialised, a further call changes nothing, even with another base name, until
    // LOG_Destroy clears the flag.
    if (g_ulPrintLogPlaceFlag != 1 || g_ulLogInitFlag)
        return 0;
    // "<base>_NN" must fit a name slot whole: a cut name would make every file
    // of the rotation the same file.
    if (std::strlen(baseName) + 3 > kLogNameLen - 1) {
        print_err("Error %s: log base name of %zu characters is too long (at most %d)\n", "LOG_Init",
                  std::strlen(baseName), kLogNameLen - 4);
        return -1;
    }
    pthread_mutex_lock(&g_stSaveLogMutexLock);
    g_ulLogInitFlag = 1;
    for (int i = 0; i < kLogFileCount; ++i)
        std::snprintf(g_ucLogFileName[i], kLogNameLen - 1, "%s_%02d", baseName, i);
    g_ulLogFileSize = sizeLimit;
    pthread_mutex_unlock(&g_stSaveLogMutexLock);
    return 0;
}

EOB_EXPORT void LOG_Destroy(void)
{
    // Close the current file and return the logger to its load-time state for
    // the destination: later messages go to standard error and a new
    // LOG_SetPrintLogPlaceFlag(1) + LOG_Init starts file logging again.
    pthread_mutex_lock(&g_stSaveLogMutexLock);
    if (pFile) {
        std::fclose(pFile);
        pFile = nullptr;
    }
    g_ulLogInitFlag = 0;
    // An emptied name makes LOG_OpenLogFile fail rather than reopen a file of the finished
    // session.
    std::memset(g_ucLogFileName, 0, sizeof g_ucLogFileName);
    g_ulPrintLogPlaceFlag = 0;
    pthread_mutex_unlock(&g_stSaveLogMutexLock);
}

// Forms the whole tail of a variadic function whose last named parameter is called format: it
// declares ap and n and returns, so nothing can follow it.
#define EOB_VPRINT(call)                                                                           \
    va_list ap;                                                                                    \
    va_start(ap, format);                                                                          \
    const int n = call;                                                                            \
    va_end(ap);                                                                                    \
    return n

EOB_EXPORT int print_err(const char *format, ...) { EOB_VPRINT(myPrintVstderr(format, ap)); }
EOB_EXPORT int print_out(const char *format, ...) { EOB_VPRINT(myPrintVstdout(format, ap)); }
EOB_EXPORT int print_log(const char *format, ...)
{
    EOB_VPRINT(prefixedPrint("\033[1;34;47mLOG\033[0m:", format, ap));
}
EOB_EXPORT int print_debug(const char *format, ...)
{
    EOB_VPRINT(prefixedPrint("\033[1;32;47mDEBUG\033[0m:", format, ap));
}
EOB_EXPORT int print_warning(const char *format, ...)
{
    EOB_VPRINT(prefixedPrint("\033[1;35mWARNING\033[0m:", format, ap));
}
EOB_EXPORT int print_error(const char *format, ...) { EOB_VPRINT(prefixedPrint("\033[4;31mERROR\033[0m:", format, ap)); }
