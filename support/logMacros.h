/* Library-internal message macros: a level-L message is formatted only when
 * the verbosity exceeds L - 1, then handed to LOG_PrintLog with the suffix
 * "  [file] [line:N] [function]\n". */
#ifndef EOBWAVE_LOGMACROS_H
#define EOBWAVE_LOGMACROS_H

#include "myLog.h"

#define LOG_CRITICAL 1
#define LOG_ERROR 2
#define LOG_WARNING 3
#define LOG_INFO 4
#define LOG_DEBUG 5

#if defined(__FILE_NAME__)
#define EOB_LOG_FILE_ __FILE_NAME__
#else
#define EOB_LOG_FILE_ __FILE__
#endif

#include <stdarg.h>
#include <stdio.h>

/* Formats the text and the suffix into buf (1024 bytes; at most 1022
 * characters are kept, as one snprintf with a limit of 1023 would). */
static inline void eobLogFormat_(char *buf, const char *file, int line, const char *func, const char *format, ...)
    __attribute__((format(printf, 5, 6)));
static inline void eobLogFormat_(char *buf, const char *file, int line, const char *func, const char *format, ...)
{
    const int limit = 1023;
    va_list ap;
    va_start(ap, format);
    int n = vsnprintf(buf, (size_t)limit, format, ap);
    va_end(ap);
    if (n < 0)
        n = 0;
    if (n < limit - 1)
        snprintf(buf + n, (size_t)(limit - n), "  [%s] [line:%d] [%s]\n", file, line, func);
}

/* EOB_LOG_FROM names the function `func` in the suffix: for a helper that
 * reports on behalf of the exported function that called it. */
#define EOB_LOG_FROM(level, func, ...)                                                             \
    do {                                                                                           \
        if (g_ulPrintDebugLogFlag > (uint64_t)((level) - 1)) {                                     \
            char eobLogBuf_[1024] = {0};                                                           \
            eobLogFormat_(eobLogBuf_, EOB_LOG_FILE_, __LINE__, (func), __VA_ARGS__);               \
            LOG_PrintLog((uint8_t)(level), eobLogBuf_);                                            \
        }                                                                                          \
    } while (0)

#define EOB_LOG(level, ...) EOB_LOG_FROM(level, __func__, __VA_ARGS__)

#define LOG_CRIT(...) EOB_LOG(LOG_CRITICAL, __VA_ARGS__)
#define LOG_ERR(...) EOB_LOG(LOG_ERROR, __VA_ARGS__)
#define LOG_WARN(...) EOB_LOG(LOG_WARNING, __VA_ARGS__)
#define LOG_INFOM(...) EOB_LOG(LOG_INFO, __VA_ARGS__)
#define LOG_DBG(...) EOB_LOG(LOG_DEBUG, __VA_ARGS__)

#endif
