/* Levelled logger (standard error or rotating log files) and console prints. */
#ifndef EOBWAVE_MYLOG_H
#define EOBWAVE_MYLOG_H

#include "eobExport.h"

EOB_BEGIN_DECLS

/* Verbosity (0 silent, L emits levels 1..L) and destination (0 standard
 * error with coloured tags, otherwise the rotating log files). */
EOB_EXPORT extern uint64_t g_ulPrintDebugLogFlag;
EOB_EXPORT extern uint64_t g_ulPrintLogPlaceFlag;

EOB_EXPORT void LOG_SetPrintDebugLogFlag(uint64_t value);
EOB_EXPORT void LOG_SetPrintLogPlaceFlag(uint64_t value);
EOB_EXPORT int64_t LOG_Init(const char *baseName, uint64_t sizeLimit);
EOB_EXPORT void LOG_Destroy(void);
EOB_EXPORT int64_t LOG_PrintLog(uint8_t level, const char *message);
EOB_EXPORT int64_t LOG_PrintLogTime(char *buffer, uint64_t size);
EOB_EXPORT int64_t LOG_LogTypeToStr(uint8_t level, char *buffer, uint64_t size);
EOB_EXPORT int64_t LOG_OpenLogFile(void);

EOB_EXPORT int print_err(const char *format, ...) __attribute__((format(printf, 1, 2)));
EOB_EXPORT int print_out(const char *format, ...) __attribute__((format(printf, 1, 2)));
EOB_EXPORT int print_log(const char *format, ...) __attribute__((format(printf, 1, 2)));
EOB_EXPORT int print_debug(const char *format, ...) __attribute__((format(printf, 1, 2)));
EOB_EXPORT int print_warning(const char *format, ...) __attribute__((format(printf, 1, 2)));
EOB_EXPORT int print_error(const char *format, ...) __attribute__((format(printf, 1, 2)));

EOB_END_DECLS

#endif
