// Sprite draw mode records: defaults, setters, and the effect lists the
// builder makes of sprite draw mode words.
#include <gtest/gtest.h>

#include <vector>

#include "quorb_olvane.h"

namespace {

// Owns one record for the length of a test: the destructor frees it even when a failed ASSERT
// returns early. Keep a single Rec per record, because each Rec frees its pointer.
struct Rec {
    OlvaneSpriteDrawMode *p;
    explicit Rec(OlvaneSpriteDrawMode *r) : p(r) {}
    ~Rec() { TPD_Free(p); }
    OlvaneSpriteDrawMode *operator->() const { return p; }
};

TEST(SpriteDrawMode, AllocGivesTheDefaults) {
    Rec r(TPD_Alloc());
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r->masked, 0);
    EXPECT_EQ(r->filtered, 0);
    EXPECT_EQ(r->mask_compression, 1);
    EXPECT_EQ(r->effect_count, 0);
    // Walks the whole array, not just the first effect_count entries, so unused slots must hold
    // type 0 as well.
    for (const OlvaneTexelEffect &e : r->effects) EXPECT_EQ(e.type, 0);
    EXPECT_EQ(r->output_mode, 1);
    EXPECT_EQ(r->output_param, 0);
    EXPECT_EQ(r->blend_level, 0);
    EXPECT_EQ(r->gouraud, 0);
    // An entry is seven 32-bit words: type, two pointers and four parameters. With the eight
    // scalar fields checked above, that makes 4 + 224 + 4 = 232 words, or 928 bytes. The sum holds
    // with 4-byte pointers.
    EXPECT_EQ(sizeof(OlvaneSpriteDrawMode), 4u * (4 + 32 * 7 + 4));
}

TEST(SpriteDrawMode, NullRecordsAreAcceptedEverywhere) {
    EXPECT_EQ(TPD_Free(nullptr), 0);
    // The 0 says nothing about a refusal here, since adding to a real record returns 0 too. For
    // the update call below it does: a successful update returns 1.
    EXPECT_EQ(TPD_AddTexelEffect(nullptr, 1, nullptr, nullptr, 0, 0, 0, 0), 0);
    EXPECT_EQ(TPD_SetOutputEffect(nullptr, 1, 0, 0), 0);
    EXPECT_EQ(TPD_SetMaskCompression(nullptr, 1), nullptr);
    EXPECT_EQ(TPD_GetMaskCompression(nullptr), 0);
    EXPECT_EQ(TPD_GetGouruaudState(nullptr), 0);
    EXPECT_EQ(TPD_UpdateSpriteDrawMode(nullptr, 0x800, 0, 0, 0), 0);
}

TEST(SpriteDrawMode, TheEffectListHoldsThirtyTwo) {
    Rec r(TPD_Alloc());
    uint32_t buf[4];
    // The last eight of the 40 additions are dropped, yet they return 0 like the others. Passing k
    // as the first parameter shows which call filled a slot: entry 31 must still hold 31, not a
    // later value such as 39. The buffer is never read, its addresses are just compared.
    for (int k = 0; k < 40; ++k) EXPECT_EQ(TPD_AddTexelEffect(r.p, 2, buf, buf + 1, k, 2, 3, 4), 0);
    EXPECT_EQ(r->effect_count, 32);
    EXPECT_EQ(r->effects[31].param[0], 31);
    EXPECT_EQ(r->effects[0].src, buf);
    EXPECT_EQ(r->effects[0].dst, buf + 1);
    EXPECT_EQ(r->effects[5].param[3], 4);
    EXPECT_EQ(r->gouraud, 0);
}

// A gouraud effect added by hand makes the pipeline fill the gouraud line.
TEST(SpriteDrawMode, AddingAGouraudEffectSetsTheGouraudFlag) {
    Rec r(TPD_Alloc());
    TPD_AddTexelEffect(r.p, 6, nullptr, nullptr, 0, 0, 0, 0);
    EXPECT_EQ(TPD_GetGouruaudState(r.p), 1);
}

TEST(SpriteDrawMode, MaskCompressionTakesBitZero) {
    Rec r(TPD_Alloc());
    // A new record starts at 1, so the 0 read back proves that the setter wrote it. The value 2
    // has bit 0 clear and gives 0, while 3 has it set and gives 1.
    EXPECT_EQ(TPD_SetMaskCompression(r.p, 2), r.p);
    EXPECT_EQ(TPD_GetMaskCompression(r.p), 0);
    TPD_SetMaskCompression(r.p, 3);
    EXPECT_EQ(TPD_GetMaskCompression(r.p), 1);
}

// The first three fields are the arguments of the call, the other four its expected return value
// and the record fields after it.
struct OutputCase {
    int32_t effect, param, level;
    int32_t result, mode, stored_param, stored_level;
};
class OutputEffect : public ::testing::TestWithParam<OutputCase> {};

TEST_P(OutputEffect, StoresModeParameterAndLevel) {
    const OutputCase &c = GetParam();
    Rec r(TPD_Alloc());
    // 99 appears in no expected column, so a field that the call leaves untouched fails the test.
    // This covers the refused effects too, which must still reset both fields to 0.
    r->blend_level = 99, r->output_param = 99;
    EXPECT_EQ(TPD_SetOutputEffect(r.p, c.effect, c.param, c.level), c.result);
    EXPECT_EQ(r->output_mode, c.mode);
    EXPECT_EQ(r->output_param, c.stored_param);
    EXPECT_EQ(r->blend_level, c.stored_level);
}

// Effect 2 depends on its level: 1 and 253 are stored as given, 0 turns the output mode to 0 and
// clears the parameter, and 254 or -1 fall back to mode 1 with level 0. The other accepted effects
// drop the level, so 50 becomes 0. Effects 0, 6 and 7 return 0 and leave mode 0 behind.
INSTANTIATE_TEST_SUITE_P(Table, OutputEffect,
                         ::testing::Values(OutputCase{1, 7, 50, 1, 1, 7, 0}, OutputCase{3, 7, 50, 1, 3, 7, 0},
                                           OutputCase{4, 7, 50, 1, 4, 7, 0}, OutputCase{5, 7, 50, 1, 5, 7, 0},
                                           OutputCase{2, 7, 0, 1, 0, 0, 0}, OutputCase{2, 7, 1, 1, 2, 7, 1},
                                           OutputCase{2, 7, 253, 1, 2, 7, 253}, OutputCase{2, 7, 254, 1, 1, 7, 0},
                                           OutputCase{2, 7, -1, 1, 1, 7, 0}, OutputCase{0, 7, 5, 0, 0, 0, 0},
                                           OutputCase{6, 7, 5, 0, 0, 0, 0}, OutputCase{7, 7, 5, 0, 0, 0, 0}));

// What one effect entry of a built record must hold.
struct Want {
    // p1 to p3 are compared with param[0] to param[2]; param[3] is not checked.
    int32_t type, p1, p2, p3;
    bool gouraud_source;
};
// mode, tint, colour and value go to the builder in that order; the remaining fields describe the
// record it must return.
struct BuildCase {
    const char *name;
    int32_t mode;
    uint32_t tint, colour;
    int32_t value;
    std::vector<Want> effects;
    int32_t masked, filtered, gouraud;
};

class Build : public ::testing::TestWithParam<BuildCase> {
protected:
    static void SetUpTestSuite() { Olvane_Init_Lib(); }
};

// The three colour bytes of C differ, so a swapped or lost channel would show in a parameter.
constexpr uint32_t WHITE = 0xFFFFFF, C = 0x00112233;

TEST_P(Build, MakesTheEffectListOfTheModeWord) {
    const BuildCase &c = GetParam();
    Rec r(TPD_BuildSpriteDrawMode(c.mode, c.tint, c.colour, c.value));
    ASSERT_NE(r.p, nullptr);
    EXPECT_EQ(r->masked, c.masked);
    EXPECT_EQ(r->filtered, c.filtered);
    EXPECT_EQ(r->gouraud, c.gouraud);
    EXPECT_EQ(r->mask_compression, 1);
    EXPECT_EQ(r->output_mode, 1);
    // Must stop the test on a mismatch, because the loop below indexes the record by the expected
    // count.
    ASSERT_EQ(r->effect_count, int32_t(c.effects.size()));
    // Built effects write the texel line; the gouraud ones read the gouraud
    // line, the others the texel line.
    uint32_t *texels = r->effects[0].dst;
    for (size_t k = 0; k < c.effects.size(); ++k) {
        const OlvaneTexelEffect &e = r->effects[k];
        SCOPED_TRACE(k);
        EXPECT_EQ(e.type, c.effects[k].type);
        EXPECT_EQ(e.param[0], c.effects[k].p1);
        EXPECT_EQ(e.param[1], c.effects[k].p2);
        EXPECT_EQ(e.param[2], c.effects[k].p3);
        EXPECT_NE(e.dst, nullptr);
        // The reference comes from the first entry's dst, not its src, since that entry may be a
        // gouraud one, as in gouraud_three, and read from elsewhere.
        EXPECT_EQ(e.dst, texels);
        if (c.effects[k].gouraud_source) EXPECT_NE(e.src, texels);
        else EXPECT_EQ(e.src, texels);
    }
    for (size_t k = c.effects.size(); k < 32; ++k) EXPECT_EQ(r->effects[k].type, 0);
}

// Bit 0 of the mode word sets masked and bit 31 filtered. A tint of 0x0FFFFF, with red's top four
// bits clear, adds no effect, but 0xFEFFFF, with red's lowest bit clear, does. For 0x800 the value
// picks the effect: 0 and 255 give type 10, 128 gives type 4 with 128 in param[1]. The list does
// not follow bit order: in the last row the gouraud effects of 0x380 come after those of the
// higher bits.
INSTANTIATE_TEST_SUITE_P(
    Table, Build,
    ::testing::Values(
        BuildCase{"plain", 0, WHITE, 0, 0, {}, 0, 0, 0},
        BuildCase{"masked_filtered", int32_t(0x80000001u), 0xF0FFFFF, 0, 0, {}, 1, 1, 0},
        BuildCase{"tint", 1, 0x808080, 0, 0, {{1, 0x808080, 0, 0, false}}, 1, 0, 0},
        BuildCase{"tint_red_top_bits_only", 0, 0x0FFFFF, 0, 0, {}, 0, 0, 0},
        BuildCase{"tint_red_low_bit", 0, 0xFEFFFF, 0, 0, {{1, 0xFEFFFF, 0, 0, false}}, 0, 0, 0},
        BuildCase{"scale", 0x40, WHITE, C, 0x404040, {{1, 0x404040, 0, 0, false}}, 0, 0, 0},
        BuildCase{"solid", 0x400, WHITE, C, 0, {{10, int32_t(C), 0, 0, false}}, 0, 0, 0},
        BuildCase{"blend_0", 0x800, WHITE, C, 0, {{10, int32_t(C), 0, 0, false}}, 0, 0, 0},
        BuildCase{"blend_255", 0x800, WHITE, C, 255, {{10, int32_t(C), 0, 0, false}}, 0, 0, 0},
        BuildCase{"blend_128", 0x800, WHITE, C, 128, {{4, int32_t(C), 128, 0, false}}, 0, 0, 0},
        BuildCase{"add_sub_and_or", 0x33000, WHITE, C, 0,
                  {{2, int32_t(C), 0, 0, false},
                   {3, int32_t(C), 0, 0, false},
                   {11, int32_t(C), 0, 0, false},
                   {12, int32_t(C), 0, 0, false}},
                  0, 0, 0},
        BuildCase{"swap", 0x4000, WHITE, C, 77, {{15, int32_t(C), 0, 77, false}}, 0, 0, 0},
        BuildCase{"gouraud_three", 0x380, WHITE, C, 9,
                  {{7, int32_t(C), 0, 9, true}, {5, int32_t(C), 0, 9, true}, {6, int32_t(C), 0, 9, true}}, 0, 0, 1},
        BuildCase{"every_bit_in_order", int32_t(0x80037FC1u), 0x808080, C, 100,
                  {{1, 0x808080, 0, 0, false},
                   {1, 100, 0, 0, false},
                   {10, int32_t(C), 0, 0, false},
                   {4, int32_t(C), 100, 0, false},
                   {2, int32_t(C), 0, 0, false},
                   {3, int32_t(C), 0, 0, false},
                   {11, int32_t(C), 0, 0, false},
                   {12, int32_t(C), 0, 0, false},
                   {15, int32_t(C), 0, 100, false},
                   {7, int32_t(C), 0, 100, true},
                   {5, int32_t(C), 0, 100, true},
                   {6, int32_t(C), 0, 100, true}},
                  1, 1, 1}),
    [](const auto &info) { return std::string(info.param.name); });

// Rebuilding keeps mask compression and the output effect; flags and the
// list start afresh.
TEST(SpriteDrawMode, UpdateKeepsCompressionAndOutput) {
    // The word 0x381 with a grey tint gives a masked record with four effects, one tint and three
    // gouraud, so the update has flags and entries to clear.
    Rec r(TPD_BuildSpriteDrawMode(0x381, 0x808080, C, 9));
    TPD_SetMaskCompression(r.p, 0);
    // These values and the compression of 0 differ from the defaults, so a record reset to its
    // defaults would fail below. Level 100 lies in the range that keeps mode 2.
    TPD_SetOutputEffect(r.p, 2, 5, 100);
    EXPECT_EQ(TPD_UpdateSpriteDrawMode(r.p, 0, WHITE, 0, 0), 1);
    EXPECT_EQ(r->effect_count, 0);
    for (const OlvaneTexelEffect &e : r->effects) EXPECT_EQ(e.type, 0);
    EXPECT_EQ(r->masked, 0);
    EXPECT_EQ(r->gouraud, 0);
    EXPECT_EQ(r->mask_compression, 0);
    EXPECT_EQ(r->output_mode, 2);
    EXPECT_EQ(r->output_param, 5);
    EXPECT_EQ(r->blend_level, 100);
}

}  // namespace
