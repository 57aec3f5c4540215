/*
 * Carries out the host instructions of classic programs: printing, input, Data, Gosub, For and
 * Next, arrays and built-in functions. execute() decodes one instruction at a word index, reads
 * and writes its operands through the VM's variables, and returns the index to go on from. Its
 * cases share two stacks, open loops and pending returns, and each return entry remembers how many
 * loops were open, which keeps a subroutine away from its caller's loops. Errors from the helpers
 * come back to the end of execute(), which turns them into one message. The VM pointer and string
 * table must be set before operands are read.
 */
#include "classic_ops.h"

#include <cmath>

#include "classic_functions.h"
#include "host_ops.h"
#include "quorb_bytecode.h"

namespace quorb::host {

namespace op = quorb::op;
using classic::Error;
using Want = classic::Console::Want;

namespace {

// The VM's float-to-integer rule, for values written to integer variables.
int32_t truncate(float f) {
    // The negated comparison also catches NaN, so NaN and magnitudes of 2^63 or more give 0.
    // Otherwise the fraction is dropped and the low 32 bits are kept: -2.7 gives -2, and
    // 4294967808 (2^32 + 512) gives 512.
    if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
}

// Gosubs deeper than this are a program that never returns.
constexpr size_t kMaxReturns = 10000;
// The most elements of one array.
constexpr int64_t kMaxElements = 1 << 24;
// Arrays used before a Dim hold indexes 0 to 10.
constexpr int32_t kDefaultBound = 10;

}  // namespace

// An operand takes two words, its kind and then its index. Integers above 2^24 can round on the
// way to float: 16777217 reads as 16777216, which is why some callers use integer() instead.
float ClassicMachine::number(int32_t at) const {
    int32_t kind = word(at), index = word(at + 1);
    return kind == op::KIND_INT ? static_cast<float>(VM_PeekIntVariable(p_, index)) : VM_PeekFloatVariable(p_, index);
}

// Reads an integer variable without passing through float, so its 32 bits stay exact; a float
// operand follows truncate().
int32_t ClassicMachine::integer(int32_t at) const {
    int32_t kind = word(at), index = word(at + 1);
    return kind == op::KIND_INT ? VM_PeekIntVariable(p_, index) : truncate(VM_PeekFloatVariable(p_, index));
}

// The operand's index selects a handle in the string table, not the string itself. The bytes are
// copied by length, and a null pointer or a length of zero gives an empty string.
std::string ClassicMachine::text(int32_t at) const {
    int32_t h = strings_->at(static_cast<size_t>(word(at + 1)));
    const char *c = VM_StrFirstChrPtr(h);
    int32_t n = VM_StrLen(h);
    return c && n > 0 ? std::string(c, static_cast<size_t>(n)) : std::string();
}

// The destination's kind decides the conversion: 3.9 put into an integer variable is stored as 3.
void ClassicMachine::put_number(int32_t at, float v) const {
    int32_t kind = word(at), index = word(at + 1);
    if (kind == op::KIND_INT) VM_PokeIntVariable(p_, index, truncate(v));
    else VM_PokeFloatVariable(p_, index, v);
}

// Empty text takes its own call, so the copy below always has at least one byte.
void ClassicMachine::put_text(int32_t at, const std::string &s) const {
    int32_t h = strings_->at(static_cast<size_t>(word(at + 1)));
    if (s.empty()) VM_NullStr(h);
    else VM_PeekMemToStr(h, s.data(), static_cast<int32_t>(s.size()));
}

Want ClassicMachine::want(int32_t at) const {
    int32_t kind = word(at);
    return kind == op::KIND_STRING ? Want::STRING : kind == op::KIND_INT ? Want::INTEGER : Want::FLOAT;
}

// Relies on the value having been made for the same want(), since just the matching member of v is
// read. Integers are poked directly, with no detour through float.
void ClassicMachine::put_value(int32_t at, const classic::Console::Value &v) const {
    switch (want(at)) {
    case Want::STRING: put_text(at, v.s); break;
    case Want::INTEGER: VM_PokeIntVariable(p_, word(at + 1), v.i); break;
    case Want::FLOAT: VM_PokeFloatVariable(p_, word(at + 1), v.f); break;
    }
}

// Returns the index of the next instruction. When the program ends or fails it returns `at`
// unchanged, and the caller has to look at outcome to learn which of the two happened.
int32_t ClassicMachine::execute(QuorbProgram *p, const std::vector<int32_t> &strings, int32_t at,
                                Outcome &outcome) {
    // Kept in members because the operand helpers read through them; they are set anew on every
    // call, before the first operand is used.
    p_ = p;
    strings_ = &strings;
    int32_t code = word(at);
    Error e = Error::NONE;
    int32_t line = -1;  // the line an error names
    int32_t go = at;
    switch (code) {
    case HOST_C_PRINT_NUMBER:
        // Integer variables have their own print path, so large values are not rounded to float
        // first.
        if (word(at + 1) == op::KIND_INT) console_.integer(VM_PeekIntVariable(p_, word(at + 2)));
        else console_.number(number(at + 1));
        return at + 3;
    case HOST_C_PRINT_TEXT: console_.text(text(at + 1)); return at + 3;
    case HOST_C_ZONE: console_.next_zone(); return at + 1;
    case HOST_C_NEWLINE: console_.newline(); return at + 1;
    case HOST_C_TAB:
    case HOST_C_SPC:
        e = code == HOST_C_TAB ? console_.tab(number(at + 1)) : console_.spc(number(at + 1));
        line = integer(at + 3);
        go = at + 5;
        break;
    case HOST_C_INPUT: {
        // Prompt at at + 1, a flag at at + 3, the count here, then two words per variable. With
        // two variables the next instruction is at at + 10.
        int32_t n = word(at + 5);
        std::vector<Want> wants;
        for (int32_t k = 0; k < n; ++k) wants.push_back(want(at + 6 + 2 * k));
        std::vector<classic::Console::Value> values;
        // Nothing is stored until the whole input has succeeded, so the variables keep their old
        // values when the input ends.
        if (!console_.input(text(at + 1), integer(at + 3) != 0, wants, values)) {
            // The end of the input ends the program as End does.
            console_.end_line();
            console_.flush();
            outcome.ended = true;
            return at;
        }
        for (int32_t k = 0; k < n; ++k) put_value(at + 6 + 2 * k, values[static_cast<size_t>(k)]);
        return at + 6 + 2 * n;
    }
    // Items are added when this instruction runs, so it has to run before the Read that needs
    // them.
    case HOST_C_DATA: data_.add(integer(at + 1), text(at + 3)); return at + 5;
    case HOST_C_READ: {
        line = integer(at + 1);
        int32_t n = word(at + 3);
        go = at + 4 + 2 * n;
        // Stops at the first error; variables filled earlier in the same Read keep their new
        // values.
        for (int32_t k = 0; k < n && e == Error::NONE; ++k) {
            classic::Console::Value v;
            int32_t data_line = line;
            e = data_.read(want(at + 4 + 2 * k), v, data_line);
            // A bad item is an error of its Data line; running out, of the Read.
            if (e == Error::SYNTAX) line = data_line;
            if (e == Error::NONE) put_value(at + 4 + 2 * k, v);
        }
        break;
    }
    case HOST_C_RESTORE: {
        int32_t n = integer(at + 1);
        // A negative number selects the restore that takes no line.
        if (n < 0) data_.restore();
        else data_.restore(n);
        return at + 3;
    }
    case HOST_C_STOP:
        console_.end_line();
        console_.text("Break in " + std::to_string(integer(at + 1)) + "\n");
        console_.flush();
        outcome.ended = true;
        return at;
    case HOST_C_ERROR:
        e = static_cast<Error>(integer(at + 1));
        line = integer(at + 3);
        break;
    case HOST_C_GOSUB:
        // This instruction carries no line operand, so the error is reported with line -1.
        if (returns_.size() >= kMaxReturns) {
            e = Error::OUT_OF_MEMORY;
            line = -1;
            break;
        }
        // The return point is just past the opcode and its target. The loop count saved here
        // becomes the floor below which the subroutine's For and Next do not reach.
        returns_.push_back({at + 2, loops_.size()});
        return word(at + 1);
    case HOST_C_RETURN:
        if (returns_.empty()) {
            e = Error::RETURN_WITHOUT_GOSUB;
            line = integer(at + 1);
            break;
        } else {
            // The loops opened inside the subroutine end with it.
            Return r = returns_.back();
            returns_.pop_back();
            // This can only shrink the stack: For and Next never cut below the floor of the
            // current subroutine, so at least r.loops entries are still there.
            loops_.resize(r.loops);
            return r.to;
        }
    case HOST_C_ON: {
        // The n targets start at at + 8. With n = 3 and a selector of 2, the jump goes to word(at
        // + 9), and the next statement is at at + 11.
        int32_t n = word(at + 7), s;
        line = integer(at + 5);
        go = at + 8 + n;
        e = classic::whole(number(at + 1), 0, 255, s);
        if (e != Error::NONE || s < 1 || s > n) break;  // out of range: on to the next statement
        // A nonzero flag makes this a Gosub, which returns to the statement after the whole target
        // list.
        if (integer(at + 3)) {
            if (returns_.size() >= kMaxReturns) {
                e = Error::OUT_OF_MEMORY;
                break;
            }
            returns_.push_back({go, loops_.size()});
        }
        return word(at + 8 + s - 1);
    }
    case HOST_C_FOR: {
        // The operands are read once, so changing their variables inside the loop has no effect on
        // it. The counter is neither set nor tested here; control goes straight into the body.
        Loop l{word(at + 1), word(at + 2), number(at + 3), number(at + 5), at + 7};
        // A loop on a counter already counting replaces it, and every loop
        // inside it.
        size_t floor = returns_.empty() ? 0 : returns_.back().loops;
        // The comparison comes before the decrement, so the unsigned k cannot wrap. Loops below
        // the floor belong to callers and stay, even when they use the same counter.
        for (size_t k = loops_.size(); k-- > floor;)
            if (loops_[k].kind == l.kind && loops_[k].index == l.index) {
                loops_.resize(k);
                break;
            }
        if (loops_.size() >= kMaxReturns) {
            e = Error::OUT_OF_MEMORY;
            break;
        }
        loops_.push_back(l);
        return at + 7;
    }
    case HOST_C_NEXT:
        line = integer(at + 1);
        e = next(at, go);
        break;
    case HOST_C_DIM: {
        line = integer(at + 3);
        int32_t n = word(at + 5);
        go = at + 6 + 2 * n;
        std::vector<int32_t> bounds;
        for (int32_t k = 0; k < n && e == Error::NONE; ++k) {
            int32_t b = 0;
            e = classic::whole(number(at + 6 + 2 * k), 0, 0x7fffffff, b);
            bounds.push_back(b);
        }
        // Bounds are converted and checked first, so a bad one creates no array.
        if (e == Error::NONE) e = dim(integer(at + 1), bounds);
        break;
    }
    case HOST_C_GET: {
        // destination, array, line, count, subscripts
        line = integer(at + 5);
        Array *a;
        size_t k;
        e = element(at + 3, at + 7, go, a, k);
        if (e != Error::NONE) break;
        // The remainder of the array id by 3 gives its element type, as in dim(): 0 float, 1
        // integer, otherwise string. Id 7 is therefore an integer array.
        switch (integer(at + 3) % 3) {
        case 0: put_number(at + 1, a->f[k]); break;
        case 1: put_number(at + 1, static_cast<float>(a->i[k])); break;
        default: put_text(at + 1, a->s[k]);
        }
        break;
    }
    case HOST_C_SET: {
        // array, line, value, count, subscripts
        line = integer(at + 3);
        Array *a;
        size_t k;
        e = element(at + 1, at + 7, go, a, k);
        if (e != Error::NONE) break;
        switch (integer(at + 1) % 3) {
        case 0: a->f[k] = number(at + 5); break;
        case 1: {
            float v = number(at + 5);
            // The negated test makes NaN an overflow too. The element is then taken from
            // integer(), not from v, because v may already have lost low digits of an integer
            // variable.
            if (!(v >= -2147483648.0f && v < 2147483648.0f)) e = Error::OVERFLOW;
            else a->i[k] = integer(at + 5);
            break;
        }
        default: a->s[k] = text(at + 5);
        }
        break;
    }
    case HOST_C_FUNCTION: {
        line = integer(at + 3);
        go = at + 8 + 2 * word(at + 7);
        e = function(at);
        break;
    }
    default:
        e = Error::SYNTAX;
        break;
    }
    // On success `go` is used; on an error it is dropped, and the message goes both to
    // outcome.error and to the console on a line of its own.
    if (e == Error::NONE) return go;
    outcome.error = classic::error_message(e, line);
    console_.end_line();
    console_.text(outcome.error + "\n");
    console_.flush();
    return at;
}

// Next: each counter named (or the innermost loop) steps; a loop that is not
// done goes back to its body, a loop that is done ends and the next counter
// named steps.
Error ClassicMachine::next(int32_t at, int32_t &go) {
    int32_t n = word(at + 3);
    go = at + 4 + 2 * n;
    size_t floor = returns_.empty() ? 0 : returns_.back().loops;
    // The test c == 0 lets the body run once when no counter is named.
    for (int32_t c = 0; c == 0 || c < n; ++c) {
        size_t k = loops_.size();
        if (n == 0) {
            if (k <= floor) return Error::NEXT_WITHOUT_FOR;
            --k;
        } else {
            int32_t kind = word(at + 4 + 2 * c), index = word(at + 5 + 2 * c);
            while (k > floor && !(loops_[k - 1].kind == kind && loops_[k - 1].index == index)) --k;
            // Reaching the floor means the counter has no open loop in this subroutine, even if a
            // caller is counting with it.
            if (k == floor) return Error::NEXT_WITHOUT_FOR;
            --k;
        }
        loops_.resize(k + 1);  // loops inside the one named end here
        Loop &l = loops_[k];
        float v;
        if (l.kind == op::KIND_INT) {
            int32_t now = VM_PeekIntVariable(p_, l.index);
            // The stored value is read back for the test below, so the truncated counter is what
            // counts: 3 with a step of 1.5 becomes 4, and 4 is compared.
            VM_PokeIntVariable(p_, l.index, truncate(static_cast<float>(now) + l.step));
            v = static_cast<float>(VM_PeekIntVariable(p_, l.index));
        } else {
            v = VM_PeekFloatVariable(p_, l.index) + l.step;
            VM_PokeFloatVariable(p_, l.index, v);
        }
        // A counter equal to the limit still runs the body. For a limit of 3 and step 1, the
        // values 2 and 3 go back and 4 ends the loop. A zero step is tested as an upward one.
        bool done = l.step >= 0 ? v > l.limit : v < l.limit;
        if (!done) {
            // Overrides the default set above, and counters named later in the same Next are not
            // stepped.
            go = l.body;
            return Error::NONE;
        }
        loops_.pop_back();
    }
    return Error::NONE;
}

// Bounds are inclusive, so 10 and 20 make 11 * 21 = 231 elements.
Error ClassicMachine::dim(int32_t id, const std::vector<int32_t> &bounds) {
    if (arrays_.count(id)) return Error::REDIMENSIONED_ARRAY;
    int64_t count = 1;
    for (int32_t b : bounds) {
        count *= static_cast<int64_t>(b) + 1;
        // Checked after each factor: the product is at most 2^24 before the next one, which is at
        // most 2^31, so 64 bits cannot overflow.
        if (count > kMaxElements) return Error::OUT_OF_MEMORY;
    }
    Array a;
    a.bounds = bounds;
    // Just the vector that matches the element type is filled; the other two stay empty.
    switch (id % 3) {
    case 0: a.f.assign(static_cast<size_t>(count), 0.0f); break;
    case 1: a.i.assign(static_cast<size_t>(count), 0); break;
    default: a.s.assign(static_cast<size_t>(count), std::string());
    }
    arrays_.emplace(id, std::move(a));
    return Error::NONE;
}

// The element an instruction names: the array at word `array_at`, the
// subscript count at `count_at` and the subscripts after it (`go` is the
// next instruction). An array used before any Dim is made with 0 to 10 in
// each of its dimensions.
Error ClassicMachine::element(int32_t array_at, int32_t count_at, int32_t &go, Array *&array, size_t &k) {
    const int32_t id = integer(array_at), n = word(count_at), at = count_at + 1;
    go = at + 2 * n;
    auto it = arrays_.find(id);
    if (it == arrays_.end()) {
        // The default size is subject to the same limit: six dimensions give 11^6 = 1771561
        // elements, but seven give 19487171 and fail with OUT_OF_MEMORY.
        if (Error e = dim(id, std::vector<int32_t>(static_cast<size_t>(n), kDefaultBound)); e != Error::NONE)
            return e;
        it = arrays_.find(id);
    }
    Array &a = it->second;
    if (static_cast<size_t>(n) != a.bounds.size()) return Error::SUBSCRIPT_OUT_OF_RANGE;
    size_t index = 0;
    for (int32_t d = 0; d < n; ++d) {
        float x = std::floor(number(at + 2 * d));
        // Subscripts round down, so 2.9 means 2 and -0.5 becomes -1 and fails, as does NaN. The
        // size limit in dim() keeps bounds below 2^24, so their conversion to float is exact.
        if (!(x >= 0 && x <= static_cast<float>(a.bounds[static_cast<size_t>(d)])))
            return Error::SUBSCRIPT_OUT_OF_RANGE;
        // The last subscript varies fastest. With bounds 10 and 20, subscripts 2 and 3 give 2 * 21
        // + 3 = 45.
        index = index * (static_cast<size_t>(a.bounds[static_cast<size_t>(d)]) + 1) + static_cast<size_t>(x);
    }
    // The outputs are written only on success, so callers must check the error before using them.
    array = &a;
    k = index;
    return Error::NONE;
}

// C_FUNCTION: function, line, destination, count, arguments.
Error ClassicMachine::function(int32_t at) {
    using classic::Function;
    auto f = static_cast<Function>(integer(at + 1));
    int32_t dest = at + 5, n = word(at + 7);
    // Arguments start at at + 8, two words each, and are read only when a case asks for them.
    auto arg = [&](int32_t k) { return at + 8 + 2 * k; };
    auto num = [&](int32_t k) { return number(arg(k)); };
    auto str = [&](int32_t k) { return text(arg(k)); };
    float r = 0;
    std::string s;
    Error e = Error::NONE;
    bool text_result = false;
    // Computed in double, rounded once.
    auto real = [&](double (*fn)(double)) { r = static_cast<float>(fn(static_cast<double>(num(0)))); };
    switch (f) {
    case Function::INT: r = classic::int_floor(num(0)); break;
    case Function::ABS: r = std::fabs(num(0)); break;
    case Function::SGN: r = classic::sgn(num(0)); break;
    case Function::SQR: e = classic::sqr(num(0), r); break;
    case Function::SIN: real(std::sin); break;
    case Function::COS: real(std::cos); break;
    case Function::TAN: real(std::tan); break;
    case Function::ATN: real(std::atan); break;
    case Function::EXP: e = classic::exp(num(0), r); break;
    case Function::LOG: e = classic::log(num(0), r); break;
    // A missing argument counts as 1.
    case Function::RND: r = random_.rnd(n > 0 ? num(0) : 1.0f); break;
    case Function::LEN: r = static_cast<float>(str(0).size()); break;
    case Function::LEFT: e = classic::left(str(0), num(1), s), text_result = true; break;
    case Function::RIGHT: e = classic::right(str(0), num(1), s), text_result = true; break;
    case Function::MID:
        e = n > 2 ? classic::mid(str(0), num(1), num(2), s) : classic::mid(str(0), num(1), s);
        text_result = true;
        break;
    case Function::CHR: e = classic::chr(num(0), s), text_result = true; break;
    case Function::ASC: e = classic::asc(str(0), r); break;
    case Function::STR:
        // An integer variable is formatted from its exact value, not from a rounded float.
        s = word(arg(0)) == op::KIND_INT ? classic::str_integer(integer(arg(0))) : classic::str_number(num(0));
        text_result = true;
        break;
    case Function::VAL: e = classic::val(str(0), r); break;
    case Function::POWER: e = classic::power(num(0), num(1), r); break;
    case Function::CONCAT: s = str(0) + str(1), text_result = true; break;
    case Function::TEXT_EQ:
    case Function::TEXT_NE:
    case Function::TEXT_LT:
    case Function::TEXT_GT:
    case Function::TEXT_LE:
    case Function::TEXT_GE: {
        // Byte by byte, a shorter text before a longer one it begins.
        std::string a = str(0), b = str(1);
        int c = 0;
        // Bytes compare as unsigned, so those above 127 sort after ASCII. "AB" and "ABC" agree on
        // two bytes, then the length makes c = -1, so TEXT_LT holds.
        for (size_t k = 0; k < a.size() && k < b.size() && c == 0; ++k)
            c = static_cast<unsigned char>(a[k]) - static_cast<unsigned char>(b[k]);
        if (c == 0) c = a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
        bool t = f == Function::TEXT_EQ   ? c == 0
                 : f == Function::TEXT_NE ? c != 0
                 : f == Function::TEXT_LT ? c < 0
                 : f == Function::TEXT_GT ? c > 0
                 : f == Function::TEXT_LE ? c <= 0
                                          : c >= 0;
        // True is -1, all bits set as an integer, and false is 0.
        r = t ? -1.0f : 0.0f;
        break;
    }
    default: return Error::SYNTAX;
    }
    // A failed function leaves its destination unchanged.
    if (e != Error::NONE) return e;
    // The arguments have been read by now, so the destination may be one of them.
    if (text_result) put_text(dest, s);
    else put_number(dest, r);
    return Error::NONE;
}

}  // namespace quorb::host
