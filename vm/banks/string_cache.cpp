// String cache: an array of 16-byte entries, each lending a 128-byte buffer.
// An entry keeps its buffer in its second word so that it can be released;
// the array remembers its length just in front of entry 0, so that freeing
// can check the index and destroying can release every entry.
#include <cstdlib>
#include <cstring>

#include "quorb_vm.h"

namespace {

static_assert(sizeof(QuorbStringCacheEntry) == 16, "string cache entries are 16 bytes");

constexpr size_t kBufferBytes = 128;

struct CacheHeader {
    int32_t entries;
    int32_t reserved[3];
};
static_assert(sizeof(CacheHeader) == sizeof(QuorbStringCacheEntry), "entries stay aligned");

CacheHeader *header_of(QuorbStringCacheEntry *cache) { return reinterpret_cast<CacheHeader *>(cache) - 1; }

void clear(QuorbStringCacheEntry &e) {
    if (e.in_use != 1) return;
    std::free(e.buffer);
    e = QuorbStringCacheEntry{};
}

}  // namespace

QUORB_API(QuorbStringCacheEntry *) Create_VM_StringCache(int32_t count) {
    if (count < 0 || count >= INT32_MAX / 16 - 2) return nullptr;
    const size_t entries = static_cast<size_t>(count) + 1;
    void *block = std::calloc(entries + 1, sizeof(QuorbStringCacheEntry));
    if (!block) return nullptr;
    auto *header = static_cast<CacheHeader *>(block);
    header->entries = static_cast<int32_t>(entries);
    return reinterpret_cast<QuorbStringCacheEntry *>(header + 1);
}

QUORB_API(QuorbStringCacheEntry *) StringCache_AllocString(QuorbStringCacheEntry *entry, int32_t) {
    if (!entry) return nullptr;
    // An entry in use keeps the buffer it has.
    if (entry->in_use == 1 && entry->buffer) return entry;
    auto *buffer = static_cast<char *>(std::calloc(kBufferBytes, 1));
    if (!buffer) return nullptr;
    entry->in_use = 1;
    entry->buffer = buffer;
    return entry;
}

QUORB_API(void) StringCache_FreeString(QuorbStringCacheEntry *cache, int32_t k) {
    if (!cache || k < 0 || k >= header_of(cache)->entries) return;
    clear(cache[k]);
}

QUORB_API(void) Destory_VM_StringCache(QuorbStringCacheEntry *cache) {
    if (!cache) return;
    CacheHeader *header = header_of(cache);
    for (int32_t k = 0; k < header->entries; ++k) clear(cache[k]);
    std::free(header);
}
