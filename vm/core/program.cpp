// Program objects: the code, variable and stack arrays a host runs.
#include <cstdint>
#include <cstdlib>

#include "core/core.h"

using quorb::vm::run_state;

QUORB_API(void) VM_DeleteProgram(QuorbProgram *program) {
    if (!program) return;
    // A deleted program stops being current, so that a later push of a
    // variable cannot read its freed tables.
    if (run_state.program == program) run_state = {};
    std::free(program->code);
    std::free(program->ints);
    std::free(program->floats);
    std::free(program->stack);
    std::free(program);
}

QUORB_API(QuorbProgram *) VM_AllocProgram(int32_t code_words, int32_t stack_capacity,
                                          int32_t int_count, int32_t float_count) {
    // A negative size asks for more than the heap has, as an unsigned byte
    // count would: the allocation fails.
    if (code_words < 0 || stack_capacity < 0 || int_count < 0 || float_count < 0) return nullptr;
    // calloc of 0 elements may give null; ask for at least one so that an
    // empty table still counts as allocated.
    auto words = [](int32_t n) { return static_cast<size_t>(n > 0 ? n : 1); };
    // A table whose byte count does not fit the address space cannot be had:
    // refused here rather than left to calloc's own overflow check.
    auto fits = [](uint64_t count, uint64_t size) { return count * size <= uint64_t(SIZE_MAX); };
    if (!fits(words(code_words), 4) || !fits(words(int_count), 4) || !fits(words(float_count), 4) ||
        !fits(uint64_t(stack_capacity) + 1, sizeof(QuorbStackEntry)))
        return nullptr;
    auto *p = static_cast<QuorbProgram *>(std::calloc(1, sizeof(QuorbProgram)));
    if (!p) return nullptr;
    p->last_state = -1;
    static_assert(sizeof(QuorbProgram) == 44 && sizeof(QuorbStackEntry) == 12);
    p->code = static_cast<int32_t *>(std::calloc(words(code_words), 4));
    p->ints = static_cast<int32_t *>(std::calloc(words(int_count), 4));
    p->floats = static_cast<float *>(std::calloc(words(float_count), 4));
    p->stack = static_cast<QuorbStackEntry *>(
        std::calloc(static_cast<size_t>(stack_capacity) + 1, sizeof(QuorbStackEntry)));
    if (p->stack) p->stack_capacity = stack_capacity;
    if (!p->code || !p->ints || !p->floats || !p->stack) {
        VM_DeleteProgram(p);
        return nullptr;
    }
    return p;
}

QUORB_API(int32_t) VM_SetPC(QuorbProgram *program, int32_t offset) { return program->pc = offset; }
QUORB_API(int32_t) VM_GetPC(QuorbProgram *program) { return program->pc; }
QUORB_API(int32_t) VM_GetExecutedCycles(QuorbProgram *program) { return program->executed_cycles; }
QUORB_API(int32_t) VM_GetLastExecutionState(QuorbProgram *program) { return program->last_state; }

QUORB_API(void) VM_PokeProgramMemory(QuorbProgram *program, int32_t offset, int32_t value) {
    if (program->code) program->code[offset] = value;
}
QUORB_API(int32_t) VM_PeekProgramMemory(QuorbProgram *program, int32_t offset) {
    return program->code ? program->code[offset] : 0;
}
QUORB_API(void) VM_PokeIntVariable(QuorbProgram *program, int32_t index, int32_t value) {
    if (program->ints) program->ints[index] = value;
}
QUORB_API(int32_t) VM_PeekIntVariable(QuorbProgram *program, int32_t index) {
    return program->ints ? program->ints[index] : 0;
}
QUORB_API(void) VM_PokeFloatVariable(QuorbProgram *program, int32_t index, float value) {
    if (program->floats) program->floats[index] = value;
}
QUORB_API(float) VM_PeekFloatVariable(QuorbProgram *program, int32_t index) {
    return program->floats ? program->floats[index] : 0.0f;
}
