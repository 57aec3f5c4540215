// VM_Execute: one slice of a program, bounded by a budget of counted
// instructions, stopping in front of every instruction left to the host.
#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "core/core.h"

// Keep one dispatch jump per handler: merged tails would put every
// instruction behind a single, poorly predicted indirect jump.
#if !defined(__clang__)
#pragma GCC optimize("no-crossjumping")
#endif

namespace quorb::vm {

RunState run_state;

namespace {

// Return locations on the VM stack are absolute code addresses.
inline int32_t location_of(const int32_t *word) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(word));
}
inline int32_t *word_at(int32_t location) {
    return reinterpret_cast<int32_t *>(static_cast<uintptr_t>(static_cast<uint32_t>(location)));
}

// Indexed by the opcode word itself, from 0: one unsigned compare against
// LAST sends every other word, negative ones included, to the host.
struct Dispatch {
    const void *at[op::LAST + 1];
};
struct Handler {
    int32_t opcode;
    const void *label;
};
Dispatch dispatch_table(const void *host, std::initializer_list<Handler> handlers) {
    Dispatch d;
    for (const void *&at : d.at) at = host;
    for (const Handler &h : handlers) d.at[h.opcode] = h.label;
    return d;
}

// What an instruction works on besides its own words. The instructions that
// walk lists of operands run out of line, so that the dispatch loop keeps its
// few registers for the program counter and the budget.
struct Frame {
    QuorbProgram *program;
    int32_t *code;
    int32_t *ints;
    float *floats;
};

inline void push_ref(const Frame &f, const int32_t *ref) {
    stack_push_variable(f.program, f.ints, f.floats, ref[0], ref[1]);
}

// NEXT with a float counter or a float limit.
[[gnu::noinline]] int32_t *do_next_mixed(const Frame &f, int32_t *pc) {
    if (pc[1] == op::KIND_INT) {
        int32_t m = wrap_add(f.ints[pc[2]], 1);
        if (m > to_int(f.floats[pc[4]])) return pc + 6;
        f.ints[pc[2]] = m;
        return f.code + pc[5];
    }
    float x = f.floats[pc[2]] + 1.0f;
    float limit = pc[3] == op::KIND_INT ? static_cast<float>(f.ints[pc[4]]) : f.floats[pc[4]];
    if (!(x <= limit)) return pc + 6;
    f.floats[pc[2]] = x;
    return f.code + pc[5] + 1;  // a float loop resumes one word past its target
}

[[gnu::noinline]] int32_t *do_call(const Frame &f, int32_t *pc) {
    int32_t n = pc[1] > 0 ? pc[1] : 0;
    int32_t *target = pc + 3 + 2 * n;
    stack_push(f.program, op::ENTRY_ADDRESS, location_of(target + 1));
    stack_push(f.program, op::ENTRY_ADDRESS, pc[2]);
    for (int32_t i = 0; i < n; ++i) push_ref(f, pc + 3 + 2 * i);
    return f.code + *target;
}

// Null when the count and the return location are not both on top.
[[gnu::noinline]] int32_t *do_return_values(const Frame &f, int32_t *pc) {
    QuorbProgram *p = f.program;
    int32_t n = p->stack_count;
    const QuorbStackEntry *s = p->stack;
    if (n < 2 || s[n - 1].kind != op::ENTRY_ADDRESS || s[n - 2].kind != op::ENTRY_ADDRESS) return nullptr;
    int32_t r = stack_pop_addr(p);
    int32_t *back = word_at(stack_pop_addr(p));
    for (int32_t i = 0; i < r; ++i) push_ref(f, pc + 1 + 2 * i);
    return back;
}

[[gnu::noinline]] int32_t *do_push_vars(const Frame &f, int32_t *pc) {
    int32_t n = pc[1] > 0 ? pc[1] : 0;
    for (int32_t i = 0; i < n; ++i) push_ref(f, pc + 2 + 2 * i);
    return pc + 2 + 2 * n;
}

[[gnu::noinline]] int32_t *do_pop_vars(const Frame &f, int32_t *pc) {
    QuorbProgram *p = f.program;
    int32_t n = pc[1] > 0 ? pc[1] : 0;
    for (int32_t i = 0; i < n; ++i) {
        int32_t kind = pc[2 + 2 * i], index = pc[3 + 2 * i];
        int32_t top = stack_top_kind(p);
        if (top != op::ENTRY_INT && top != op::ENTRY_FLOAT) continue;
        auto any = [](int32_t) { return true; };
        if (kind == op::KIND_INT) f.ints[index] = stack_pop_if(p, any);
        else if (kind == op::KIND_FLOAT) f.floats[index] = static_cast<float>(stack_pop_if(p, any));
    }
    return pc + 2 + 2 * n;
}

[[gnu::noinline]] void do_clear_locals(const Frame &f, const int32_t *list) {
    for (int32_t i = 0; i < list[0]; ++i) {
        int32_t kind = list[1 + 2 * i], index = list[2 + 2 * i];
        if (kind == op::KIND_INT) f.ints[index] = 0;
        else if (kind == op::KIND_FLOAT) f.floats[index] = 0.0f;
    }
}

// Saving and restoring locals: integers, the usual case, go straight to and
// from the stack in the handler itself (inline); the first entry that is
// not one, and a stack without room, hand the rest of the list to the
// one-entry path.
[[gnu::always_inline]] inline int32_t save_ints(const Frame &f, const int32_t *list) {
    QuorbProgram *p = f.program;
    const int32_t count = list[0], n = p->stack_count;
    int32_t i = 0;
    if (count <= p->stack_capacity - n) {
        QuorbStackEntry *s = p->stack + n;
        for (; i < count && list[1 + 2 * i] == op::KIND_INT; ++i) {
            s[i].kind = op::ENTRY_INT;
            s[i].value = f.ints[list[2 + 2 * i]];
        }
        p->stack_count = n + i;
    }
    return i;
}
[[gnu::noinline]] void save_rest(const Frame &f, const int32_t *list, int32_t i) {
    for (; i < list[0]; ++i) push_ref(f, list + 1 + 2 * i);
}

// In reverse order of the save; integers from integer (or address) entries.
// Returns the index of the first item left, or -1.
[[gnu::always_inline]] inline int32_t restore_ints(const Frame &f, const int32_t *list) {
    QuorbProgram *p = f.program;
    const QuorbStackEntry *s = p->stack;
    int32_t i = list[0] - 1, n = p->stack_count;
    for (; i >= 0 && n > 0 && list[1 + 2 * i] == op::KIND_INT &&
           (s[n - 1].kind == op::ENTRY_INT || s[n - 1].kind == op::ENTRY_ADDRESS);
         --i)
        f.ints[list[2 + 2 * i]] = s[--n].value;
    p->stack_count = n;
    return i;
}
[[gnu::noinline]] void restore_rest(const Frame &f, const int32_t *list, int32_t i) {
    for (; i >= 0; --i) {
        int32_t kind = list[1 + 2 * i], index = list[2 + 2 * i];
        if (kind == op::KIND_INT) f.ints[index] = stack_pop_int(f.program);
        else if (kind == op::KIND_FLOAT) f.floats[index] = static_cast<float>(stack_pop_float(f.program));
    }
}

}  // namespace
}  // namespace quorb::vm

using namespace quorb::vm;
namespace op = quorb::op;

QUORB_API(int32_t) VM_Execute(QuorbProgram *program, int32_t start, int32_t budget) {
    // The arrays are taken up once; everything below works on these locals.
    int32_t *const code = program->code;
    int32_t *const ints = program->ints;
    float *const floats = program->floats;
    run_state.program = program;
    run_state.code = code;
    run_state.ints = ints;
    run_state.floats = floats;
    const Frame frame{program, code, ints, floats};

    // Opcode -> handler; every code not listed is the host's.
    static const Dispatch handlers = dispatch_table(&&host, {
        // moves and arithmetic, uncounted
        {op::MOVE, &&L_MOVE},
        {op::ADD, &&L_ADD},
        {op::SUB, &&L_SUB},
        {op::MUL, &&L_MUL},
        {op::DIV, &&L_DIV},
        {op::ADD_INT, &&L_ADD_INT},
        {op::SUB_INT, &&L_SUB_INT},
        {op::MUL_INT, &&L_MUL_INT},
        {op::DIV_INT, &&L_DIV_INT},
        {op::JUMP_IF_ZERO, &&L_JUMP_IF_ZERO},
        // increments, logic and comparisons
        {op::INC, &&L_INC},
        {op::DEC, &&L_DEC},
        {op::AND, &&L_AND},
        {op::OR, &&L_OR},
        {op::XOR, &&L_XOR},
        {op::NOT, &&L_NOT},
        {op::EQ, &&L_EQ},
        {op::NE, &&L_NE},
        {op::LT, &&L_LT},
        {op::GT, &&L_GT},
        {op::LE, &&L_LE},
        {op::GE, &&L_GE},
        // jumps and loops
        {op::JUMP, &&L_JUMP},
        {op::JUMP_IF_FALSE, &&L_JUMP_IF_FALSE},
        {op::JUMP_IF_FALSE_2, &&L_JUMP_IF_FALSE_2},
        {op::NEXT, &&L_NEXT},
        {op::JUMP_IF_GT, &&L_JUMP_IF_GT},
        {op::JUMP_IF_LT, &&L_JUMP_IF_LT},
        {op::JUMP_IF_NOT_NEG, &&L_JUMP_IF_NOT_NEG},
        {op::JUMP_IF_PAST, &&L_JUMP_IF_PAST},
        {op::SELECT_JUMP, &&L_SELECT_JUMP},
        // subroutines and calls
        {op::GOSUB, &&L_GOSUB},
        {op::RETURN, &&L_RETURN},
        {op::CALL, &&L_CALL},
        {op::RETURN_VALUES, &&L_RETURN_VALUES},
        // VM stack
        {op::PUSH, &&L_PUSH},
        {op::POP_INT, &&L_POP_INT},
        {op::POP_FLOAT, &&L_POP_FLOAT},
        {op::PUSH_VARS, &&L_PUSH_VARS},
        {op::POP_VARS, &&L_POP_VARS},
        {op::CLEAR_LOCALS, &&L_CLEAR_LOCALS},
        {op::SAVE_LOCALS, &&L_SAVE_LOCALS},
        {op::RESTORE_LOCALS, &&L_RESTORE_LOCALS},
    });

    int32_t *pc = code + start;
    int32_t remaining = budget;
    // The last target NEXT or JUMP took, as a code word and as an address: a
    // loop that goes round again compares the word instead of waiting for
    // the address worked out from it, so the next instruction's operands can
    // be fetched at once. Always jump_at == code + jump_word.
    int32_t jump_word = 0;
    int32_t *jump_at = code;
    program->last_state = 1;
    if (budget <= 0) goto stop;

    // A variable reference is two words, kind and index, at pc[o] and pc[o + 1].
    // Integer operands are laid out on the straight path.
#define IS_INT(o) __builtin_expect(pc[o] == op::KIND_INT, 1)
#define AS_INT(o) (IS_INT(o) ? ints[pc[(o) + 1]] : to_int(floats[pc[(o) + 1]]))
#define AS_FLOAT(o) (IS_INT(o) ? static_cast<double>(ints[pc[(o) + 1]]) : static_cast<double>(floats[pc[(o) + 1]]))
#define AS_SINGLE(o) static_cast<double>(static_cast<float>(AS_FLOAT(o)))
#define PUT_INT(o, v)                                                     \
    do {                                                                  \
        int32_t v_ = (v);                                                 \
        if (IS_INT(o)) ints[pc[(o) + 1]] = v_;                            \
        else floats[pc[(o) + 1]] = static_cast<float>(v_);                \
    } while (0)
#define PUT_SINGLE(o, v)                                                  \
    do {                                                                  \
        float v_ = (v);                                                   \
        if (IS_INT(o)) ints[pc[(o) + 1]] = to_int(v_);                    \
        else floats[pc[(o) + 1]] = v_;                                    \
    } while (0)
#define PUSH_REF(o) push_ref(frame, pc + (o))
    // Threaded dispatch: every handler ends in its own jump through the table.
#define DISPATCH()                                                        \
    do {                                                                  \
        uint32_t i_ = static_cast<uint32_t>(*pc);                         \
        if (i_ > static_cast<uint32_t>(op::LAST)) goto host;              \
        goto *handlers.at[i_];                                            \
    } while (0)
#define COUNTED                                                           \
    do {                                                                  \
        if (--remaining == 0) goto stop;                                  \
        DISPATCH();                                                       \
    } while (0)
#define UNCOUNTED DISPATCH()
#define BRANCH(cond, target, len) pc = (cond) ? code + (target) : pc + (len)
    // A jump to a code word through the one-entry target cache. The update is a
    // real branch: a conditional move would make the address wait for the
    // word again.
#define JUMP_TO(word)                                                     \
    do {                                                                  \
        int32_t w_ = (word);                                              \
        if (__builtin_expect(w_ != jump_word, 0)) {                       \
            asm volatile("" : "+r"(w_));                                  \
            jump_word = w_;                                               \
            jump_at = code + w_;                                          \
        }                                                                 \
        pc = jump_at;                                                     \
    } while (0)
    // Typed arithmetic: the destination kind picks integer or floating.
    // Two single-precision operands are worked on in single precision: one
    // operation of two floats rounded once to single gives the same value
    // as the operation rounded first to double, then to single (double has
    // more than twice single's precision plus two bits), and it keeps the
    // conversions off a running sum's chain.
#define TYPED(int_op, float_expr)                                         \
    if (IS_INT(1)) {                                                      \
        int32_t a = AS_INT(3), b = AS_INT(5);                             \
        ints[pc[2]] = int_op(a, b);                                       \
    } else if (pc[3] == op::KIND_FLOAT && pc[5] == op::KIND_FLOAT) {      \
        float a = floats[pc[4]], b = floats[pc[6]];                       \
        floats[pc[2]] = static_cast<float>(float_expr);                   \
    } else {                                                              \
        double a = AS_FLOAT(3), b = AS_FLOAT(5);                          \
        floats[pc[2]] = static_cast<float>(float_expr);                   \
    }                                                                     \
    pc += 7;                                                              \
    UNCOUNTED
    // Integer-only arithmetic: indexes a, b, destination.
#define INT_ONLY(int_op)                                                  \
    ints[pc[3]] = int_op(ints[pc[1]], ints[pc[2]]);                       \
    pc += 4;                                                              \
    UNCOUNTED
#define LOGIC(expr)                                                       \
    {                                                                     \
        int32_t a = AS_INT(3), b = AS_INT(5);                             \
        PUT_INT(1, (expr));                                               \
    }                                                                     \
    pc += 7;                                                              \
    COUNTED
    // Comparisons: a at full precision, b rounded to single precision.
#define COMPARE(rel)                                                      \
    {                                                                     \
        double a = AS_FLOAT(3), b = AS_SINGLE(5);                         \
        PUT_INT(1, (a rel b) ? 1 : 0);                                    \
    }                                                                     \
    pc += 7;                                                              \
    COUNTED

    DISPATCH();

        // ---- uncounted: moves, arithmetic, JUMP_IF_ZERO ----------------
        L_MOVE:
            if (pc[3] == op::KIND_INT) {
                if (IS_INT(1)) ints[pc[2]] = ints[pc[4]];
                else floats[pc[2]] = static_cast<float>(ints[pc[4]]);
            } else if (pc[3] == op::KIND_FLOAT) {
                if (IS_INT(1)) ints[pc[2]] = to_int(floats[pc[4]]);
                else std::memcpy(&floats[pc[2]], &floats[pc[4]], 4);  // the bits as they are
            } else {
                goto host;  // string move
            }
            pc += 5;
            UNCOUNTED;
        L_ADD: TYPED(wrap_add, a + b);
        L_SUB: TYPED(wrap_sub, a - b);
        L_MUL: TYPED(wrap_mul, a * b);
        L_DIV: TYPED(wrap_div, b == 0 ? 0 : a / b);
        L_ADD_INT: INT_ONLY(wrap_add);
        L_SUB_INT: INT_ONLY(wrap_sub);
        L_MUL_INT: INT_ONLY(wrap_mul);
        L_DIV_INT: INT_ONLY(wrap_div);
        L_JUMP_IF_ZERO:
            BRANCH(IS_INT(1) ? ints[pc[2]] == 0 : floats[pc[2]] == 0.0f, pc[3], 4);
            UNCOUNTED;

        // ---- counted: increments, logic, comparisons -------------------
        L_INC:
            if (IS_INT(1)) ints[pc[2]] = wrap_add(ints[pc[2]], 1);
            else floats[pc[2]] = floats[pc[2]] + 1.0f;
            pc += 3;
            COUNTED;
        L_DEC:
            if (IS_INT(1)) ints[pc[2]] = wrap_sub(ints[pc[2]], 1);
            else floats[pc[2]] = floats[pc[2]] - 1.0f;
            pc += 3;
            COUNTED;
        L_AND: LOGIC(a & b);
        L_OR: LOGIC(a | b);
        L_XOR: LOGIC(a ^ b);
        L_NOT:
            PUT_INT(1, AS_INT(3) == 0 ? 1 : 0);
            pc += 5;
            COUNTED;
        L_EQ: COMPARE(==);
        L_NE: COMPARE(!=);
        L_LT: COMPARE(<);
        L_GT: COMPARE(>);
        L_LE: COMPARE(<=);
        L_GE: COMPARE(>=);

        // ---- counted: jumps and loops ----------------------------------
        L_JUMP:
            JUMP_TO(pc[1]);
            COUNTED;
        L_JUMP_IF_FALSE:
        L_JUMP_IF_FALSE_2:
            BRANCH(AS_INT(1) == 0, pc[3], 4);
            COUNTED;
        L_NEXT:
            if (IS_INT(1) && IS_INT(3)) {
                int32_t *counter = &ints[pc[2]];
                int32_t m = wrap_add(*counter, 1);
                if (__builtin_expect(m <= ints[pc[4]], 1)) {
                    *counter = m;
                    JUMP_TO(pc[5]);
                } else {
                    pc += 6;
                }
            } else {
                pc = do_next_mixed(frame, pc);
            }
            COUNTED;
        L_JUMP_IF_GT:
            BRANCH(AS_SINGLE(1) > AS_SINGLE(3), pc[5], 6);
            COUNTED;
        L_JUMP_IF_LT:
            BRANCH(AS_SINGLE(1) < AS_SINGLE(3), pc[5], 6);
            COUNTED;
        L_JUMP_IF_NOT_NEG:
            BRANCH(AS_SINGLE(1) >= 0.0, pc[5], 6);
            COUNTED;
        L_JUMP_IF_PAST: {
            double step = AS_SINGLE(1), counter = AS_SINGLE(3), limit = AS_SINGLE(5);
            BRANCH(step >= 0.0 ? counter > limit : counter < limit, pc[7], 8);
            COUNTED;
        }
        L_SELECT_JUMP: {
            // The table holds one destination per selector value.
            int32_t s = AS_INT(1), n = pc[3] > 0 ? pc[3] : 0;
            BRANCH(s >= 0 && s < n, pc[4 + s], 4 + n);
            COUNTED;
        }

        // ---- counted: subroutines and calls ----------------------------
        L_GOSUB:
            stack_push(program, op::ENTRY_ADDRESS, location_of(pc + 2));
            pc = code + pc[1];
            COUNTED;
        L_RETURN:
            if (stack_top_kind(program) != op::ENTRY_ADDRESS) goto fault;
            pc = word_at(stack_pop_addr(program));
            COUNTED;
        L_CALL:
            pc = do_call(frame, pc);
            COUNTED;
        L_RETURN_VALUES: {
            int32_t *back = do_return_values(frame, pc);
            if (!back) goto fault;
            pc = back;
            COUNTED;
        }

        // ---- counted: VM stack traffic ---------------------------------
        L_PUSH:
            PUSH_REF(1);
            pc += 3;
            COUNTED;
        L_POP_INT:
            PUT_INT(1, stack_pop_int(program));
            pc += 3;
            COUNTED;
        L_POP_FLOAT:
            PUT_SINGLE(1, static_cast<float>(stack_pop_float(program)));
            pc += 3;
            COUNTED;
        L_PUSH_VARS:
            pc = do_push_vars(frame, pc);
            COUNTED;
        L_POP_VARS:
            pc = do_pop_vars(frame, pc);
            COUNTED;
        L_CLEAR_LOCALS:
            do_clear_locals(frame, code + pc[1]);
            pc += 2;
            COUNTED;
        L_SAVE_LOCALS: {
            const int32_t *list = code + pc[1];
            int32_t done = save_ints(frame, list);
            if (__builtin_expect(done < list[0], 0)) save_rest(frame, list, done);
            pc += 2;
            COUNTED;
        }
        L_RESTORE_LOCALS: {
            const int32_t *list = code + pc[1];
            int32_t left = restore_ints(frame, list);
            if (__builtin_expect(left >= 0, 0)) restore_rest(frame, list, left);
            pc += 2;
            COUNTED;
        }

#undef IS_INT
#undef AS_INT
#undef AS_FLOAT
#undef AS_SINGLE
#undef PUT_INT
#undef PUT_SINGLE
#undef PUSH_REF
#undef DISPATCH
#undef COUNTED
#undef UNCOUNTED
#undef BRANCH
#undef JUMP_TO
#undef TYPED
#undef INT_ONLY
#undef LOGIC
#undef COMPARE

fault:  // a return with no return location on top: left for the host to report
host:
    program->last_state = 0;
stop:
    run_state.pc = pc;
    run_state.remaining = remaining;
    program->executed_cycles = budget - remaining;
    return static_cast<int32_t>(pc - code);
}
