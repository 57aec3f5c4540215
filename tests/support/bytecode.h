// Builds bytecode for tests: opcodes, variable references by kind and index,
// plain words and labels that may be used before they are bound.
//
//     Bytecode b;
//     Label loop = b.label();
//     b.bind(loop).emit(op::INC, I(1)).emit(op::NEXT, I(0), I(3), loop);
//     b.emit(HOST_STOP);
//     b.load(program);
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

#include "quorb_bytecode.h"
#include "quorb_vm.h"

namespace quorb::test {

// An opcode no VM instruction uses: VM_Execute stops in front of it.
inline constexpr int32_t HOST_STOP = 2000;

struct Ref {
    int32_t kind;
    int32_t index;
};
inline Ref I(int32_t index) { return {op::KIND_INT, index}; }
inline Ref F(int32_t index) { return {op::KIND_FLOAT, index}; }
inline Ref S(int32_t index) { return {op::KIND_STRING, index}; }

struct Label {
    int id;
};

class Bytecode {
public:
    // Word offset of the next word emitted.
    int32_t here() const { return static_cast<int32_t>(words_.size()); }

    Label label();
    Bytecode &bind(Label l);
    // Offset a bound label stands for.
    int32_t offset(Label l) const;

    Bytecode &word(int32_t w);
    Bytecode &ref(Ref r);
    // A target word: the label's offset, filled in when the label is bound.
    Bytecode &target(Label l);

    // One instruction: opcode then its operands in order (words, refs, labels).
    template <typename... Operands>
    Bytecode &emit(int32_t opcode, Operands... operands) {
        word(opcode);
        (put(operands), ...);
        return *this;
    }

    // A variable list (count, then kind/index pairs) at the current offset.
    Bytecode &vars(std::initializer_list<Ref> refs);

    // The finished words; every label used must be bound.
    const std::vector<int32_t> &words() const;

    // Pokes the words into the program from offset 0.
    void load(QuorbProgram *program) const;

private:
    void put(int32_t w) { word(w); }
    void put(Ref r) { ref(r); }
    void put(Label l) { target(l); }

    std::vector<int32_t> words_;
    std::vector<int32_t> bound_;  // per label: offset or -1
    std::vector<std::pair<int32_t, int>> fixups_;  // word offset, label
};

}  // namespace quorb::test
