// The VM stack as the host sees it.
#include "core/core.h"

using namespace quorb::vm;

QUORB_API(int32_t) VM_Stack_Push_Address(QuorbProgram *program, int32_t value) {
    stack_push(program, quorb::op::ENTRY_ADDRESS, value);
    return program->stack_count;
}

// Variables come from the current program (the one last run), the entry goes
// onto the given program's stack. Before any run, or once the current program
// has been deleted, there is no current program: the given program's own
// tables are read rather than freed or missing ones.
QUORB_API(void) VM_Stack_Push_Variable(QuorbProgram *program, int32_t kind, int32_t index) {
    const QuorbProgram *from = run_state.program ? run_state.program : program;
    stack_push_variable(program, from->ints, from->floats, kind, index);
}

QUORB_API(int32_t) VM_Stack_Pop_Addr(QuorbProgram *program) { return stack_pop_addr(program); }
QUORB_API(int32_t) VM_Stack_Pop_INT(QuorbProgram *program) { return stack_pop_int(program); }

QUORB_API(int32_t) VM_Stack_Peek(QuorbProgram *program, int32_t word_index) {
    if (!program->stack) return 0;
    return reinterpret_cast<const int32_t *>(program->stack)[word_index];
}

QUORB_API(int32_t) VM_GetStackMaxSize(QuorbProgram *program) { return program->stack_capacity; }
QUORB_API(int32_t) VM_GetStackCurrentSize(QuorbProgram *program) { return program->stack_count; }
