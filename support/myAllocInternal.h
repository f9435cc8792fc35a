/* Library-internal marks of the tracked allocator: a call that must release
 * whatever it forgot, without touching the blocks its host still holds from
 * earlier calls, takes a mark at entry and sweeps from it at exit.
 *
 * Not part of the public interface (not in eobwave.h); exported only so that
 * the library's tests reach them. */
#ifndef EOBWAVE_MYALLOCINTERNAL_H
#define EOBWAVE_MYALLOCINTERNAL_H

#include "eobExport.h"

EOB_BEGIN_DECLS

/* The sequence number the next tracked request will get. Numbers increase by
 * one per request over the life of the process and are never reused. */
EOB_EXPORT uint64_t myAllocMark(void);

/* Reports (as CheckMemoryLeak does, oldest first) and frees the live blocks
 * whose sequence number is at least mark; older blocks stay tracked and
 * valid. Its cost grows with the number of blocks it frees only. */
EOB_EXPORT void CheckMemoryLeakSince(uint64_t mark);

/* The number of live blocks whose sequence number is at least mark, without
 * reporting or freeing them. Its cost grows with that number only. */
EOB_EXPORT uint64_t myAllocLiveSince(uint64_t mark);

EOB_END_DECLS

#endif
