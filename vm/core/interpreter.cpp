// VM_Execute: one slice of a program, bounded by a budget of counted
// instructions, stopping in front of every instruction left to the host.
#include <cstdint>

#include "core/core.h"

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

    int32_t *pc = code + start;
    int32_t remaining = budget;
    program->last_state = 1;
    if (budget <= 0) goto stop;

    // A variable reference is two words: kind, index.
#define IS_INT(o) (pc[o] == op::KIND_INT)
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
#define PUSH_REF(o) stack_push_variable(program, ints, floats, pc[o], pc[(o) + 1])
#define COUNTED goto counted
#define UNCOUNTED continue
#define BRANCH(cond, target, len) pc = (cond) ? code + (target) : pc + (len)
    // Typed arithmetic: the destination kind picks integer or floating.
#define TYPED(int_op, float_expr)                                         \
    if (IS_INT(1)) {                                                      \
        int32_t a = AS_INT(3), b = AS_INT(5);                             \
        ints[pc[2]] = int_op(a, b);                                       \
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

    for (;;) {
        switch (*pc) {
        // ---- uncounted: moves, arithmetic, JUMP_IF_ZERO ----------------
        case op::MOVE:
            if (pc[3] == op::KIND_INT) {
                if (IS_INT(1)) ints[pc[2]] = ints[pc[4]];
                else floats[pc[2]] = static_cast<float>(ints[pc[4]]);
            } else if (pc[3] == op::KIND_FLOAT) {
                if (IS_INT(1)) ints[pc[2]] = to_int(floats[pc[4]]);
                else floats[pc[2]] = floats[pc[4]];
            } else {
                goto host;  // string move
            }
            pc += 5;
            UNCOUNTED;
        case op::ADD: TYPED(wrap_add, a + b);
        case op::SUB: TYPED(wrap_sub, a - b);
        case op::MUL: TYPED(wrap_mul, a * b);
        case op::DIV: TYPED(wrap_div, b == 0.0 ? 0.0 : a / b);
        case op::ADD_INT: INT_ONLY(wrap_add);
        case op::SUB_INT: INT_ONLY(wrap_sub);
        case op::MUL_INT: INT_ONLY(wrap_mul);
        case op::DIV_INT: INT_ONLY(wrap_div);
        case op::JUMP_IF_ZERO:
            BRANCH(IS_INT(1) ? ints[pc[2]] == 0 : floats[pc[2]] == 0.0f, pc[3], 4);
            UNCOUNTED;

        // ---- counted: increments, logic, comparisons -------------------
        case op::INC:
            if (IS_INT(1)) ints[pc[2]] = wrap_add(ints[pc[2]], 1);
            else floats[pc[2]] = floats[pc[2]] + 1.0f;
            pc += 3;
            COUNTED;
        case op::DEC:
            if (IS_INT(1)) ints[pc[2]] = wrap_sub(ints[pc[2]], 1);
            else floats[pc[2]] = floats[pc[2]] - 1.0f;
            pc += 3;
            COUNTED;
        case op::AND: LOGIC(a & b);
        case op::OR: LOGIC(a | b);
        case op::XOR: LOGIC(a ^ b);
        case op::NOT:
            PUT_INT(1, AS_INT(3) == 0 ? 1 : 0);
            pc += 5;
            COUNTED;
        case op::EQ: COMPARE(==);
        case op::NE: COMPARE(!=);
        case op::LT: COMPARE(<);
        case op::GT: COMPARE(>);
        case op::LE: COMPARE(<=);
        case op::GE: COMPARE(>=);

        // ---- counted: jumps and loops ----------------------------------
        case op::JUMP:
            pc = code + pc[1];
            COUNTED;
        case op::JUMP_IF_FALSE:
        case op::JUMP_IF_FALSE_2:
            BRANCH(AS_INT(1) == 0, pc[3], 4);
            COUNTED;
        case op::NEXT:
            if (IS_INT(1)) {
                int32_t m = wrap_add(ints[pc[2]], 1);
                if (m <= AS_INT(3)) {
                    ints[pc[2]] = m;
                    pc = code + pc[5];
                } else {
                    pc += 6;
                }
            } else {
                float x = floats[pc[2]] + 1.0f;
                if (x <= static_cast<float>(AS_FLOAT(3))) {
                    floats[pc[2]] = x;
                    pc = code + pc[5] + 1;  // a float loop resumes one word past its target
                } else {
                    pc += 6;
                }
            }
            COUNTED;
        case op::JUMP_IF_GT:
            BRANCH(AS_SINGLE(1) > AS_SINGLE(3), pc[5], 6);
            COUNTED;
        case op::JUMP_IF_LT:
            BRANCH(AS_SINGLE(1) < AS_SINGLE(3), pc[5], 6);
            COUNTED;
        case op::JUMP_IF_NOT_NEG:
            BRANCH(AS_SINGLE(1) >= 0.0, pc[5], 6);
            COUNTED;
        case op::JUMP_IF_PAST: {
            double step = AS_SINGLE(1), counter = AS_SINGLE(3), limit = AS_SINGLE(5);
            BRANCH(step >= 0.0 ? counter > limit : counter < limit, pc[7], 8);
            COUNTED;
        }
        case op::SELECT_JUMP: {
            // The table holds one destination per selector value.
            int32_t s = AS_INT(1), n = pc[3] > 0 ? pc[3] : 0;
            BRANCH(s >= 0 && s < n, pc[4 + s], 4 + n);
            COUNTED;
        }

        // ---- counted: subroutines and calls ----------------------------
        case op::GOSUB:
            stack_push(program, op::ENTRY_ADDRESS, location_of(pc + 2));
            pc = code + pc[1];
            COUNTED;
        case op::RETURN:
            if (stack_top_kind(program) != op::ENTRY_ADDRESS) goto fault;
            pc = word_at(stack_pop_addr(program));
            COUNTED;
        case op::CALL: {
            int32_t n = pc[1] > 0 ? pc[1] : 0;
            const int32_t *target = pc + 3 + 2 * n;
            stack_push(program, op::ENTRY_ADDRESS, location_of(target + 1));
            stack_push(program, op::ENTRY_ADDRESS, pc[2]);
            for (int32_t i = 0; i < n; ++i) PUSH_REF(3 + 2 * i);
            pc = code + *target;
            COUNTED;
        }
        case op::RETURN_VALUES: {
            // The count and the return location must both be on top.
            int32_t n = program->stack_count;
            const QuorbStackEntry *s = program->stack;
            if (n < 2 || s[n - 1].kind != op::ENTRY_ADDRESS || s[n - 2].kind != op::ENTRY_ADDRESS)
                goto fault;
            int32_t r = stack_pop_addr(program);
            int32_t *back = word_at(stack_pop_addr(program));
            for (int32_t i = 0; i < r; ++i) PUSH_REF(1 + 2 * i);
            pc = back;
            COUNTED;
        }

        // ---- counted: VM stack traffic ---------------------------------
        case op::PUSH:
            PUSH_REF(1);
            pc += 3;
            COUNTED;
        case op::POP_INT:
            PUT_INT(1, stack_pop_int(program));
            pc += 3;
            COUNTED;
        case op::POP_FLOAT:
            PUT_SINGLE(1, static_cast<float>(stack_pop_float(program)));
            pc += 3;
            COUNTED;
        case op::PUSH_VARS: {
            int32_t n = pc[1] > 0 ? pc[1] : 0;
            for (int32_t i = 0; i < n; ++i) PUSH_REF(2 + 2 * i);
            pc += 2 + 2 * n;
            COUNTED;
        }
        case op::POP_VARS: {
            int32_t n = pc[1] > 0 ? pc[1] : 0;
            for (int32_t i = 0; i < n; ++i) {
                int32_t kind = pc[2 + 2 * i], index = pc[3 + 2 * i];
                int32_t top = stack_top_kind(program);
                if (top != op::ENTRY_INT && top != op::ENTRY_FLOAT) continue;
                if (kind == op::KIND_INT) {
                    ints[index] = stack_pop_if(program, [](int32_t) { return true; });
                } else if (kind == op::KIND_FLOAT) {
                    floats[index] = static_cast<float>(stack_pop_if(program, [](int32_t) { return true; }));
                }
            }
            pc += 2 + 2 * n;
            COUNTED;
        }
        case op::CLEAR_LOCALS: {
            const int32_t *list = code + pc[1];
            for (int32_t i = 0; i < list[0]; ++i) {
                int32_t kind = list[1 + 2 * i], index = list[2 + 2 * i];
                if (kind == op::KIND_INT) ints[index] = 0;
                else if (kind == op::KIND_FLOAT) floats[index] = 0.0f;
            }
            pc += 2;
            COUNTED;
        }
        case op::SAVE_LOCALS: {
            const int32_t *list = code + pc[1];
            for (int32_t i = 0; i < list[0]; ++i)
                stack_push_variable(program, ints, floats, list[1 + 2 * i], list[2 + 2 * i]);
            pc += 2;
            COUNTED;
        }
        case op::RESTORE_LOCALS: {
            const int32_t *list = code + pc[1];
            for (int32_t i = list[0] - 1; i >= 0; --i) {
                int32_t kind = list[1 + 2 * i], index = list[2 + 2 * i];
                if (kind == op::KIND_INT) ints[index] = stack_pop_int(program);
                else if (kind == op::KIND_FLOAT) floats[index] = static_cast<float>(stack_pop_float(program));
            }
            pc += 2;
            COUNTED;
        }

        default:
            goto host;
        }
    counted:
        if (--remaining == 0) goto stop;
    }

#undef IS_INT
#undef AS_INT
#undef AS_FLOAT
#undef AS_SINGLE
#undef PUT_INT
#undef PUT_SINGLE
#undef PUSH_REF
#undef COUNTED
#undef UNCOUNTED
#undef BRANCH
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
