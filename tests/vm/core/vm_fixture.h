// A program to run small bytecode in, through the exports only.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/bytecode.h"

namespace quorb::test {

// A variable and a value for it (the value is converted to the variable's type).
struct Var {
    Ref ref;
    double value;
};

class Vm {
public:
    explicit Vm(int32_t code = 256, int32_t stack = 16, int32_t ints = 16, int32_t floats = 16)
        : p(VM_AllocProgram(code, stack, ints, floats)) {}
    ~Vm() { VM_DeleteProgram(p); }
    Vm(const Vm &) = delete;
    Vm &operator=(const Vm &) = delete;

    void set(const Var &v) const {
        if (v.ref.kind == op::KIND_INT) VM_PokeIntVariable(p, v.ref.index, static_cast<int32_t>(v.value));
        else VM_PokeFloatVariable(p, v.ref.index, static_cast<float>(v.value));
    }
    void set(const std::vector<Var> &vars) const {
        for (const Var &v : vars) set(v);
    }
    int32_t i(int32_t index) const { return VM_PeekIntVariable(p, index); }
    float f(int32_t index) const { return VM_PeekFloatVariable(p, index); }
    // Expects every variable to hold its value exactly.
    void expect(const std::vector<Var> &vars) const {
        for (const Var &v : vars) {
            if (v.ref.kind == op::KIND_INT)
                EXPECT_EQ(i(v.ref.index), static_cast<int32_t>(v.value)) << "integer " << v.ref.index;
            else
                EXPECT_EQ(f(v.ref.index), static_cast<float>(v.value)) << "float " << v.ref.index;
        }
    }
    int32_t run(const Bytecode &b, int32_t budget = 1000, int32_t start = 0) const {
        b.load(p);
        return VM_Execute(p, start, budget);
    }
    int32_t state() const { return VM_GetLastExecutionState(p); }
    int32_t cycles() const { return VM_GetExecutedCycles(p); }
    int32_t depth() const { return VM_GetStackCurrentSize(p); }
    // Kind and value of stack entry i (0 is the bottom).
    int32_t entry_kind(int32_t e) const { return VM_Stack_Peek(p, 3 * e + 1); }
    int32_t entry_value(int32_t e) const { return VM_Stack_Peek(p, 3 * e + 2); }

    QuorbProgram *p;
};

// Location of a code word as the VM keeps it in an address entry.
inline int32_t location(QuorbProgram *p, int32_t offset) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p->code + offset));
}

}  // namespace quorb::test
