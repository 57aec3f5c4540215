// Sprite draw mode records: the constructor, the setters and the builder that
// turns a sprite draw mode word into flags and a texel effect list.
#include <cstdlib>

#include "polygons/textured.h"

namespace olvane {
namespace {

constexpr bool is_gouraud_effect(int32_t type) { return type >= 5 && type <= 7; }

void append_effect(OlvaneSpriteDrawMode &rec, int32_t type, uint32_t *src, uint32_t *dst, int32_t p1, int32_t p2,
                   int32_t p3, int32_t p4) {
    // A full list drops the effect without a signal, and gouraud then stays as it was.
    if (rec.effect_count < 0 || rec.effect_count >= OLVANE_TEXEL_EFFECTS) return;
    rec.effects[rec.effect_count++] = {type, src, dst, {p1, p2, p3, p4}};
    // The pipeline fills the gouraud line only for records that say they need it.
    if (is_gouraud_effect(type)) rec.gouraud = 1;
}

// An effect built from a mode word: on the texel line, or from the gouraud line
// into the texel line.
void add_built(OlvaneSpriteDrawMode &rec, int32_t type, uint32_t colour, int32_t p2 = 0, int32_t p3 = 0) {
    // The line addresses are stored in the record now, not looked up when the effect runs.
    uint32_t *texels = textured_state.texel_line;
    uint32_t *src = is_gouraud_effect(type) ? textured_state.gouraud_line : texels;
    append_effect(rec, type, src, texels, int32_t(colour), p2, p3, 0);
}

// Zeroing the entries matters as much as the count: run_texel_effects ignores effect_count and
// stops at the first type 0.
void clear_effects(OlvaneSpriteDrawMode &rec) {
    rec.effect_count = 0;
    for (OlvaneTexelEffect &e : rec.effects) e = {};
}

// Effects run in the order they are added here, each on the result of the one before, so
// reordering these tests changes the picture. The gouraud effects come last and work on texels
// already recoloured.
void rebuild_sprite_draw_mode(OlvaneSpriteDrawMode &rec, int32_t mode, uint32_t tint, uint32_t colour,
                              int32_t value) {
    const uint32_t m = uint32_t(mode);
    rec.masked = int32_t(m & 1);
    rec.filtered = mode < 0 ? 1 : 0;
    rec.gouraud = 0;
    clear_effects(rec);
    // A white tint (the top four bits of red aside) changes nothing.
    if ((tint & 0xFFFFF) != 0xFFFFF) add_built(rec, 1, tint);
    // Bits 0 and 31 are the masked and filtered flags read above; a mode of 0x80000001 sets both
    // and adds no effect beyond the tint.
    if ((m & ~0x80000001u) == 0) return;
    // This multiplies by value, not by colour, and comes on top of any tint.
    if (m & 0x40) add_built(rec, 1, uint32_t(value));
    if (m & 0x400) add_built(rec, 10, colour);
    if (m & 0x800) {
        // The value is the texel's weight out of 256: 64 keeps 64/256 of the texel and takes
        // 192/256 of the colour. Outside 1 … 254 the colour replaces the texel.
        if (value >= 1 && value <= 254) add_built(rec, 4, colour, value);
        else add_built(rec, 10, colour);
    }
    if (m & 0x1000) add_built(rec, 2, colour);
    if (m & 0x2000) add_built(rec, 3, colour);
    if (m & 0x10000) add_built(rec, 11, colour);
    if (m & 0x20000) add_built(rec, 12, colour);
    // The value goes into the third parameter, which is where Swap reads its replacement colour.
    if (m & 0x4000) add_built(rec, 15, colour, 0, value);
    if (m & 0x80) add_built(rec, 7, colour, 0, value);
    if (m & 0x100) add_built(rec, 5, colour, 0, value);
    if (m & 0x200) add_built(rec, 6, colour, 0, value);
}

}  // namespace

}  // namespace olvane

using olvane::textured_state;

// The zeroed record has an empty effect list, and output mode 1 is the plain copy. The caller owns
// it and releases it with TPD_Free.
QUORB_API(OlvaneSpriteDrawMode *) TPD_Alloc(void) {
    auto *rec = static_cast<OlvaneSpriteDrawMode *>(std::calloc(1, sizeof(OlvaneSpriteDrawMode)));
    if (!rec) return nullptr;
    rec->mask_compression = 1;
    rec->output_mode = 1;
    return rec;
}

QUORB_API(int32_t) TPD_Free(OlvaneSpriteDrawMode *rec) {
    std::free(rec);
    return 0;
}

// The result is 0 whether or not the effect was stored. A null src or dst is replaced by the
// shared lines when the effect runs; other buffers are kept by address and must outlive the
// record's use.
QUORB_API(int32_t) TPD_AddTexelEffect(OlvaneSpriteDrawMode *rec, int32_t type, void *src, void *dst, int32_t p1,
                                      int32_t p2, int32_t p3, int32_t p4) {
    if (rec)
        olvane::append_effect(*rec, type, static_cast<uint32_t *>(src), static_cast<uint32_t *>(dst), p1, p2, p3,
                              p4);
    return 0;
}

QUORB_API(int32_t) TPD_SetOutputEffect(OlvaneSpriteDrawMode *rec, int32_t effect, int32_t param, int32_t level) {
    if (!rec) return 0;
    int32_t mode = 0, stored_param = 0, stored_level = 0, result = 1;
    switch (effect) {
        case 1:
        case 3:
        case 4:
        case 5: mode = effect, stored_param = param; break;
        case 2:
            // Level 0 shows nothing; 254 and up (unsigned) is a plain copy.
            if (level == 0) break;
            stored_param = param;
            // Level 128 gives mode 2 with blend level 128, while 255 or -1 gives mode 1.
            if (uint32_t(level) >= 254) mode = 1;
            else mode = 2, stored_level = level;
            break;
        default: result = 0; break;
    }
    // An unknown effect still overwrites all three fields with 0, and output mode 0 has no output
    // routine.
    rec->output_mode = mode;
    rec->output_param = stored_param;
    rec->blend_level = stored_level;
    return result;
}

QUORB_API(OlvaneSpriteDrawMode *) TPD_SetMaskCompression(OlvaneSpriteDrawMode *rec, int32_t flag) {
    if (rec) rec->mask_compression = flag & 1;
    return rec;
}

QUORB_API(int32_t) TPD_GetMaskCompression(OlvaneSpriteDrawMode *rec) { return rec ? rec->mask_compression : 0; }

QUORB_API(int32_t) TPD_GetGouruaudState(OlvaneSpriteDrawMode *rec) { return rec ? rec->gouraud : 0; }

// Only the flags and effects are rebuilt; the output mode, its parameters and the mask compression
// survive.
QUORB_API(int32_t) TPD_UpdateSpriteDrawMode(OlvaneSpriteDrawMode *rec, int32_t mode, uint32_t tint,
                                            uint32_t effect_colour, int32_t effect_value) {
    if (!rec) return 0;
    olvane::rebuild_sprite_draw_mode(*rec, mode, tint, effect_colour, effect_value);
    return 1;
}

QUORB_API(OlvaneSpriteDrawMode *) TPD_BuildSpriteDrawMode(int32_t mode, uint32_t tint, uint32_t effect_colour,
                                                          int32_t effect_value) {
    OlvaneSpriteDrawMode *rec = TPD_Alloc();
    // After a failed allocation this does nothing, and null is returned.
    TPD_UpdateSpriteDrawMode(rec, mode, tint, effect_colour, effect_value);
    return rec;
}
