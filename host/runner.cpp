#include "runner.h"

#include <charconv>
#include <vector>

#include "core/opcodes.h"
#include "host_ops.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

namespace op = quorb::op;

std::string number(float f) {
    char buf[32];
    auto r = std::to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

class Runner {
public:
    Runner(const Assembly &a, std::ostream &out, bool trace)
        : a_(a), out_(out), strings_(a.string_init), trace_(trace) {}

    RunReport go() {
        RunReport rep;
        auto count = [](size_t n) { return static_cast<int32_t>(n > 0 ? n : 1); };
        p_ = VM_AllocProgram(static_cast<int32_t>(a_.code.size()), a_.stack_capacity, count(a_.int_names.size()),
                             count(a_.float_names.size()));
        if (!p_) {
            rep.error = "out of memory";
            return rep;
        }
        for (size_t i = 0; i < a_.code.size(); ++i) VM_PokeProgramMemory(p_, static_cast<int32_t>(i), a_.code[i]);
        for (size_t i = 0; i < a_.int_init.size(); ++i) VM_PokeIntVariable(p_, static_cast<int32_t>(i), a_.int_init[i]);
        for (size_t i = 0; i < a_.float_init.size(); ++i)
            VM_PokeFloatVariable(p_, static_cast<int32_t>(i), a_.float_init[i]);

        int32_t at = 0;
        while (rep.error.empty() && !rep.ended) {
            int32_t from = at;
            at = VM_Execute(p_, at, a_.slice_budget > 0 ? a_.slice_budget : 1);
            ++rep.slices;
            rep.cycles += VM_GetExecutedCycles(p_);
            if (trace_)
                out_ << "[slice " << rep.slices << ": " << from << " -> " << at << ", state "
                     << VM_GetLastExecutionState(p_) << ", " << VM_GetExecutedCycles(p_) << " cycles, stack "
                     << VM_GetStackCurrentSize(p_) << "]\n";
            if (VM_GetLastExecutionState(p_) == 1) continue;  // budget used: periodic work would go here
            ++rep.host_instructions;
            at = host_instruction(at, rep);
        }
        VM_DeleteProgram(p_);
        return rep;
    }

private:
    int32_t word(int32_t at) const { return VM_PeekProgramMemory(p_, at); }

    std::string item(int32_t kind, int32_t index) const {
        if (kind == op::KIND_INT) return std::to_string(VM_PeekIntVariable(p_, index));
        if (kind == op::KIND_STRING) return strings_.at(static_cast<size_t>(index));
        return number(VM_PeekFloatVariable(p_, index));
    }

    // Carries out the instruction at `at`; returns where to resume.
    int32_t host_instruction(int32_t at, RunReport &rep) {
        int32_t code = word(at);
        switch (code) {
        case HOST_PRINT: {
            int32_t n = word(at + 1);
            for (int32_t i = 0; i < n; ++i)
                out_ << (i ? " " : "") << item(word(at + 2 + 2 * i), word(at + 3 + 2 * i));
            out_ << '\n';
            return at + 2 + 2 * n;
        }
        case HOST_END:
            rep.ended = true;
            return at;
        case op::MOVE:  // a string move: the VM leaves strings to the host
            if (word(at + 1) != op::KIND_STRING || word(at + 3) != op::KIND_STRING) {
                rep.error = "MOVE between a string and a number at " + std::to_string(at);
                return at;
            }
            strings_.at(static_cast<size_t>(word(at + 2))) = strings_.at(static_cast<size_t>(word(at + 4)));
            return at + 5;
        default:
            rep.error = (code == op::RETURN || code == op::RETURN_VALUES)
                            ? "return with no return location on the stack at " + std::to_string(at)
                            : "unknown instruction " + std::to_string(code) + " at " + std::to_string(at);
            return at;
        }
    }

    const Assembly &a_;
    std::ostream &out_;
    std::vector<std::string> strings_;
    bool trace_;
    QuorbProgram *p_ = nullptr;
};

}  // namespace

RunReport run(const Assembly &program, std::ostream &out, bool trace) { return Runner(program, out, trace).go(); }

}  // namespace quorb::host
