// The random generator through Quorb_Rnd, Quorb_Randomize and Quorb_RNDRGB.
//
// Raw generator results below were worked out independently from the
// generator's definition (x = 69069x + 1; y xorshift 13, 17, 5;
// t = 2w + z + c, c = ((c >> 2) + (z >> 2) + (w >> 3)) >> 30, z = w, w = t;
// result x + y + w). A draw with limit L is accepted when
// raw * (2^-32 - 2^-64) * (L + 0.99f) <= L.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <set>
#include <vector>

#include "quorb_olvane.h"

namespace {

constexpr double kUnit = 0x1p-32 - 0x1p-64;
const double kPoint99 = static_cast<double>(0.99f);  // 0.9900000095367432

// A limit for which no raw value in these tables is rejected, so each
// Quorb_Rnd call shows exactly one raw result.
constexpr float kWide = 16777216.0f;

double draw_of(uint32_t raw, float limit) { return static_cast<double>(raw) * kUnit * (limit + kPoint99); }

// The first draws after the library is loaded (all four words 30903, carry 0).
constexpr uint32_t kFromLoad[] = {1828706413u, 3543002515u, 293887783u, 4185451550u, 267491557u, 2294945152u};

// Seed 1 with carry 0, and with carry 1 (the seed never resets the carry).
constexpr uint32_t kSeed1Carry0[] = {339442u, 543263231u, 1629872290u, 1080599509u, 1981554094u};
constexpr uint32_t kSeed1Carry1[] = {339443u, 543263233u, 1629872295u, 1080599521u, 1981554123u};

// Captured before any test runs, so that the test order cannot disturb them.
std::vector<double> g_first_draws;

class FirstDraws : public ::testing::Environment {
  public:
    void SetUp() override {
        if (!g_first_draws.empty()) return;
        for (size_t i = 0; i < std::size(kFromLoad); ++i) g_first_draws.push_back(Quorb_Rnd(kWide));
    }
};
[[maybe_unused]] ::testing::Environment *const g_first_draws_env =
    ::testing::AddGlobalTestEnvironment(new FirstDraws);

// Five draws after seed 1 leave the carry 0 whatever it was before (both
// tables above end with carry 0); then seed. The state is then exactly
// (seed, seed, seed, seed, carry 0).
void seed_with_carry0(int32_t seed) {
    Quorb_Randomize(1);
    for (int i = 0; i < 5; ++i) Quorb_Rnd(kWide);
    Quorb_Randomize(seed);
}

TEST(RandomSequence, FirstDrawsAfterLoad) {
    ASSERT_EQ(g_first_draws.size(), std::size(kFromLoad));
    for (size_t i = 0; i < std::size(kFromLoad); ++i)
        EXPECT_EQ(g_first_draws[i], draw_of(kFromLoad[i], kWide)) << "draw " << i;
}

TEST(RandomSequence, SeedGivesItsSequence) {
    seed_with_carry0(1);
    for (uint32_t raw : kSeed1Carry0) EXPECT_EQ(Quorb_Rnd(kWide), draw_of(raw, kWide));
}

TEST(RandomSequence, SeedZeroChangesNothing) {
    seed_with_carry0(1);
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(kSeed1Carry0[0], kWide));
    Quorb_Randomize(0);
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(kSeed1Carry0[1], kWide));
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(kSeed1Carry0[2], kWide));
}

TEST(RandomSequence, SeedKeepsTheCarry) {
    // Seed -1 makes (z >> 2) + (w >> 3) reach 2^30: its first step (raw
    // 184912) sets the carry to 1, which the next seed leaves alone.
    seed_with_carry0(-1);
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(184912u, kWide));
    Quorb_Randomize(1);
    for (uint32_t raw : kSeed1Carry1) EXPECT_EQ(Quorb_Rnd(kWide), draw_of(raw, kWide));
}

TEST(RandomSequence, CarryFeedsTheLaggedSum) {
    // From seed 1 the carry first becomes 1 at the 43rd step and again at the
    // 59th and 60th; the 50th and 60th results depend on it.
    seed_with_carry0(1);
    std::vector<double> draws;
    for (int i = 0; i < 60; ++i) draws.push_back(Quorb_Rnd(kWide));
    EXPECT_EQ(draws[29], draw_of(1115974616u, kWide));
    EXPECT_EQ(draws[39], draw_of(4259604113u, kWide));
    EXPECT_EQ(draws[49], draw_of(2120176668u, kWide));
    EXPECT_EQ(draws[59], draw_of(938573661u, kWide));
}

TEST(RandomSequence, DrawsAboveTheLimitAreRejected) {
    // Seed 1482723312: raws 3221221344 (0.75 of the range, above 0.5 / 1.49),
    // 1221211813 (0.284, accepted), then 3843990807.
    seed_with_carry0(1482723312);
    EXPECT_EQ(Quorb_Rnd(0.5f), draw_of(1221211813u, 0.5f));
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(3843990807u, kWide));
}

TEST(RandomSequence, RandomColourDrawsRedGreenBlue) {
    // Seed 0x12345678: raws 1358607398, 2017966321, 1232998539 scale to
    // 80.98, 120.28 and 73.49 of 255.99.
    seed_with_carry0(0x12345678);
    EXPECT_EQ(static_cast<uint32_t>(Quorb_RNDRGB()), 0x507849u);
}

// Limits the rejection loop does not decide.
struct Special {
    float limit;
    double expected;
};

class RandomSpecial : public ::testing::TestWithParam<Special> {};

TEST_P(RandomSpecial, GivesItsValueWithoutDrawing) {
    seed_with_carry0(1);
    const double v = Quorb_Rnd(GetParam().limit);
    EXPECT_EQ(v, GetParam().expected);
    EXPECT_EQ(std::signbit(v), std::signbit(GetParam().expected));
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(kSeed1Carry0[0], kWide)) << "the generator moved";
}

INSTANTIATE_TEST_SUITE_P(
    Limits, RandomSpecial,
    ::testing::Values(Special{0.0f, 0.0}, Special{-0.0f, 0.0},
                      // t = limit + 0.99f <= 0 gives t + 1.
                      Special{-5.0f, -3.0099999904632568359375}, Special{-0.99f, 1.0},
                      Special{-1000000.0f, -1000000.0 + 0.9900000095367431640625 + 1.0},
                      // Between -0.99 and 0 no draw can be accepted: 0.
                      Special{-0.5f, 0.0}, Special{-1e-30f, 0.0},
                      Special{std::numeric_limits<float>::quiet_NaN(), 0.0}));

TEST(RandomRange, TinyLimitGivesUpAfter65536Draws) {
    // Only a raw 0 could fall below 1e-30, and none of the first 65536 from
    // seed 1 is 0. The loop stops there and scales the last one (748712147)
    // into the range; the generator goes on with the 65537th (860580346).
    seed_with_carry0(1);
    const double v = Quorb_Rnd(1e-30f);
    EXPECT_EQ(v, 748712147.0 * kUnit * static_cast<double>(1e-30f));
    EXPECT_LE(v, static_cast<double>(1e-30f));
    EXPECT_EQ(Quorb_Rnd(kWide), draw_of(860580346u, kWide));
}

TEST(RandomRange, TruncatedDrawsCoverEveryIntegerBelowTheLimit) {
    seed_with_carry0(4242);
    std::set<int> seen;
    for (int i = 0; i < 5000; ++i) {
        const double v = Quorb_Rnd(10.0f);
        ASSERT_GE(v, 0.0);
        ASSERT_LE(v, 10.0);
        seen.insert(static_cast<int>(v));
    }
    EXPECT_EQ(seen, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
}

}  // namespace
