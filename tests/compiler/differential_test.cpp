// Random programs compiled and run on the VM, against an evaluator written
// here from the VM's value rules: 32-bit integer wrap, single-precision
// floats (two floats in single, mixed operands in double, rounded once),
// division by zero giving 0, truncation toward zero, comparisons with the
// right operand rounded to single.
#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <random>

#include "common/float_chars.h"
#include "harness.h"

namespace {

struct Value {
    bool is_int = true;
    int32_t i = 0;
    float f = 0;
};

// Drops the fraction, then keeps the low 32 bits. 1e10 becomes 10000000000 - 2 * 4294967296 =
// 1410065408.
int32_t trunc32(float f) {
    // Written as a negated "less than" so that NaN, which fails every such comparison, also gives
    // 0. It must come before the cast, which is undefined in C++ for values that do not fit in 64
    // bits.
    if (!(std::fabs(static_cast<double>(f)) < 9223372036854775808.0)) return 0;
    int64_t t = static_cast<int64_t>(f);
    return static_cast<int32_t>(static_cast<uint32_t>(t & 0xFFFFFFFF));
}
// Keeps the low 32 bits: 2147483647 + 1 becomes -2147483648.
int32_t wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v) & 0xFFFFFFFFu)); }
// Exact for both kinds, as a double holds every 32-bit integer and every float. Rounding is thus
// left to the caller's last step.
double as_d(const Value &v) { return v.is_int ? static_cast<double>(v.i) : static_cast<double>(v.f); }
int32_t as_i(const Value &v) { return v.is_int ? v.i : trunc32(v.f); }
Value I(int32_t i) { return Value{true, i, 0}; }
Value F(float f) { return Value{false, 0, f}; }

std::string show(const Value &v) {
    if (v.is_int) return std::to_string(v.i);
    char buf[32];
    auto r = quorb::float_to_chars(buf, buf + sizeof buf, v.f);
    // The text ends at r.ptr; nothing here relies on a closing zero in the buffer.
    return std::string(buf, r.ptr);
}

// Writes random source and works out its result side by side. vars holds what the program's
// variables would hold at the point the text has reached, so an assignment added to the source
// needs its store here, and one that is dropped must have neither.
struct Gen {
    std::mt19937 rng;
    // The program's variables: a, b integers; f#, g# floats.
    Value vars[4];
    // Same order as vars. An index below 2 is an integer variable, the others are floats, and
    // store relies on that.
    const char *names[4] = {"a", "b", "f#", "g#"};

    // From 0 to n - 1, for n above 0. A plain remainder, because the sequence of mt19937 is fixed
    // by the C++ standard while the results of the library's distributions are not, so a seed
    // would give other programs elsewhere.
    int pick(int n) { return static_cast<int>(rng() % static_cast<uint32_t>(n)); }

    std::string int_literal(Value &v) {
        static const int32_t special[] = {0, 1, 2, 3, 7, -1, 255, 65536, 2147483647, 16777217, 100000};
        // Two times in three a number from -1000 to 999, else one from the list, whose length is
        // the 11 in pick. 16777217 is the first whole number that a float cannot hold; it rounds
        // to 16777216.
        int32_t x = pick(3) ? static_cast<int32_t>(rng() % 2000) - 1000 : special[pick(11)];
        v = I(x);
        // A negative literal is written as 0 - n so that it stays one token.
        return x < 0 ? "(0 - " + std::to_string(-static_cast<int64_t>(x)) + ")" : std::to_string(x);
    }
    std::string float_literal(Value &v) {
        // Each text has a point or an e in it, which is how reeval tells a float from an integer.
        // 0.0 also brings in division by zero.
        static const char *texts[] = {"0.5", "1.25", "0.1", "3.75", "1000.5", "0.0", "2.5", "1e10", "123.456"};
        int k = pick(9);
        v = F(std::strtof(texts[k], nullptr));
        return texts[k];
    }

    // An expression: its source and its value.
    std::string expr(int depth, Value &v) {
        // Stops at depth 0, and one time in four before that, so the expressions vary in shape.
        if (depth <= 0 || pick(4) == 0) {
            switch (pick(4)) {
            case 0: return int_literal(v);
            case 1: return float_literal(v);
            default: {
                int k = pick(4);
                // The value as it is now: the text stays right, but v is out of date once the
                // variable is stored to again.
                v = vars[k];
                return names[k];
            }
            }
        }
        static const char *ops[] = {"+", "-", "*", "/", "\\", "Mod", "=", "<>", "<", ">", "<=", ">=", "And", "Or", "Xor", "^"};
        // 0 to 15 choose from the 16 operators, 16 is Not, and 17 and 18 are both negation.
        int which = pick(19);
        if (which >= 16) {
            Value a;
            std::string s = expr(depth - 1, a);
            if (which == 16) {
                // Works on the truncated integer: Not 0.5 is 1, because 0.5 becomes 0 first.
                v = I(as_i(a) == 0 ? 1 : 0);
                return "(Not " + s + ")";
            }
            // Subtracts from 0 instead of flipping the sign, so a float zero stays a positive
            // zero. The lowest integer wraps back to itself.
            v = a.is_int ? I(wrap(0LL - a.i)) : F(0.0f - a.f);
            return "(-" + s + ")";
        }
        Value a, b;
        // The left side is finished before the right one starts. As both draw from rng, the order
        // is part of what a seed means.
        std::string sa = expr(depth - 1, a), sb = expr(depth - 1, b);
        std::string o = ops[which];
        v = binary(o, a, b);
        // Always in brackets, so the result does not depend on the precedence of the operators.
        return "(" + sa + " " + o + " " + sb + ")";
    }

    // Works from its arguments alone, without vars, so loops and conditions can use it too. / and
    // ^ always give a float, + - * give an integer only for two integers, and the rest always give
    // an integer.
    static Value binary(const std::string &o, const Value &a, const Value &b) {
        if (o == "+" || o == "-" || o == "*") {
            if (a.is_int && b.is_int) {
                int64_t x = a.i, y = b.i;
                // Formed in 64 bits and then cut down: 65536 * 65536 is 4294967296, whose low 32
                // bits are 0.
                return I(wrap(o == "+" ? x + y : o == "-" ? x - y : static_cast<int64_t>(static_cast<uint64_t>(x) * static_cast<uint64_t>(y))));
            }
            if (!a.is_int && !b.is_int) return F(o == "+" ? a.f + b.f : o == "-" ? a.f - b.f : a.f * b.f);
            // The integer must not be rounded to single first. 16777217 + 2.5 is 16777219.5 and
            // rounds to 16777220; starting from the rounded 16777216 it would come to 16777218.
            double x = as_d(a), y = as_d(b);
            return F(static_cast<float>(o == "+" ? x + y : o == "-" ? x - y : x * y));
        }
        if (o == "/") {
            if (!a.is_int && !b.is_int) return F(b.f == 0 ? 0.0f : a.f / b.f);
            // Two integers come here as well: 7 / 2 is 3.5.
            double x = as_d(a), y = as_d(b);
            return F(y == 0 ? 0.0f : static_cast<float>(x / y));
        }
        if (o == "\\" || o == "Mod") {
            int32_t x = as_i(a), y = as_i(b);
            // -1 has its own branch because the lowest integer divided by -1 overflows in C++;
            // here it wraps to itself.
            int32_t q = y == 0 ? 0 : y == -1 ? wrap(-static_cast<int64_t>(x)) : x / y;
            if (o == "\\") return I(q);
            // What is left after the truncated quotient, so the sign follows the left side: -7 Mod
            // 3 is -7 + 6 = -1. For a divisor of 0 the quotient is 0 and x comes back unchanged.
            return I(wrap(static_cast<int64_t>(x) - static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(q) * static_cast<uint32_t>(y)))));
        }
        if (o == "^") {
            // Unlike the mixed case of the other operators, integers are rounded to single before
            // the power is taken.
            float x = a.is_int ? static_cast<float>(a.i) : a.f, y = b.is_int ? static_cast<float>(b.i) : b.f;
            return F(static_cast<float>(std::pow(static_cast<double>(x), static_cast<double>(y))));
        }
        if (o == "And" || o == "Or" || o == "Xor") {
            int32_t x = as_i(a), y = as_i(b);
            return I(o == "And" ? (x & y) : o == "Or" ? (x | y) : (x ^ y));
        }
        // Comparisons.
        if (a.is_int && b.is_int && (o == "=" || o == "<>")) return I((a.i == b.i) == (o == "=") ? 1 : 0);
        // Only the right side is rounded, so swapping the sides can change the answer. With
        // 16777217 on both sides, > gives 1, as the right one becomes 16777216. = and <> between
        // two integers have already returned above, compared exactly.
        double x = as_d(a), y = static_cast<double>(static_cast<float>(as_d(b)));
        bool r = o == "=" ? x == y : o == "<>" ? x != y : o == "<" ? x < y : o == ">" ? x > y : o == "<=" ? x <= y : x >= y;
        return I(r ? 1 : 0);
    }

    // Infinity and NaN, which ^ among others can give, are not put to the test as printed results.
    static bool printable(const Value &v) { return v.is_int || std::isfinite(v.f); }

    // An assignment converts to the type of the variable: 2.5 stored in a gives 2, and 16777217
    // stored in f# gives 16777216.
    void store(int k, const Value &v) {
        vars[k] = k < 2 ? I(as_i(v)) : F(v.is_int ? static_cast<float>(v.i) : v.f);
    }

    // A statement program: assignments, Ifs and counted loops, then every
    // variable and a few expressions printed.
    void program(std::string &src, std::string &expected) {
        for (int k = 0; k < 4; ++k) {
            Value v;
            std::string lit = k < 2 ? int_literal(v) : float_literal(v);
            store(k, v);
            src += std::string(names[k]) + " = " + lit + "\n";
        }
        int statements = 3 + pick(6);
        for (int s = 0; s < statements; ++s) {
            // 0 is an assignment, 1 an If block, 2 a For loop, 3 an If on one line, 4 a loop
            // tested at the bottom.
            int kind = pick(5);
            if (kind == 3) {
                // A comparison of a variable with a constant or another variable.
                static const char *rels[] = {"=", "<>", "<", ">", "<=", ">="};
                std::string rel = rels[pick(6)];
                int k = pick(4), k1 = pick(4), k2 = pick(4);
                Value other, x, y;
                // If a name is chosen, other has no value yet; the search further down fills it
                // in.
                std::string os = pick(2) ? int_literal(other) : names[pick(4)];
                // The limits keep the number close to the variable's value small; it is that value
                // less 1, the same, or plus 1.
                if (pick(2) && vars[k].is_int && vars[k].i > -100000 && vars[k].i < 100000) {
                    // Near the variable's value: the edges of each relation.
                    int32_t near = vars[k].i + pick(3) - 1;
                    other = I(near);
                    os = near < 0 ? "(0 - " + std::to_string(-static_cast<int64_t>(near)) + ")" : std::to_string(near);
                }
                if (os == "a" || os == "b" || os == "f#" || os == "g#")
                    for (int q = 0; q < 4; ++q)
                        if (os == names[q]) other = vars[q];
                bool left = pick(2);
                // Worked out in the order written in the source, since binary rounds only its
                // right side.
                Value c = left ? binary(rel, vars[k], other) : binary(rel, other, vars[k]);
                std::string cond = left ? std::string(names[k]) + " " + rel + " " + os : os + " " + rel + " " + names[k];
                std::string xe = expr(1, x), ye = expr(1, y);
                // Both branches are checked, whichever would run. Leaving here, before src or vars
                // is touched, keeps the two in step; the program just has one statement fewer.
                if (!printable(x) || !printable(y)) continue;
                src += "If " + cond + " Then " + names[k1] + " = " + xe + " Else " + names[k2] + " = " + ye + "\n";
                if (c.i) store(k1, x);
                else store(k2, y);
                continue;
            }
            if (kind == 4) {
                // Loops whose test is at the bottom: Repeat ... Until and Do ... Loop While.
                int n = 1 + pick(4), k = pick(4);
                Value d;
                std::string de = expr(1, d);
                // Both forms make exactly n passes: for n = 3, c goes 1, 2, 3, then Until c >= 3
                // is true and While c < 3 is false. c is not among the names, so the body cannot
                // disturb the count.
                if (pick(2)) src += "c = 0\nRepeat\n c = c + 1\n " + std::string(names[k]) + " = " + names[k] + " + " + de + "\nUntil c >= " + std::to_string(n) + "\n";
                else src += "c = 0\nDo\n c = c + 1\n " + std::string(names[k]) + " = " + names[k] + " + " + de + "\nLoop While c < " + std::to_string(n) + "\n";
                for (int r = 0; r < n; ++r) store(k, binary("+", vars[k], reeval(de)));
                continue;
            }
            if (kind == 0) {
                int k = pick(4);
                Value v;
                std::string e = expr(3, v);
                if (!printable(v)) continue;
                src += std::string(names[k]) + " = " + e + "\n";
                store(k, v);
            } else if (kind == 1) {
                Value c, x, y;
                std::string ce = expr(2, c);
                int k1 = pick(4), k2 = pick(4);
                std::string xe = expr(2, x);
                std::string ye = expr(2, y);
                if (!printable(x) || !printable(y) || !printable(c)) continue;
                // A float condition is not truncated, unlike the operand of Not: If 0.5 takes the
                // Then branch.
                bool truth = c.is_int ? c.i != 0 : c.f != 0.0f;
                src += "If " + ce + " Then\n " + names[k1] + " = " + xe + "\nElse\n " + names[k2] + " = " + ye + "\nEndIf\n";
                if (truth) store(k1, x);
                else store(k2, y);
            } else {
                // May be 0: For i = 1 To 0 makes no pass, and neither does the loop below.
                int n = pick(5);
                int k = pick(4);
                // The body reads the variable it changes: each pass is evaluated anew.
                Value d;
                std::string de = expr(1, d);
                src += "For i = 1 To " + std::to_string(n) + "\n " + names[k] + " = " + names[k] + " + " + de + "\nNext\n";
                for (int r = 0; r < n; ++r) {
                    Value again;
                    // Re-evaluate the body's expression against the current variables.
                    again = reeval(de);
                    // Stored after each pass, so that the next one reads the new value: a = a + a
                    // from 1 gives 2, 4, 8.
                    store(k, binary("+", vars[k], again));
                }
            }
        }
        // An earlier slip in any statement that still affects a variable comes to light here.
        for (int k = 0; k < 4; ++k) {
            src += std::string("Print ") + names[k] + "\n";
            expected += show(vars[k]) + "\n";
        }
        for (int e = 0; e < 4; ++e) {
            Value v;
            std::string ex = expr(4, v);
            if (!printable(v)) continue;
            src += "Print " + ex + "\n";
            expected += show(v) + "\n";
        }
    }

    // A depth-1 expression's value from its text against the variables now
    // (the loop body above).
    Value reeval(const std::string &text) {
        // Texts made by expr(1): a leaf, "(x op y)", "(Not x)", "(-x)".
        std::function<Value(const std::string &)> leaf = [&](const std::string &t) -> Value {
            for (int k = 0; k < 4; ++k)
                if (t == names[k]) return vars[k];
            if (t.rfind("(0 - ", 0) == 0) return I(wrap(-std::stoll(t.substr(5, t.size() - 6))));
            if (t.find_first_of(".e") != std::string::npos) return F(std::strtof(t.c_str(), nullptr));
            return I(static_cast<int32_t>(std::stoll(t)));
        };
        if (text.rfind("(0 - ", 0) == 0 || text[0] != '(') return leaf(text);
        std::string inner = text.substr(1, text.size() - 2);
        if (inner.rfind("Not ", 0) == 0) return I(as_i(leaf(inner.substr(4))) == 0 ? 1 : 0);
        // A leading minus can only be a negation, because negative literals are written as 0 - n.
        if (inner[0] == '-') {
            Value a = leaf(inner.substr(1));
            return a.is_int ? I(wrap(0LL - a.i)) : F(0.0f - a.f);
        }
        // "x op y": split on the spaces outside parentheses.
        std::vector<std::string> parts;
        int level = 0;
        std::string cur;
        // For b * (0 - 7) this gives b, * and (0 - 7): the spaces in the brackets are at level 1
        // and stay in the part.
        for (char ch : inner) {
            if (ch == '(') ++level;
            if (ch == ')') --level;
            if (ch == ' ' && level == 0) {
                parts.push_back(cur);
                cur.clear();
                continue;
            }
            cur += ch;
        }
        // No space follows the last part, so the loop has not stored it.
        parts.push_back(cur);
        return binary(parts[1], leaf(parts[0]), leaf(parts[2]));
    }
};

TEST(Differential, ExpressionsAgreeWithTheVMRules) {
    // Constants fold at compile time and variables compute at run time: both
    // must give the evaluator's values.
    Gen g;
    // A fixed seed, so a failure comes back on the next run.
    g.rng.seed(12345);
    int compared = 0;
    for (int round = 0; round < 60; ++round) {
        std::string src, expected;
        for (int k = 0; k < 4; ++k) {
            Value v;
            std::string lit = k < 2 ? g.int_literal(v) : g.float_literal(v);
            g.store(k, v);
            src += std::string(g.names[k]) + " = " + lit + "\n";
        }
        // Printing changes no variable, so the values set above hold for all 25 expressions.
        for (int e = 0; e < 25; ++e) {
            Value v;
            std::string ex = g.expr(4, v);
            // Skipped in both texts, which keeps one Print for each expected line.
            if (!Gen::printable(v)) continue;
            src += "Print " + ex + "\n";
            expected += show(v) + "\n";
            ++compared;
        }
        quorb::test::Outcome o = quorb::test::compile_and_run(src);
        ASSERT_TRUE(o.compiled) << src << quorb::test::errors_of(o);
        ASSERT_EQ(o.error, "");
        if (o.output != expected) {
            // Find the first differing line for the report.
            std::istringstream got(o.output), want(expected), lines(src);
            std::string gl, wl, sl;
            // Passes over the four assignments, which print nothing. From there on, source lines
            // and output lines go in pairs.
            for (int k = 0; k < 4; ++k) std::getline(lines, sl);
            while (std::getline(want, wl)) {
                // If the output ends early, gl is left empty and so differs from the expected
                // line.
                std::getline(got, gl);
                std::getline(lines, sl);
                if (gl != wl) break;
            }
            FAIL() << "round " << round << ": " << sl << "\n  VM: " << gl << "\n  expected: " << wl;
        }
    }
    // At most 60 * 25 = 1500 are possible. This fails if so many results were skipped that the
    // test would prove little.
    EXPECT_GT(compared, 1000);
}

TEST(Differential, StatementProgramsAgree) {
    Gen g;
    g.rng.seed(777);
    // Each program sets all four variables first, but the random sequence runs on from round to
    // round. To get one round again, the rounds before it must be generated too.
    for (int round = 0; round < 150; ++round) {
        std::string src, expected;
        g.program(src, expected);
        quorb::test::Outcome o = quorb::test::compile_and_run(src);
        ASSERT_TRUE(o.compiled) << src << quorb::test::errors_of(o);
        ASSERT_EQ(o.error, "");
        // Statements build on each other, so the first wrong output line need not point to the
        // faulty one; the whole source is shown.
        ASSERT_EQ(o.output, expected) << "round " << round << "\n" << src;
    }
}

}  // namespace
