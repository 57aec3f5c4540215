// The interpreter's process-wide run state and the VM stack operations the
// interpreter and the exports share.
#pragma once

#include <cstdint>

#include "quorb_bytecode.h"
#include "core/values.h"
#include "quorb_vm.h"

namespace quorb::vm {

// One set for the whole library: the program VM_Execute last started and the
// registers of the running slice (written back when a slice stops).
struct RunState {
    QuorbProgram *program;  // current program, null before any run or once deleted
    int32_t *code;
    int32_t *ints;
    float *floats;
    int32_t *pc;        // next word to read
    int32_t remaining;  // budget left in the slice
};
extern RunState run_state;

inline bool stack_push(QuorbProgram *p, int32_t kind, int32_t value) {
    int32_t n = p->stack_count;
    if (n >= p->stack_capacity) return false;
    p->stack[n].kind = kind;
    p->stack[n].value = value;
    p->stack_count = n + 1;
    return true;
}

// Pushes a variable named by operand kind and index, read from the given
// tables. An unknown kind still takes a place on the stack (the host counts
// one entry per pushed operand) but as an entry of no kind, which no pop
// accepts, instead of leaving the stale words of an earlier entry there.
inline void stack_push_variable(QuorbProgram *p, const int32_t *ints, const float *floats,
                                int32_t kind, int32_t index) {
    int32_t n = p->stack_count;
    if (n >= p->stack_capacity) return;
    QuorbStackEntry &e = p->stack[n];
    if (kind == op::KIND_INT) {
        e.kind = op::ENTRY_INT;
        e.value = ints[index];
    } else if (kind == op::KIND_FLOAT) {
        e.kind = op::ENTRY_FLOAT;
        e.value = to_int(floats[index]);
    } else if (kind == op::KIND_STRING) {
        e.kind = op::ENTRY_STRING;
        e.value = 0;
    } else {
        e.kind = 0;
        e.value = 0;
    }
    p->stack_count = n + 1;
}

inline int32_t stack_top_kind(const QuorbProgram *p) {
    return p->stack_count > 0 ? p->stack[p->stack_count - 1].kind : -1;
}

// Pops the top entry if its kind is accepted; 0 and no change otherwise.
template <typename Accept>
inline int32_t stack_pop_if(QuorbProgram *p, Accept accept) {
    int32_t n = p->stack_count;
    if (n <= 0 || !accept(p->stack[n - 1].kind)) return 0;
    p->stack_count = n - 1;
    return p->stack[n - 1].value;
}
inline int32_t stack_pop_addr(QuorbProgram *p) {
    return stack_pop_if(p, [](int32_t k) { return k == op::ENTRY_ADDRESS; });
}
inline int32_t stack_pop_int(QuorbProgram *p) {
    return stack_pop_if(p, [](int32_t k) { return k == op::ENTRY_INT || k == op::ENTRY_ADDRESS; });
}
// The stored integer, exactly; callers round it where they store it.
inline double stack_pop_float(QuorbProgram *p) {
    return stack_pop_if(p, [](int32_t k) { return k == op::ENTRY_FLOAT; });
}

}  // namespace quorb::vm
