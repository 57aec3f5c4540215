// Moves, arithmetic, logic and comparisons: one instruction on given
// variables, then the variables it must leave.
#include <cmath>
#include <cstring>
#include <limits>

#include "vm_fixture.h"

namespace quorb::test {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
// The int32_t limits are doubles because one case value serves integer and float variables alike.
// A double holds each 32-bit integer exactly.
constexpr double kMin = -2147483648.0;
constexpr double kMax = 2147483647.0;

struct ValueCase {
    const char *name;
    std::vector<Var> given;
    std::function<void(Bytecode &)> code;
    // Cases often preset a destination to a value such as 9, so that a result of 0 has to be
    // written and cannot be left over from a fresh program.
    std::vector<Var> expect;
};
// GoogleTest prints parameters with this operator; without it a failure would show the raw bytes
// of the struct.
std::ostream &operator<<(std::ostream &os, const ValueCase &c) { return os << c.name; }

// Test names may hold only letters, digits and underscores and must be unique within one
// instantiation, so case names have to keep to that too.
std::string CaseName(const ::testing::TestParamInfo<ValueCase> &info) { return info.param.name; }

class ValueOps : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ValueOps, LeavesTheVariables) {
    const ValueCase &c = GetParam();
    Vm vm;
    vm.set(c.given);
    Bytecode b;
    c.code(b);
    int32_t stop = b.here();
    b.emit(HOST_STOP);
    // Stopping exactly at HOST_STOP shows that the instruction consumed its own operand words, no
    // more and no fewer. A wrong length would resume in the middle of an operand or skip the stop.
    EXPECT_EQ(vm.run(b), stop);
    EXPECT_EQ(vm.state(), 0);
    vm.expect(c.expect);
}

// The macro is variadic because the commas between opcode and operands would otherwise split them
// into separate macro arguments.
#define CODE(...) [](Bytecode &b) { b.emit(__VA_ARGS__); }

// A float goes to an integer through a 64-bit truncation whose low 32 bits are kept. 3e9 gives
// 3000000000 - 2^32 = -1294967296, and 6442450944 (1.5 * 2^32) leaves 2^31, which reads as the
// smallest int32_t. Values beyond 64 bits, infinities and NaN give 0. A destination kind that is
// neither integer nor float writes to the float table.
const ValueCase kMoves[] = {
    {"int_to_int", {{I(1), -5}}, CODE(op::MOVE, I(0), I(1)), {{I(0), -5}, {F(0), 0}}},
    {"int_to_float_rounds", {{I(1), 16777217}}, CODE(op::MOVE, F(0), I(1)), {{F(0), 16777216.0}}},
    {"float_to_int_truncates", {{F(1), -1.9}}, CODE(op::MOVE, I(0), F(1)), {{I(0), -1}}},
    {"float_to_float", {{F(1), 2.75}}, CODE(op::MOVE, F(0), F(1)), {{F(0), 2.75}}},
    {"other_dest_kind_is_float", {{I(1), 7}}, CODE(op::MOVE, Ref{1234, 0}, I(1)), {{F(0), 7}, {I(0), 0}}},
    // Out of the 32-bit range: low 32 bits of the 64-bit truncation.
    {"float_3e9", {{F(1), 3e9}}, CODE(op::MOVE, I(0), F(1)), {{I(0), -1294967296}}},
    {"float_minus_3e9", {{F(1), -3e9}}, CODE(op::MOVE, I(0), F(1)), {{I(0), 1294967296}}},
    {"float_1_5_times_2_32", {{F(1), 6442450944.0}}, CODE(op::MOVE, I(0), F(1)), {{I(0), kMin}}},
    {"float_2_31", {{F(1), 2147483648.0}}, CODE(op::MOVE, I(0), F(1)), {{I(0), kMin}}},
    {"float_minus_2_31", {{F(1), kMin}}, CODE(op::MOVE, I(0), F(1)), {{I(0), kMin}}},
    {"float_1e19_is_0", {{I(0), 9}, {F(1), 1e19}}, CODE(op::MOVE, I(0), F(1)), {{I(0), 0}}},
    {"float_minus_2_63_is_0", {{I(0), 9}, {F(1), -9223372036854775808.0}}, CODE(op::MOVE, I(0), F(1)), {{I(0), 0}}},
    {"float_inf_is_0", {{I(0), 9}, {F(1), kInf}}, CODE(op::MOVE, I(0), F(1)), {{I(0), 0}}},
    {"float_nan_is_0", {{I(0), 9}, {F(1), kNaN}}, CODE(op::MOVE, I(0), F(1)), {{I(0), 0}}},
};
INSTANTIATE_TEST_SUITE_P(Move, ValueOps, ::testing::ValuesIn(kMoves), CaseName);

// Integers wrap at both ends of the range. A float step is lost once the value is too large for
// it: 16777216 + 1 lies halfway between two single-precision numbers and rounds back to 16777216.
const ValueCase kIncDec[] = {
    {"inc_int_wraps", {{I(0), kMax}}, CODE(op::INC, I(0)), {{I(0), kMin}}},
    {"dec_int_wraps", {{I(0), kMin}}, CODE(op::DEC, I(0)), {{I(0), kMax}}},
    {"inc_float", {{F(0), 1.25}, {I(0), 4}}, CODE(op::INC, F(0)), {{F(0), 2.25}, {I(0), 4}}},
    {"dec_float", {{F(0), 0.5}}, CODE(op::DEC, F(0)), {{F(0), -0.5}}},
    {"inc_float_rounds", {{F(0), 16777216.0}}, CODE(op::INC, F(0)), {{F(0), 16777216.0}}},
};
INSTANTIATE_TEST_SUITE_P(IncDec, ValueOps, ::testing::ValuesIn(kIncDec), CaseName);

const ValueCase kTyped[] = {
    {"add_floats_into_int_truncates_first", {{F(1), 1.5}, {F(2), 1.5}}, CODE(op::ADD, I(0), F(1), F(2)), {{I(0), 2}}},
    {"add_floats_into_float", {{F(1), 1.5}, {F(2), 1.5}}, CODE(op::ADD, F(0), F(1), F(2)), {{F(0), 3.0}}},
    {"add_int_wraps", {{I(1), kMax}, {I(2), 1}}, CODE(op::ADD, I(0), I(1), I(2)), {{I(0), kMin}}},
    {"add_mixed_into_float_rounds_once", {{I(1), 16777216}, {F(2), 1.0}}, CODE(op::ADD, F(0), I(1), F(2)), {{F(0), 16777216.0}}},
    {"sub_int", {{I(1), kMin}, {I(2), 1}}, CODE(op::SUB, I(0), I(1), I(2)), {{I(0), kMax}}},
    {"sub_float", {{F(1), 0.5}, {I(2), 2}}, CODE(op::SUB, F(0), F(1), I(2)), {{F(0), -1.5}}},
    {"mul_int_low_bits", {{I(1), 65536}, {I(2), 65537}}, CODE(op::MUL, I(0), I(1), I(2)), {{I(0), 65536}}},
    {"mul_float", {{F(1), 0.1}, {F(2), 3.0}}, CODE(op::MUL, F(0), F(1), F(2)), {{F(0), 0.1f * 3.0f}}},
    {"div_int_toward_zero", {{I(1), 7}, {I(2), -2}}, CODE(op::DIV, I(0), I(1), I(2)), {{I(0), -3}}},
    {"div_int_by_zero", {{I(0), 5}, {I(1), 7}}, CODE(op::DIV, I(0), I(1), I(2)), {{I(0), 0}}},
    {"div_int_by_truncated_zero", {{I(0), 5}, {I(1), 7}, {F(2), 0.5}}, CODE(op::DIV, I(0), I(1), F(2)), {{I(0), 0}}},
    {"div_int_min_by_minus_1_wraps", {{I(1), kMin}, {I(2), -1}}, CODE(op::DIV, I(0), I(1), I(2)), {{I(0), kMin}}},
    {"div_float_by_zero", {{F(0), 5}, {F(1), 1.0}}, CODE(op::DIV, F(0), F(1), F(2)), {{F(0), 0.0}}},
    {"div_float_by_minus_zero", {{F(0), 5}, {F(1), 1.0}, {F(2), -0.0}}, CODE(op::DIV, F(0), F(1), F(2)), {{F(0), 0.0}}},
    {"div_ints_into_float", {{I(1), 1}, {I(2), 4}}, CODE(op::DIV, F(0), I(1), I(2)), {{F(0), 0.25}}},
    {"div_float_rounds", {{F(1), 1.0}, {F(2), 3.0}}, CODE(op::DIV, F(0), F(1), F(2)), {{F(0), 1.0f / 3.0f}}},
    // The integer-only forms put the destination last.
    {"add_int_only_wraps", {{I(0), kMax}, {I(1), 1}}, CODE(op::ADD_INT, 0, 1, 2), {{I(2), kMin}, {I(0), kMax}}},
    {"sub_int_only", {{I(0), 3}, {I(1), 10}}, CODE(op::SUB_INT, 0, 1, 2), {{I(2), -7}}},
    {"mul_int_only_low_bits", {{I(0), 65536}, {I(1), 65536}}, CODE(op::MUL_INT, 0, 1, 2), {{I(2), 0}}},
    {"div_int_only", {{I(0), -7}, {I(1), 2}}, CODE(op::DIV_INT, 0, 1, 2), {{I(2), -3}}},
    {"div_int_only_by_zero", {{I(0), -7}, {I(2), 4}}, CODE(op::DIV_INT, 0, 1, 2), {{I(2), 0}}},
    {"div_int_only_min_by_minus_1", {{I(0), kMin}, {I(1), -1}}, CODE(op::DIV_INT, 0, 1, 2), {{I(2), kMin}}},
    {"int_only_ignores_floats", {{I(0), 2}, {I(1), 3}, {F(0), 9}, {F(1), 9}}, CODE(op::ADD_INT, 0, 1, 2), {{I(2), 5}, {F(2), 0}}},
};
INSTANTIATE_TEST_SUITE_P(Arithmetic, ValueOps, ::testing::ValuesIn(kTyped), CaseName);

// Operands are truncated to integers before the operation, so 7.9 and -2.5 are combined as 7 & -2
// = 6, and the integer result is then converted to the kind of the destination. NOT is logical and
// not bitwise: it gives 1 for an operand that truncates to 0, such as 0.5, and 0 for -7, where
// flipping the bits would give 6.
const ValueCase kLogic[] = {
    {"and", {{I(1), 0b1100}, {I(2), 0b1010}}, CODE(op::AND, I(0), I(1), I(2)), {{I(0), 0b1000}}},
    {"or", {{I(1), 0b1100}, {I(2), 0b1010}}, CODE(op::OR, I(0), I(1), I(2)), {{I(0), 0b1110}}},
    {"xor", {{I(1), 0b1100}, {I(2), 0b1010}}, CODE(op::XOR, I(0), I(1), I(2)), {{I(0), 0b0110}}},
    {"and_truncates_floats", {{F(1), 7.9}, {F(2), -2.5}}, CODE(op::AND, I(0), F(1), F(2)), {{I(0), 7 & -2}}},
    {"or_into_float", {{I(1), 1}, {I(2), 4}}, CODE(op::OR, F(0), I(1), I(2)), {{F(0), 5.0}}},
    {"xor_into_float_rounds", {{I(1), 16777217}, {I(2), 0}}, CODE(op::XOR, F(0), I(1), I(2)), {{F(0), 16777216.0}}},
    {"not_of_half_is_1", {{F(1), 0.5}}, CODE(op::NOT, I(0), F(1)), {{I(0), 1}}},
    {"not_of_minus_7_is_0", {{I(0), 9}, {I(1), -7}}, CODE(op::NOT, I(0), I(1)), {{I(0), 0}}},
    {"not_into_float", {{I(1), 0}}, CODE(op::NOT, F(0), I(1)), {{F(0), 1.0}}},
};
INSTANTIATE_TEST_SUITE_P(Logic, ValueOps, ::testing::ValuesIn(kLogic), CaseName);

// Because only b is rounded, 16777217 compared with itself is not equal but greater. Fractions
// count here, unlike in the logic opcodes: 0.5 differs from 0. The outcome is 1 or 0 in the kind
// of the destination.
const ValueCase kCompare[] = {
    {"eq_int_and_float", {{I(1), 3}, {F(2), 3.0}}, CODE(op::EQ, I(0), I(1), F(2)), {{I(0), 1}}},
    {"eq_false", {{I(0), 9}, {I(1), 3}, {I(2), 4}}, CODE(op::EQ, I(0), I(1), I(2)), {{I(0), 0}}},
    // a exact, b rounded to single precision: 16777217 against 16777216.
    {"eq_b_rounded", {{I(1), 16777217}, {I(2), 16777217}}, CODE(op::EQ, I(0), I(1), I(2)), {{I(0), 0}}},
    {"gt_b_rounded", {{I(1), 16777217}, {I(2), 16777217}}, CODE(op::GT, I(0), I(1), I(2)), {{I(0), 1}}},
    {"lt_a_exact", {{I(1), 16777216}, {I(2), 16777217}}, CODE(op::LT, I(0), I(1), I(2)), {{I(0), 0}}},
    {"ne", {{F(1), 0.5}, {I(2), 0}}, CODE(op::NE, I(0), F(1), I(2)), {{I(0), 1}}},
    {"lt", {{F(1), -0.5}, {I(2), 0}}, CODE(op::LT, I(0), F(1), I(2)), {{I(0), 1}}},
    {"le_equal", {{F(1), 2.5}, {F(2), 2.5}}, CODE(op::LE, I(0), F(1), F(2)), {{I(0), 1}}},
    {"le_false", {{I(0), 9}, {F(1), 2.5}, {F(2), 2.25}}, CODE(op::LE, I(0), F(1), F(2)), {{I(0), 0}}},
    {"ge_false", {{I(0), 9}, {I(1), -1}, {I(2), 0}}, CODE(op::GE, I(0), I(1), I(2)), {{I(0), 0}}},
    {"ge_into_float", {{I(1), 0}, {I(2), 0}}, CODE(op::GE, F(0), I(1), I(2)), {{F(0), 1.0}}},
    {"nan_is_not_equal", {{I(0), 9}, {F(1), kNaN}, {F(2), kNaN}}, CODE(op::EQ, I(0), F(1), F(2)), {{I(0), 0}}},
    {"nan_is_unequal", {{F(1), kNaN}, {F(2), kNaN}}, CODE(op::NE, I(0), F(1), F(2)), {{I(0), 1}}},
};
INSTANTIATE_TEST_SUITE_P(Compare, ValueOps, ::testing::ValuesIn(kCompare), CaseName);

#undef CODE

// A float move copies the 32 bits, a signalling NaN included.
TEST(Move, FloatToFloatKeepsTheBits) {
    Vm vm;
    // All exponent bits are set and the fraction is not zero, which makes it a NaN; the top
    // fraction bit is clear, which makes it a signalling one. Arithmetic or a conversion would set
    // that bit, so a changed pattern shows that the move did more than copy.
    const int32_t snan = 0x7f800001;
    float f;
    std::memcpy(&f, &snan, 4);
    VM_PokeFloatVariable(vm.p, 1, f);
    Bytecode b;
    b.emit(op::MOVE, F(0), F(1)).emit(HOST_STOP);
    vm.run(b);
    // Read from the record: a float result of an export travels through the
    // FPU stack, which quiets a signalling NaN.
    int32_t bits;
    std::memcpy(&bits, &vm.p->floats[0], 4);
    EXPECT_EQ(bits, snan);
}

// Float arithmetic on two float operands against the rule written out: the
// operation in double precision, rounded to single. Operands from every
// exponent, subnormals, zeros of both signs, infinities and NaNs; pairs
// close to each other so that sums and differences cancel, and pairs far
// apart so that a sum's rounding is decided by bits far below single
// precision. Results compared bit for bit, NaNs as NaNs.
TEST(FloatArithmetic, TwoFloatsGiveTheDoubleRuleRoundedToSingle) {
    // The seed is fixed, so every run tests the same pairs and a failure can be repeated.
    uint32_t s = 12345;
    auto next = [&s] {
        s = s * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short periods. Mixing in the high half
        // matters because the nearly equal pairs below use only the low ten bits.
        return s ^ (s >> 16);
    };
    auto bits_of = [](float f) {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    };
    auto float_of = [](uint32_t u) {
        float f;
        std::memcpy(&f, &u, 4);
        return f;
    };
    const uint32_t specials[] = {0x00000000, 0x80000000, 0x00000001, 0x807FFFFF, 0x00800000, 0x3F800000,
                                 0x3F800001, 0x4B800000, 0x33800000, 0x7F7FFFFF, 0xFF7FFFFF, 0x7F800000,
                                 0xFF800000, 0x7FC00000, 0x33000001, 0xB3000000};
    std::vector<std::pair<float, float>> pairs;
    // All ordered pairs of the 16 patterns, 256 in total, since subtraction and division depend on
    // the order and a value must also meet itself.
    for (uint32_t a : specials)
        for (uint32_t b : specials) pairs.push_back({float_of(a), float_of(b)});
    for (int i = 0; i < 3000; ++i) {
        const uint32_t a = next();
        pairs.push_back({float_of(a), float_of(next())});
        // Only the low ten fraction bits can change, so sign and exponent stay the same and a
        // subtraction cancels the leading digits. Where those ten bits are 0 the two operands are
        // equal.
        pairs.push_back({float_of(a), float_of(a ^ (next() & 0x3FF))});  // nearly equal
        // The same digits 2^26 smaller (or zero where that would leave the range).
        const uint32_t far = (a >> 23 & 0xFF) > 30 ? (a & 0x807FFFFF) | ((a - (26u << 23)) & 0x7F800000) : 0;
        // The exponent field drops by 26, for example from 31 to 5, while sign and fraction stay.
        // The smaller operand is then less than half a unit in the last place of the larger, yet
        // the double sum still holds both, as their digits span 50 of its 53 bits.
        pairs.push_back({float_of(a), float_of(far)});
    }
    Vm vm;
    Bytecode b;
    // The results go to floats 2 to 5 and the operands in 0 and 1 are never overwritten, so all
    // four operations see the same pair. The code is loaded once, and the loop changes only the
    // two operands.
    b.emit(op::ADD, F(2), F(0), F(1)).emit(op::SUB, F(3), F(0), F(1));
    b.emit(op::MUL, F(4), F(0), F(1)).emit(op::DIV, F(5), F(0), F(1)).emit(HOST_STOP);
    b.load(vm.p);
    for (auto [x, y] : pairs) {
        VM_PokeFloatVariable(vm.p, 0, x);
        VM_PokeFloatVariable(vm.p, 1, y);
        VM_Execute(vm.p, 0, 100);
        // Widening before the operation makes the sums, products and quotients below double
        // arithmetic, and the conversion to float is the single-precision rounding. The test c ==
        // 0.0 is also true for minus zero, and either zero expects a quotient of plus zero.
        const double a = x, c = y;
        const float want[4] = {float(a + c), float(a - c), float(a * c), c == 0.0 ? 0.0f : float(a / c)};
        for (int k = 0; k < 4; ++k) {
            // k counts ADD, SUB, MUL and DIV in the order they were emitted, which is also the
            // order of want.
            const float got = vm.p->floats[2 + k];
            // The sign and payload bits of a NaN are not part of the rule, so any NaN is accepted
            // where one is expected.
            if (std::isnan(want[k])) {
                EXPECT_TRUE(std::isnan(got)) << "op " << k << " of " << std::hex << bits_of(x) << ", " << bits_of(y);
            } else {
                // Comparing bits tells minus zero from plus zero, which == on floats would call
                // equal. The ASSERT ends the test at the first mismatch, so one broken operation
                // does not report thousands of pairs.
                ASSERT_EQ(bits_of(got), bits_of(want[k]))
                    << "op " << k << " of " << std::hex << bits_of(x) << ", " << bits_of(y);
            }
        }
    }
}

}  // namespace
}  // namespace quorb::test
