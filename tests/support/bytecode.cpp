/*
 * Assembles a flat list of 32-bit words in which a label may be used before it has a place. bound_
 * holds each label's offset or -1; a target used too early leaves a 0 and an entry in fixups_,
 * which bind() patches later. words(), and load() through it, throw while a used label is unbound.
 */
#include "support/bytecode.h"

#include <stdexcept>

namespace quorb::test {

Label Bytecode::label() {
    bound_.push_back(-1);
    return Label{static_cast<int>(bound_.size()) - 1};
}

Bytecode &Bytecode::bind(Label l) {
    if (bound_.at(l.id) >= 0) throw std::logic_error("label bound twice");
    bound_[l.id] = here();
    for (auto &[at, id] : fixups_)
        if (id == l.id) words_[at] = here();
    return *this;
}

int32_t Bytecode::offset(Label l) const {
    if (bound_.at(l.id) < 0) throw std::logic_error("label not bound");
    return bound_[l.id];
}

Bytecode &Bytecode::word(int32_t w) {
    words_.push_back(w);
    return *this;
}

Bytecode &Bytecode::ref(Ref r) { return word(r.kind).word(r.index); }

Bytecode &Bytecode::target(Label l) {
    int32_t at = bound_.at(l.id);
    // here() is taken before word() appends, so it is the placeholder's own offset: a target at
    // word 5 holds 0 until its label is bound at, say, word 9, and then holds 9.
    if (at < 0) fixups_.emplace_back(here(), l.id);
    return word(at < 0 ? 0 : at);
}

Bytecode &Bytecode::vars(std::initializer_list<Ref> refs) {
    word(static_cast<int32_t>(refs.size()));
    for (Ref r : refs) ref(r);
    return *this;
}

const std::vector<int32_t> &Bytecode::words() const {
    for (auto &[at, id] : fixups_)
        if (bound_[id] < 0) throw std::logic_error("label used but never bound");
    return words_;
}

void Bytecode::load(QuorbProgram *program) const {
    const std::vector<int32_t> &w = words();
    for (size_t i = 0; i < w.size(); ++i) VM_PokeProgramMemory(program, static_cast<int32_t>(i), w[i]);
}

}  // namespace quorb::test
