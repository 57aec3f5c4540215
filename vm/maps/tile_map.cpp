// Tile maps: a map record, its table of level handles, level records and
// their cell banks, all banks of the one table.
#include <cstdint>

#include "banks/bank_table.h"
#include "quorb_vm.h"

namespace quorb::maps {

namespace bk = quorb::banks;

namespace {

constexpr int32_t kMapBytes = static_cast<int32_t>(sizeof(QuorbMapRecord));
constexpr int32_t kLevelBytes = static_cast<int32_t>(sizeof(QuorbMapLevel));

// A map record; null for anything else (no bank, a bank of another type, or
// one too small for the record).
QuorbMapRecord *find_map(int32_t m) {
    const bk::Bank *b = bk::find(m);
    if (!b || b->type != bk::kMap || b->size < kMapBytes) return nullptr;
    return reinterpret_cast<QuorbMapRecord *>(b->memory);
}

// The level table's entry for level n, when n is a level of the map and the
// table is a plain bank holding that entry.
int32_t *table_entry(const QuorbMapRecord &map, int32_t n) {
    if (n < 0 || n > map.highest_level) return nullptr;
    const bk::Bank *t = bk::find(map.level_table);
    if (!t || t->type != bk::kPlain || t->size / 4 <= n) return nullptr;
    return reinterpret_cast<int32_t *>(t->memory) + n;
}

QuorbMapLevel *level_record(int32_t handle) {
    const bk::Bank *b = bk::find(handle);
    if (!b || b->type != bk::kMapLevel || b->size < kLevelBytes) return nullptr;
    return reinterpret_cast<QuorbMapLevel *>(b->memory);
}

QuorbMapLevel *find_level(int32_t m, int32_t n) {
    const QuorbMapRecord *map = find_map(m);
    const int32_t *entry = map ? table_entry(*map, n) : nullptr;
    return entry ? level_record(*entry) : nullptr;
}

// Releases the level the entry names (its cell bank first) and clears the
// entry. An entry naming no level record is left as it is.
void release_level(int32_t *entry) {
    const QuorbMapLevel *level = level_record(*entry);
    if (!level) return;
    const int32_t cells = level->cells;
    const int32_t record = *entry;
    *entry = 0;
    if (const bk::Bank *c = bk::find(cells); c && c->type == bk::kPlain) bk::release(cells);
    bk::release(record);
}

// Bytes of a (width + 1) x (height + 1) cell bank, or -1 when the size is
// negative or the bank would not fit a 32-bit size.
int64_t cell_bytes(int32_t width, int32_t height) {
    if (width < 0 || height < 0) return -1;
    const int64_t bytes = (int64_t(width) + 1) * (int64_t(height) + 1) * 4;
    return bytes > INT32_MAX ? -1 : bytes;
}

}  // namespace

}  // namespace quorb::maps

namespace mp = quorb::maps;

QUORB_API(int32_t) Quorb_MapCreate(int32_t, int32_t highest_level) {
    // The table holds highest_level + 1 entries in a bank of at most 2^31 - 1 bytes.
    if (highest_level < 0 || highest_level >= INT32_MAX / 4) return 0;
    const int32_t m = mp::bk::allocate_or_zero(mp::kMapBytes, mp::bk::kMap, 0);
    if (!m) return 0;
    const int32_t table = mp::bk::allocate_or_zero((highest_level + 1) * 4, mp::bk::kPlain, 0);
    if (!table) {
        mp::bk::release(m);
        return 0;
    }
    QuorbMapRecord *map = mp::find_map(m);
    map->highest_level = highest_level;
    map->level_table = table;
    return m;
}

// Releases every level, the level table and the map record. 1 when m was a
// map, 0 (and nothing released) otherwise.
QUORB_API(int32_t) Quorb_MapDelete(int32_t m) {
    QuorbMapRecord *map = mp::find_map(m);
    if (!map) return 0;
    const int32_t table = map->level_table;
    for (int32_t n = 0; n <= map->highest_level; ++n) {
        int32_t *entry = mp::table_entry(*map, n);
        if (!entry) break;
        mp::release_level(entry);
    }
    if (const mp::bk::Bank *t = mp::bk::find(table); t && t->type == mp::bk::kPlain) mp::bk::release(table);
    mp::bk::release(m);
    return 1;
}

QUORB_API(int32_t) Quorb_MapCreateLevel(int32_t m, int32_t n, int32_t width, int32_t height, int32_t remove_only) {
    const QuorbMapRecord *map = mp::find_map(m);
    int32_t *entry = map ? mp::table_entry(*map, n) : nullptr;
    if (!entry) return 0;
    mp::release_level(entry);
    if (remove_only) return 0;
    const int64_t bytes = mp::cell_bytes(width, height);
    if (bytes < 0) return 0;
    // Allocation may grow the bank table, but bank memory never moves, so
    // the entry stays valid; the records are looked up again after each.
    const int32_t record = mp::bk::allocate_or_zero(mp::kLevelBytes, mp::bk::kMapLevel, 0);
    if (!record) return 0;
    const int32_t cells = mp::bk::allocate_or_zero(static_cast<int32_t>(bytes), mp::bk::kPlain, 0);
    if (!cells) {
        mp::bk::release(record);
        return 0;
    }
    QuorbMapLevel *level = mp::level_record(record);
    level->marker = 1;
    level->width = width;
    level->height = height;
    level->cells = cells;
    *entry = record;
    return 0;
}

QUORB_API(int32_t) Quorb_MapDeleteLevel(int32_t m, int32_t n) {
    const QuorbMapRecord *map = mp::find_map(m);
    if (int32_t *entry = map ? mp::table_entry(*map, n) : nullptr) mp::release_level(entry);
    return 0;
}

QUORB_API(QuorbMapLevel *) Quorb_MapGetLevelPtr(int32_t m, int32_t n) { return mp::find_level(m, n); }

QUORB_API(int32_t) Quorb_MapGetLevels(int32_t m) {
    const QuorbMapRecord *map = mp::find_map(m);
    return map ? map->highest_level : 0;
}

QUORB_API(int32_t) Quorb_MapGetLevelWidth(int32_t m, int32_t n) {
    const QuorbMapLevel *level = mp::find_level(m, n);
    return level ? level->width : 0;
}

QUORB_API(int32_t) Quorb_MapGetLevelHeight(int32_t m, int32_t n) {
    const QuorbMapLevel *level = mp::find_level(m, n);
    return level ? level->height : 0;
}
