// Tracked allocator.
//
// Blocks are kept in one process-wide list in allocation order (the sweep
// reports oldest first). Beside the list a hash index maps each block to its
// record and every record knows its predecessor, so that request and release
// are O(1) on average however many blocks are alive.
//
// Every record also carries a sequence number, increasing with each request,
// so the list is sorted by it: the blocks made since a mark are the tail of
// the list, and a sweep from the mark costs only the blocks it frees.
#include "myAlloc.h"
#include "myAllocInternal.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace {

// The public record comes first so that a TrackedNode* is an AllocNode*.
struct TrackedNode {
    AllocNode node;
    TrackedNode *prev;
    uint64_t seq;
};

struct AllocList {
    TrackedNode *head = nullptr;
    TrackedNode *tail = nullptr;
    std::unordered_map<void *, TrackedNode *> index;
    uint64_t nextSeq = 0; // the sequence number of the next request
};

std::mutex mut;

// Constructed on first use and never destroyed: blocks may be released from
// static destructors of a host after this library's own statics are gone.
AllocList &allocList()
{
    static AllocList *list = new AllocList;
    return *list;
}

TrackedNode *nextOf(const TrackedNode *n) { return reinterpret_cast<TrackedNode *>(n->node.next); }

void AddNodeToList(TrackedNode *rec)
{
    AllocList &l = allocList();
    rec->prev = l.tail;
    rec->node.next = nullptr;
    if (l.tail)
        l.tail->node.next = &rec->node;
    else
        l.head = rec;
    l.tail = rec;
}

void *PushAlloc(void *ptr, uint64_t size, const char *file, int32_t line)
{
    auto *rec = static_cast<TrackedNode *>(std::malloc(sizeof(TrackedNode)));
    if (!rec)
        return nullptr;
    rec->node.ptr = ptr;
    rec->node.size = size;
    rec->node.file = file;
    rec->node.line = line;
    std::lock_guard<std::mutex> lock(mut);
    try {
        allocList().index[ptr] = rec;
    } catch (const std::bad_alloc &) {
        std::free(rec);
        return nullptr;
    }
    rec->seq = allocList().nextSeq++;
    AddNodeToList(rec);
    return ptr;
}

int RemoveNodeFromList(void *ptr)
{
    std::lock_guard<std::mutex> lock(mut);
    AllocList &l = allocList();
    auto it = l.index.find(ptr);
    if (it == l.index.end()) {
        std::fprintf(stderr, "%p is not in the node list\n", ptr);
        return 0;
    }
    TrackedNode *rec = it->second;
    l.index.erase(it);
    TrackedNode *next = nextOf(rec);
    if (rec->prev)
        rec->prev->node.next = rec->node.next;
    else
        l.head = next;
    if (next)
        next->prev = rec->prev;
    else
        l.tail = rec->prev;
    std::free(rec);
    return 1;
}

void *track(void *block, uint64_t size, const char *file, int32_t line)
{
    if (block && PushAlloc(block, size, file, line))
        return block;
    std::fprintf(stderr, "[%s] [%d]Failed to alloc memory\n", file, line);
    std::free(block);
    return nullptr;
}

// Reports and frees every block from `first` to the end of the list (all of
// them when first is the head); the records before it stay as they are.
// The caller holds the lock.
void sweepFrom(AllocList &l, TrackedNode *first)
{
    const bool whole = first == l.head;
    TrackedNode *const keep = first ? first->prev : l.tail;
    for (TrackedNode *rec = first; rec;) {
        TrackedNode *next = nextOf(rec);
        if (rec->node.ptr) {
            std::fprintf(stderr, "%s_ %p: %zu bytes (%s:%d)\n", "CheckMemoryLeak", rec->node.ptr,
                         static_cast<size_t>(rec->node.size), rec->node.file, rec->node.line);
            if (!whole)
                l.index.erase(rec->node.ptr);
            std::free(rec->node.ptr);
        }
        std::free(rec);
        rec = next;
    }
    if (whole)
        l.index.clear();
    l.tail = keep;
    if (keep)
        keep->node.next = nullptr;
    else
        l.head = nullptr;
}

} // namespace

EOB_EXPORT void *myMallocLong(uint64_t size, const char *file, int32_t line)
{
    void *block = (size <= SIZE_MAX) ? std::malloc(static_cast<size_t>(size)) : nullptr;
    return track(block, size, file, line);
}

EOB_EXPORT void *myCallocLong(uint64_t count, uint64_t size, const char *file, int32_t line)
{
    // The byte count must not wrap: a wrapped product would hand out a block
    // smaller than the caller asked for.
    const bool fits = size == 0 || count <= SIZE_MAX / size;
    const uint64_t bytes = fits ? count * size : 0;
    // The C library's zeroed block (fresh pages need no clearing); a zero
    // count still hands out a block of its own, as malloc(0) does.
    void *block = fits ? (bytes ? std::calloc(static_cast<size_t>(count), static_cast<size_t>(size))
                                : std::malloc(0))
                       : nullptr;
    return track(block, bytes, file, line);
}

EOB_EXPORT void myFree(void *ptr)
{
    if (!ptr)
        return;
    RemoveNodeFromList(ptr);
    std::free(ptr);
}

EOB_EXPORT void CheckMemoryLeak(void)
{
    std::lock_guard<std::mutex> lock(mut);
    AllocList &l = allocList();
    sweepFrom(l, l.head);
}

EOB_EXPORT uint64_t myAllocMark(void)
{
    std::lock_guard<std::mutex> lock(mut);
    return allocList().nextSeq;
}

EOB_EXPORT void CheckMemoryLeakSince(uint64_t mark)
{
    std::lock_guard<std::mutex> lock(mut);
    AllocList &l = allocList();
    // Walk back over the blocks made since the mark: only they are visited.
    TrackedNode *first = nullptr;
    for (TrackedNode *rec = l.tail; rec && rec->seq >= mark; rec = rec->prev)
        first = rec;
    if (first)
        sweepFrom(l, first);
}

EOB_EXPORT uint64_t myAllocLiveSince(uint64_t mark)
{
    std::lock_guard<std::mutex> lock(mut);
    uint64_t live = 0;
    for (const TrackedNode *rec = allocList().tail; rec && rec->seq >= mark; rec = rec->prev)
        ++live;
    return live;
}
