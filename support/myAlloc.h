/* Tracked allocator: every heap block of the model is recorded with its size
 * and the source file and line of the request, so that CheckMemoryLeak can
 * report and free whatever a run forgot. */
#ifndef EOBWAVE_MYALLOC_H
#define EOBWAVE_MYALLOC_H

#include "eobExport.h"

EOB_BEGIN_DECLS

/* One record per live block, oldest first. */
typedef struct tagAllocNode {
    void *ptr;
    uint64_t size;
    const char *file;
    int32_t line;
    struct tagAllocNode *next;
} AllocNode;

EOB_EXPORT void *myMallocLong(uint64_t size, const char *file, int32_t line);
EOB_EXPORT void *myCallocLong(uint64_t count, uint64_t size, const char *file, int32_t line);
EOB_EXPORT void myFree(void *ptr);
EOB_EXPORT void CheckMemoryLeak(void);

EOB_END_DECLS

/* Call-site helpers: the report names the requesting file and line. */
#if defined(__FILE_NAME__)
#define EOB_SOURCE_FILE __FILE_NAME__
#else
#define EOB_SOURCE_FILE __FILE__
#endif
#define MYMALLOC(n) myMallocLong((uint64_t)(n), EOB_SOURCE_FILE, __LINE__)
#define MYCALLOC(c, n) myCallocLong((uint64_t)(c), (uint64_t)(n), EOB_SOURCE_FILE, __LINE__)
#define MYFREE(p) myFree(p)

#endif
