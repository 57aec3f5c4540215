/*
 * Walks a parsed program's tree and fills a program image with instruction words, variables,
 * constants and a line table. The main program comes first, then the procedures, then the stops
 * for runaway calls, the Data table and the variable lists; jump targets are filled in at the end.
 * Expressions come back as small values, either constants not yet in a variable or references to
 * one, which statements store before giving their temporaries back. Several shortcuts rewrite the
 * last words emitted, so they first check that no label or line entry stands there. An error
 * unwinds to the statement in hand, and generation goes on.
 */
#include "gen.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <set>
#include <unordered_map>

#include "fold.h"
#include "host_constants.h"
#include "host_ops.h"
#include "lexer.h"
#include "quorb_bytecode.h"
#include "exports.h"
#include "export_signature.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace quorb::compiler {
namespace {

namespace op = quorb::op;
using host::HostOpInfo;

// Both export lists become one table, each entry's signature taken from the declared type of the
// function itself. An entry's position in the table is the number that call_export() writes into
// the code, so the order of the lists is part of what the runner must agree on.
#define QUORB_COMPILER_EXPORT(ret, name, bytes, params) host::Signature<decltype(&name)>::info(#name),
constexpr host::ExportInfo kExports[] = {QUORB_VM_EXPORTS(QUORB_COMPILER_EXPORT) QUORB_OLVANE_EXPORTS(QUORB_COMPILER_EXPORT)};
#undef QUORB_COMPILER_EXPORT

// A value during generation: a constant (not yet in a variable) or a
// variable reference.
struct Val {
    Type t;
    bool c = false;  // a constant: i, f or s hold it
    int32_t i = 0;
    float f = 0;
    int32_t s = -1;  // a String constant: its text in the generator's texts (a Val stays a plain value)
    // On a constant, a kind of 0 means need() has not yet given it a variable. Once the kind is
    // set, need() hands the value back unchanged.
    int32_t kind = 0, index = 0;  // the reference once it is in a variable
};

// What a name stands for. A scalar's index is in the table of its own type; an array or record has
// the index of an Integer that holds its bank handle, whatever the element type. A constant has no
// variable here: its value is in cval, and index means nothing.
struct Var {
    enum Kind { SCALAR, ARRAY, RECORD, CONST } kind = SCALAR;
    Type t;
    int32_t index = 0;  // the variable (arrays and records: the integer holding the bank handle)
    int ndims = 0;
    // A variable whose read flag is still false at the end of its scope is reported by
    // warn_unused(), so code that uses a variable without going through scalar() has to set the
    // flag itself.
    bool read = false, declared = false;
    bool param = false;  // a procedure's parameter (an array one is the caller's array)
    Pos pos;
    std::string name;
    Val cval;
};

// The names and variables of the main program or of one procedure. The ints, floats and strings
// lists are what function() turns into its save and clear lists, so a variable made while scope_
// is null, such as a Global, is in none of them and survives calls untouched.
struct Scope {
    std::unordered_map<int32_t, Var> vars;  // by name number
    std::map<std::string, int> labels;           // label name -> label id
    std::map<std::string, Pos> label_pos;
    std::vector<int32_t> ints, floats, strings;  // every variable of the scope, temps included
    std::vector<int32_t> temp_int, temp_float, temp_string;
    // How many entries of each temporary pool are given out in the statement at hand. With
    // used_int at 2, entries 0 and 1 are busy and entry 2 is the next to go.
    size_t used_int = 0, used_float = 0, used_string = 0;
    // The highest used count seen at any procedure call of this scope. Pool entries from here on
    // are free whenever a call runs, so a recursive procedure need not save them.
    size_t live_int = 0, live_float = 0, live_string = 0;  // temporaries in use at a call, at most
    // Empty again, keeping the room it had (one scope serves every procedure).
    void reset() {
        vars.clear();
        labels.clear();
        label_pos.clear();
        for (auto *v : {&ints, &floats, &strings, &temp_int, &temp_float, &temp_string}) v->clear();
        used_int = used_float = used_string = live_int = live_float = live_string = 0;
    }
};

struct Func {
    Function *def = nullptr;
    std::string key;
    Type result;
    std::vector<Type> ptypes;
    // A label number, not a code offset: calls may be generated before the procedure is.
    // function() gives it its offset by hand once the procedure's code is in its final order.
    int entry = 0;
    bool recursive = false;
    bool names_self = false;  // its body names it as a plain name
    // Needed by a procedure that can recurse: its own parameter variables still hold the outer
    // call's values until the way in has saved them, so the caller writes here instead. For other
    // procedures the entries are -1 and callers write to params directly.
    std::vector<int32_t> inbox;  // per parameter: the variable the caller fills
    std::vector<int32_t> params;  // per parameter: the callee's own variable
    bool used = false;
};

// An open block that Exit can leave. The innermost is last in loops_.
struct Loop {
    std::string kind;  // for, while, do, repeat, select
    int exit_label;
};

class Gen {
public:
    Gen(Program &p, const Sources &src, ProgramImage &out, std::vector<Diagnostic> &d)
        : prog_(p), src_(src), out_(out), diags_(d), code_(out.code) {}

    void run() {
        // The assignment replaces the contents of out_.code but not the object, so the reference
        // code_ made in the constructor stays good.
        out_ = ProgramImage{};
        // A starting value: finish() sets the capacity again once the largest frame of a recursive
        // call is known.
        out_.stack_capacity = kStackCapacity;
        out_.slice_budget = kSliceBudget;
        out_.files = src_.names;
        // Room for the code and variables of a program of this size: what is
        // not used is never touched.
        code_.reserve(prog_.tokens * 2 + 256);
        out_.int_names.reserve(prog_.tokens / 8 + 64);
        out_.int_init.reserve(prog_.tokens / 8 + 64);
        out_.lines.reserve(prog_.tokens / 4 + 64);
        // The order of these steps matters. The built-in names must be in their tables before
        // declare_functions() looks for clashes, and the record types must be known before it
        // reads parameter types.
        setup_tables();
        records();
        // Run-time registers.
        calls_left_ = new_int("calls left");
        // The registers are made with new_int() and its kin, not new_var(), so they are in no
        // scope's lists. No procedure saves, restores or clears them, which is how a result
        // outlives the restoring of the caller's variables.
        ret_int_ = new_int("result%");
        ret_float_ = new_float("result#");
        ret_string_ = new_string("result$", "");
        data_ptr_ = new_int("data position");
        data_table_ = new_int("data table");
        // Every procedure gets its entry label, its types and its recursion mark before any code
        // is made, since the main program's calls depend on all three.
        declare_functions();
        scope_ = &main_;
        func_ = nullptr;
        // Labels are collected ahead of the code, so a Goto can name one that comes later.
        collect_labels(prog_.main, main_);
        block(prog_.main);
        // Stops the run at the end of the main program; without it the run would go on into the
        // code of the first procedure.
        emit(host::HOST_END);
        // This looks at the main program's plain variables. Globals live in globals_, so they get
        // no such warning.
        warn_unused(main_);
        // A body's tree is done with once its code is made: it goes while it
        // is still in the cache, not in one sweep over the whole program.
        prog_.main.clear();
        for (Func &f : funcs_) {
            function(f);
            f.def->body.clear();
        }
        // Only now: a procedure's callers may come after it.
        for (const Func &f : funcs_)
            if (!f.used && !f.def->name.empty()) warning(f.def->pos, "the procedure '" + f.def->name + "' is never called");
        finish();
    }

private:
    Program &prog_;
    const Sources &src_;
    ProgramImage &out_;
    std::vector<Diagnostic> &diags_;
    std::vector<int32_t> &code_;

    std::unordered_map<std::string, const HostOpInfo *> host_ops_;
    // The values are positions in kExports.
    std::unordered_map<std::string, int32_t> exports_;
    std::unordered_map<std::string, int32_t> constants_;
    std::unordered_map<std::string, int> record_index_;
    struct RecInfo {
        std::string name;
        struct Field {
            std::string name;
            Type t;
            // The offset is in bytes from the record's start. The count is 0 for a plain field and
            // the number of elements for an array field, so a field with bound 9 has a count of
            // 10.
            int32_t offset, count;
        };
        std::vector<Field> fields;
        int32_t size = 0;
    };
    std::vector<RecInfo> recs_;
    std::vector<Func> funcs_;
    std::unordered_map<std::string, int> func_index_;
    // Filled by declare_functions() with one entry for each name, so func_of() can index it
    // without a range check.
    std::vector<int> func_of_sym_;  // by name number: the procedure's index, or -1
    int func_of(int32_t sym) const { return func_of_sym_[static_cast<size_t>(sym)]; }

    Scope main_;
    Scope proc_scope_;  // the procedure being made
    // Sets of variables by kind and index (the three kinds number their
    // variables apart: Integer 7 and Float 7 are different variables).
    struct VarSet {
        // Used in two phases: add() only appends, done() sorts, and has() searches by halves, so
        // has() is wrong until done() has run. The key holds the kind in the high 32 bits and the
        // index in the low ones: kind 2, index 7 gives 0x200000007.
        std::vector<int64_t> keys;
        void add(int32_t kind, int32_t i) { keys.push_back(static_cast<int64_t>(kind) << 32 | static_cast<uint32_t>(i)); }
        void done() { std::sort(keys.begin(), keys.end()); }
        bool has(int32_t kind, int32_t i) const {
            return std::binary_search(keys.begin(), keys.end(), static_cast<int64_t>(kind) << 32 | static_cast<uint32_t>(i));
        }
    };
    VarSet proc_sets_[4];  // the procedure's parameters, unsaved, temporaries, kept banks
    // The scope that new names, variables and temporaries go to. It is null while a variable is
    // made that must belong to no scope, and temp() cannot be called then.
    Scope *scope_ = nullptr;
    Func *func_ = nullptr;
    std::unordered_map<int32_t, Var> globals_;  // Global variables, top-level arrays, records and constants
    std::vector<Loop> loops_;

    int32_t calls_left_ = 0, ret_int_ = 0, ret_float_ = 0, ret_string_ = 0, data_ptr_ = 0, data_table_ = 0;
    std::unordered_map<int32_t, int32_t> int_consts_;
    static constexpr int32_t kSmallConsts = 1024;
    std::vector<int32_t> small_consts_ = std::vector<int32_t>(kSmallConsts, -1);
    // Keyed by the bits of the value, not the value: 0.0 and -0.0 compare equal but need variables
    // of their own, and a NaN, which equals nothing, is still found again.
    std::unordered_map<uint32_t, int32_t> float_consts_;
    std::map<std::string, int32_t> string_consts_;

    std::vector<int32_t> labels_;  // label id -> code offset (-1 until placed)
    struct Fixup {
        size_t at;
        int label;
    };
    // Code words that hold a jump target. Each is written as 0 and gets its label's offset in
    // finish(), because labels may still move until then.
    std::vector<Fixup> fixups_;
    // Lists of variables for the instructions that save, restore and clear. They are laid out
    // after all the code, so list_fixups_ remembers which code words must receive their offsets.
    std::vector<std::vector<std::pair<int32_t, int32_t>>> lists_;
    std::vector<std::pair<size_t, int>> list_fixups_;
    std::vector<std::pair<int32_t, int32_t>> data_;  // (kind, index) of each Data item
    std::vector<std::pair<std::string, size_t>> restore_fixups_;  // label name, code word of the constant index
    std::map<std::string, int32_t> data_at_label_;
    // For each label of the main program, the number of Data items that stand before it, which is
    // the position Restore goes to.
    std::map<std::string, int32_t> main_label_data_;
    int errors_ = 0;
    Pos pos_;  // the statement being generated

    // ---- diagnostics ------------------------------------------------------------
    void diag(Diagnostic::Severity sev, Pos p, const std::string &msg, const std::string &help = "") {
        Diagnostic d;
        d.severity = sev;
        d.file = src_.names[p.file];
        d.line = p.line;
        d.column = p.column;
        d.message = msg;
        d.help = help;
        diags_.push_back(d);
        if (sev == Diagnostic::Severity::ERROR) ++errors_;
    }
    void error(Pos p, const std::string &msg, const std::string &help = "") {
        diag(Diagnostic::Severity::ERROR, p, msg, help);
    }
    void warning(Pos p, const std::string &msg, const std::string &help = "") {
        diag(Diagnostic::Severity::WARNING, p, msg, help);
    }
    // Thrown by fail() after the diagnostic is recorded. statement() catches it, and narrower
    // places do too, such as one declaration of a Dim or one test of a Case, so that their
    // neighbours are still checked.
    struct Bail {};
    [[noreturn]] void fail(Pos p, const std::string &msg, const std::string &help = "") {
        error(p, msg, help);
        throw Bail{};
    }

    static std::string type_name(const Type &t, const std::vector<RecInfo> &recs) {
        switch (t.k) {
        case Type::INT: return "Integer";
        case Type::FLOAT: return "Float";
        case Type::STRING: return "String";
        case Type::RECORD: return t.record >= 0 && t.record < static_cast<int>(recs.size()) ? recs[t.record].name : "record";
        default: return "nothing";
        }
    }
    std::string tn(const Type &t) const { return type_name(t, recs_); }

    // ---- variables and constants ------------------------------------------------
    int32_t new_int(const std::string &name, int32_t init = 0) {
        out_.int_names.push_back(name);
        out_.int_init.push_back(init);
        return static_cast<int32_t>(out_.int_names.size() - 1);
    }
    int32_t new_float(const std::string &name, float init = 0) {
        out_.float_names.push_back(name);
        out_.float_init.push_back(init);
        return static_cast<int32_t>(out_.float_names.size() - 1);
    }
    int32_t new_string(const std::string &name, const std::string &init) {
        out_.string_names.push_back(name);
        out_.string_init.push_back(init);
        return static_cast<int32_t>(out_.string_names.size() - 1);
    }
    // A variable that belongs to the current scope, if there is one. Anything but a Float or a
    // String becomes an Integer, which covers the bank handles of arrays and records.
    int32_t new_var(Type t, const std::string &name) {
        int32_t k;
        switch (t.k) {
        case Type::FLOAT: k = new_float(name); if (scope_) scope_->floats.push_back(k); return k;
        case Type::STRING: k = new_string(name, ""); if (scope_) scope_->strings.push_back(k); return k;
        default: k = new_int(name); if (scope_) scope_->ints.push_back(k); return k;
        }
    }
    static int32_t kind_of(const Type &t) {
        return t.k == Type::FLOAT ? op::KIND_FLOAT : t.k == Type::STRING ? op::KIND_STRING : op::KIND_INT;
    }
    Val var_val(Type t, int32_t index) {
        Val v;
        v.t = t;
        v.kind = kind_of(t);
        v.index = index;
        return v;
    }
    // Making a constant emits nothing and takes no variable. That happens in need(), when the
    // constant turns out to be an operand, so the constants that folding uses up cost nothing.
    Val const_int(int32_t i) {
        Val v;
        v.t = kInt;
        v.c = true;
        v.i = i;
        return v;
    }
    Val const_float(float f) {
        Val v;
        v.t = kFloat;
        v.c = true;
        v.f = f;
        return v;
    }
    std::vector<std::string> texts_;
    // The reference lasts only until the next const_string(), which may move the texts in memory.
    const std::string &text(const Val &v) const { return texts_[static_cast<size_t>(v.s)]; }
    Val const_string(std::string_view s) {
        Val v;
        v.t = kString;
        v.c = true;
        v.s = static_cast<int32_t>(texts_.size());
        texts_.emplace_back(s);
        return v;
    }
    // The constant in a variable of its own (one per distinct value).
    Val need(Val v) {
        // Gives a constant the variable that every use of the same value shares. Nothing emitted
        // may therefore write to it: a constant is moved into another variable before that is
        // changed.
        if (!v.c || v.kind) return v;
        v.kind = kind_of(v.t);
        if (v.t.k == Type::INT) {
            // Small values (most of them) by a table, the others by the map.
            if (v.i >= 0 && v.i < kSmallConsts) {
                // The entry is -1 until the value is first used. The first 5 in a program makes an
                // Integer variable named "5" that starts at 5; each later 5 finds it here.
                int32_t &at = small_consts_[static_cast<size_t>(v.i)];
                if (at < 0) at = new_int(std::to_string(v.i), v.i);
                v.index = at;
                return v;
            }
            auto it = int_consts_.find(v.i);
            if (it == int_consts_.end()) it = int_consts_.emplace(v.i, new_int(std::to_string(v.i), v.i)).first;
            v.index = it->second;
        } else if (v.t.k == Type::FLOAT) {
            uint32_t bits;
            std::memcpy(&bits, &v.f, 4);
            auto it = float_consts_.find(bits);
            if (it == float_consts_.end()) it = float_consts_.emplace(bits, new_float("const", v.f)).first;
            v.index = it->second;
        } else {
            const std::string &t = text(v);
            auto it = string_consts_.find(t);
            if (it == string_consts_.end()) it = string_consts_.emplace(t, new_string("\"" + t + "\"", t)).first;
            v.index = it->second;
        }
        return v;
    }

    // A temporary, free again at the end of the statement.
    Val temp(Type t) {
        // Takes the next entry of the pool for the type and makes a new variable only when the
        // pool is used up, so a scope has as many temporaries as its most demanding statement. A
        // type that is neither Float nor String is served as an Integer.
        Scope &s = *scope_;
        std::vector<int32_t> *pool;
        size_t *used;
        if (t.k == Type::FLOAT) pool = &s.temp_float, used = &s.used_float;
        else if (t.k == Type::STRING) pool = &s.temp_string, used = &s.used_string;
        else pool = &s.temp_int, used = &s.used_int, t = kInt;
        if (*used == pool->size()) pool->push_back(new_var(t, "temp"));
        return var_val(t, (*pool)[(*used)++]);
    }
    // A temporary that no code reads any more (its one reader was folded
    // away) is free again when it was the last one given out: a call after
    // it does not find it in use.
    void release(const Val &v) {
        Scope &s = *scope_;
        auto drop = [&](const std::vector<int32_t> &pool, size_t &used) {
            // The pools work as stacks. A variable that is not the last one given out stays taken
            // until free_temps().
            if (used > 0 && pool[used - 1] == v.index) --used;
        };
        if (v.kind == op::KIND_FLOAT) drop(s.temp_float, s.used_float);
        else if (v.kind == op::KIND_STRING) drop(s.temp_string, s.used_string);
        else drop(s.temp_int, s.used_int);
    }
    // Only the counts go back to 0; the variables stay in the pools. Values still held in
    // temporaries may be overwritten from here on, so whatever is needed later must have been
    // moved to a variable first.
    void free_temps() { scope_->used_int = scope_->used_float = scope_->used_string = 0; }

    // ---- emission ---------------------------------------------------------------
    void emit(int32_t w) { code_.push_back(w); }
    // An operand is two words, the kind and then the index. A constant gets its variable here if
    // it has none yet.
    void emit_ref(const Val &v) {
        Val m = need(v);
        emit(m.kind);
        emit(m.index);
    }
    // A label starts at -1. cond_jump() relies on this: a target that already has an offset lies
    // behind, so the jump to it is a loop's.
    int new_label() {
        labels_.push_back(-1);
        return static_cast<int>(labels_.size() - 1);
    }
    void place(int l) {
        // placed_here_ holds the labels that sit at the present end of the code. The shortcuts ask
        // it whether a jump can land there; as soon as code has been added it is out of date and
        // starts afresh.
        if (placed_at_ != code_.size()) {
            placed_here_.clear();
            placed_at_ = code_.size();
        }
        // A jump to the very next word is dropped (a Return at the end of a
        // procedure, an If whose last branch ends at its end); the labels and
        // line entries placed after it move back with it.
        if (last_jump_ + 2 == code_.size() && !fixups_.empty() && fixups_.back().at + 1 == code_.size() &&
            fixups_.back().label == l) {
            // A jump is two words. With a JUMP at word 10 and its target at 11, the code shrinks
            // from 12 words to 10, the target's fixup goes too, and labels already placed at 12
            // become 10.
            code_.resize(code_.size() - 2);
            fixups_.pop_back();
            last_jump_ = SIZE_MAX;
            int32_t end = static_cast<int32_t>(code_.size());
            for (int p : placed_here_) labels_[static_cast<size_t>(p)] = end;
            placed_at_ = code_.size();
            bool moved = false;
            LineEntry keep{};
            // Line entries beyond the new end would all fall on one offset. The newest, which is
            // the first one popped, is kept and put back at the new end.
            while (!out_.lines.empty() && out_.lines.back().offset > end) {
                if (!moved) keep = out_.lines.back(), moved = true;
                out_.lines.pop_back();
            }
            if (moved) {
                keep.offset = end;
                // Two entries may not share an offset, so the kept one replaces an entry that is
                // already there.
                if (!out_.lines.empty() && out_.lines.back().offset == end) out_.lines.back() = keep;
                else out_.lines.push_back(keep);
            }
        }
        labels_[static_cast<size_t>(l)] = static_cast<int32_t>(code_.size());
        placed_here_.push_back(l);
    }
    size_t last_jump_ = SIZE_MAX;  // where the last JUMP was emitted
    size_t placed_at_ = SIZE_MAX;  // the code size when placed_here_ was placed
    std::vector<int> placed_here_;
    void emit_target(int l) {
        // The word to fill is the one emitted next, so its position is noted first.
        fixups_.push_back({code_.size(), l});
        emit(0);
    }
    int new_list() {
        lists_.emplace_back();
        return static_cast<int>(lists_.size() - 1);
    }
    void emit_list(int l) {
        list_fixups_.push_back({code_.size(), l});
        emit(0);
    }
    void jump(int l) {
        // Remembered so that place() can tell whether the last two words are a jump to the label
        // it is placing.
        last_jump_ = code_.size();
        emit(op::JUMP);
        emit_target(l);
    }
    void line_entry(Pos p) {
        int32_t off = static_cast<int32_t>(code_.size());
        // The entry already at this offset covers no code, so the new line takes its place.
        if (!out_.lines.empty() && out_.lines.back().offset == off) {
            out_.lines.back() = {off, p.file, p.line};
            return;
        }
        // The code simply goes on for the same line: one entry covers it all.
        if (!out_.lines.empty() && out_.lines.back().file == p.file && out_.lines.back().line == p.line) return;
        out_.lines.push_back({off, p.file, p.line});
    }

    // The last arithmetic instruction: where it ends and where its
    // destination is, so that a move of its temporary can become its
    // destination instead.
    size_t arith_end_ = SIZE_MAX, arith_dst_ = 0;
    bool arith_ref_ = false;  // destination as (kind, index), else an index
    bool is_temp(const Val &v) const {
        const std::vector<int32_t> &pool =
            v.kind == op::KIND_FLOAT ? scope_->temp_float : v.kind == op::KIND_INT ? scope_->temp_int : scope_->temp_string;
        return std::find(pool.begin(), pool.end(), v.index) != pool.end();
    }
    // Called directly after an arithmetic instruction is complete. dst_word is the position of its
    // destination: of the kind word when ref is true, else of the bare index.
    void note_arith(size_t dst_word, bool ref) {
        arith_end_ = code_.size();
        arith_dst_ = dst_word;
        arith_ref_ = ref;
    }

    // The last call's result: the temporary it was moved into from its
    // register, and where that move ends.
    size_t result_end_ = SIZE_MAX;
    Val result_temp_, result_reg_;
    // False when a label or a line entry stands at the end of the code. A jump could then land
    // behind the last instruction, or a new line begins there, so that instruction must stay as it
    // is.
    bool nothing_placed_here() const {
        return (placed_at_ != code_.size() || placed_here_.empty()) &&
               (out_.lines.empty() || out_.lines.back().offset != static_cast<int32_t>(code_.size()));
    }
    // v, or the result register itself when v is the temporary a call's
    // result was just moved into (the move is dropped): for a value read
    // once, straight away.
    Val unmove_result(const Val &v) {
        if (v.c || result_end_ != code_.size() || v.kind != result_temp_.kind || v.index != result_temp_.index ||
            !nothing_placed_here())
            return v;
        // The move is five words: the opcode and two operands of two words each.
        code_.resize(code_.size() - 5);
        // Forgotten, so that the same result is not taken from the register twice.
        result_end_ = SIZE_MAX;
        release(result_temp_);
        return result_reg_;
    }

    void move(const Val &dst, const Val &src_in) {
        Val src = unmove_result(src_in);
        if (!src.c && src.kind == dst.kind && src.index == dst.index) return;
        // "temp = a op b: dst = temp" is "dst = a op b" when nothing jumps in
        // between and the temporary is read nowhere else (a temporary is
        // written before it is read, and the move is its only reader).
        if (!src.c && src.kind == dst.kind && !dst.c && arith_end_ == code_.size() && scope_ &&
            (placed_at_ != code_.size() || placed_here_.empty()) &&
            (out_.lines.empty() || out_.lines.back().offset != static_cast<int32_t>(code_.size())) &&
            code_[arith_dst_ + (arith_ref_ ? 1 : 0)] == src.index &&
            (arith_ref_ ? code_[arith_dst_] == src.kind : src.kind == op::KIND_INT) && is_temp(src)) {
            // The instruction writes straight to the real destination. For "x = a + b" the sum was
            // emitted into a temporary, whose place x now takes: one instruction where there would
            // have been two.
            if (arith_ref_) code_[arith_dst_] = dst.kind;
            code_[arith_dst_ + (arith_ref_ ? 1 : 0)] = dst.index;
            arith_end_ = SIZE_MAX;
            release(src);
            // An integer instruction is opcode, a, b, destination, so its opcode is three words
            // before the destination.
            if (!arith_ref_) step_in_place(arith_dst_ - 3);
            return;
        }
        emit(op::MOVE);
        emit_ref(dst);
        emit_ref(src);
    }

    // "x = x + 1" and "x = x - 1" on an Integer, the last instruction at
    // `at`, become the VM's own step: one operand fewer to read.
    void step_in_place(size_t at) {
        int32_t opc = code_[at], a = code_[at + 1], b = code_[at + 2], d = code_[at + 3];
        // Operands are variable numbers, not values, so the test compares with the number of the
        // variable that holds the constant 1.
        int32_t one = need(const_int(1)).index;
        // Addition matches with the 1 on either side. Subtraction matches "x - 1" alone, since "1
        // - x" is not a step.
        bool inc = opc == op::ADD_INT && ((a == d && b == one) || (a == one && b == d));
        bool dec = opc == op::SUB_INT && a == d && b == one;
        if (!inc && !dec) return;
        // Four words are replaced by three. The move before this has already cleared arith_end_,
        // so no later shortcut takes the step for an arithmetic instruction with a destination to
        // change.
        code_.resize(at);
        emit(inc ? op::INC : op::DEC);
        emit(op::KIND_INT);
        emit(d);
    }

    // v converted to type t (a new temporary when it changes).
    Val convert(Val v, Type t, Pos p, const char *what = "this value") {
        // The same value comes back, not a copy: a caller that needs one of its own must move it
        // into a temporary.
        if (v.t == t) return v;
        if (t.numeric() && v.t.numeric()) {
            // Constants are converted now and emit nothing: 2.7 becomes the Integer 2, cut toward
            // zero as fold::to_int() does it.
            if (v.c) return t.k == Type::INT ? const_int(fold::to_int(v.f)) : const_float(static_cast<float>(v.i));
            Val r = temp(t);
            move(r, v);
            return r;
        }
        // From here on every path ends in an error; the tests just pick the wording and the help
        // that suit the two types.
        if (t.k == Type::STRING && v.t.numeric())
            fail(p, std::string(what) + " is a number where a String is needed", "Str$() turns a number into text");
        if (t.numeric() && v.t.k == Type::STRING)
            fail(p, std::string(what) + " is a String where a number is needed", "Val() reads the number in a text");
        fail(p, std::string(what) + " is " + article(v.t) + " where " + article(t) + " is needed");
    }
    std::string article(const Type &t) const {
        std::string n = tn(t);
        if (t.k == Type::INT) return "an Integer";
        if (t.k == Type::NONE) return "nothing";
        return (std::string("aeiouAEIOU").find(n[0]) != std::string::npos ? "an " : "a ") + n;
    }

    // ---- set-up -------------------------------------------------------------------
    void setup_tables() {
        // Instructions with an empty Basic name cannot be called from a program and are left out.
        for (const HostOpInfo &h : host::kHostOps)
            if (h.basic[0]) host_ops_[lower(h.basic)] = &h;
        // Exports by full name, then by the short name where the family prefix
        // is dropped: the language's commands first, then the VM's, then the
        // rasteriser's.
        int32_t n = static_cast<int32_t>(std::size(kExports));
        // Full names go in first, so that no shortened name can take the place of a full one.
        for (int32_t i = 0; i < n; ++i) exports_[lower(kExports[i].name)] = i;
        static const char *prefixes[] = {"Quorb_", "VM_", "Olvane_"};
        for (const char *pre : prefixes)
            for (int32_t i = 0; i < n; ++i) {
                std::string name = kExports[i].name;
                // An export named VM_X is entered as "x" too, unless that name is taken. The order
                // of the prefixes thus decides which export a short name reaches.
                if (name.rfind(pre, 0) != 0) continue;
                std::string s = lower(name.substr(std::strlen(pre)));
                if (!exports_.count(s)) exports_[s] = i;
            }
        for (const host::HostConstant &c : host::kHostConstants) constants_[lower(c.name)] = c.value;
        // Entered last, so these two hold whatever the constants table contains.
        constants_["true"] = 1;
        constants_["false"] = 0;
    }

    // The type of a declaration from its type name, its suffix or both. Without a name the suffix
    // decides, and a plain name or '%' gives Integer. With both, the two have to agree: "x# As
    // Integer" is an error.
    Type parse_type(const std::string &name, Pos p, char suffix = 0) {
        if (name.empty()) {
            if (suffix == '#') return kFloat;
            if (suffix == '$') return kString;
            return kInt;
        }
        // The built-in types by a case-insensitive look, the records by their key.
        auto is = [&](const char *w) {
            size_t i = 0;
            for (; i < name.size() && w[i]; ++i) {
                char c = name[i];
                if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c) != w[i]) return false;
            }
            return i == name.size() && !w[i];
        };
        Type t;
        // Long, Single and Double are accepted as other spellings of the same two types; no wider
        // type stands behind them.
        if (is("integer") || is("int") || is("long")) t = kInt;
        else if (is("float") || is("single") || is("double")) t = kFloat;
        else if (is("string")) t = kString;
        else if (auto r = record_index_.find(lower(name)); r != record_index_.end()) t = Type{Type::RECORD, r->second};
        else fail(p, "there is no type named '" + name + "'", "the types are Integer, Float, String and the Type records");
        if (suffix) {
            Type st = parse_type("", p, suffix);
            if (!(st == t) && !(suffix == '%' && t.k == Type::INT))
                fail(p, "the suffix '" + std::string(1, suffix) + "' says " + tn(st) + " but the declaration says " + tn(t));
        }
        return t;
    }
    static char suffix_of(std::string_view name) {
        char c = name.empty() ? 0 : name.back();
        return (c == '%' || c == '#' || c == '$') ? c : 0;
    }

    void records() {
        // All names are entered before any field is read. A field whose type is a record defined
        // further down thus gets the error about what a field may hold, not one about an unknown
        // type.
        for (RecordDef &r : prog_.records) {
            std::string l = key_of(r);
            if (record_index_.count(l)) {
                error(r.pos, "the record type '" + r.name + "' is defined twice");
                continue;
            }
            record_index_[l] = static_cast<int>(recs_.size());
            recs_.push_back({r.name, {}, 0});
        }
        for (RecordDef &r : prog_.records) {
            auto it = record_index_.find(key_of(r));
            if (it == record_index_.end()) continue;
            RecInfo &info = recs_[it->second];
            // A second definition of a name finds the first one's entry, already filled, and is
            // passed over.
            if (!info.fields.empty()) continue;
            std::set<std::string> seen;
            for (RecordField &f : r.fields) {
                // Caught field by field, so a bad field is left out and the errors in the others
                // are still reported.
                try {
                    Type t = parse_type(f.type_name, f.pos, suffix_of(f.name));
                    if (t.k == Type::RECORD) fail(f.pos, "a field holds an Integer, a Float or a String (or a fixed array of them)");
                    if (!seen.insert(key_of(f)).second) fail(f.pos, "the field '" + f.name + "' is defined twice");
                    int32_t count = 0;
                    if (f.bound >= 0) {
                        if (f.bound > 65535) fail(f.pos, "a field's array is at most 65536 elements");
                        // The bound is the highest index, counting from 0, so there is one more
                        // element than it says.
                        count = static_cast<int32_t>(f.bound) + 1;
                    }
                    info.fields.push_back({key_of(f), t, info.size, count});
                    // Each element takes 4 bytes whatever its type. Fields x, a(9) and y get the
                    // offsets 0, 4 and 44, and the record is 48 bytes long.
                    info.size += 4 * (count ? count : 1);
                } catch (Bail &) {
                }
            }
            if (info.fields.empty()) error(r.pos, "the record type '" + r.name + "' has no fields");
        }
    }

    void declare_functions() {
        for (Function &f : prog_.functions) {
            const std::string &key = key_of(f);
            // The first definition stays, and the body of the second is never generated.
            if (func_index_.count(key)) {
                error(f.pos, "the procedure '" + f.name + "' is defined twice");
                continue;
            }
            if (host_ops_.count(key) || builtin_name(key))
                warning(f.pos, "the procedure '" + f.name + "' hides the built-in of that name");
            Func info;
            info.def = &f;
            info.key = key;
            try {
                info.result = f.is_function ? parse_type(f.result_type, f.pos, suffix_of(f.name)) : kNone;
                if (info.result.k == Type::RECORD) fail(f.pos, "a Function returns an Integer, a Float or a String");
            } catch (Bail &) {
                // A procedure whose result type is bad is still entered, as if it gave an Integer.
                // Its calls then find it, and one mistake does not bring an error at each of them.
                info.result = kInt;
            }
            for (const Param &p : f.params) {
                try {
                    info.ptypes.push_back(parse_type(p.type_name, p.pos, suffix_of(p.name)));
                } catch (Bail &) {
                    // A parameter must keep its place in the list even when its type is bad,
                    // because arguments are matched by position.
                    info.ptypes.push_back(kInt);
                }
            }
            info.entry = new_label();
            func_index_[key] = static_cast<int>(funcs_.size());
            funcs_.push_back(std::move(info));
        }
        func_of_sym_.assign(prog_.names.size(), -1);
        for (size_t i = 0; i < funcs_.size(); ++i) func_of_sym_[static_cast<size_t>(funcs_[i].def->sym)] = static_cast<int>(i);
        // A procedure that can reach itself saves its variables at each call.
        std::vector<std::vector<int>> calls(funcs_.size());
        for (size_t i = 0; i < funcs_.size(); ++i) {
            Reach r;
            r.self = funcs_[i].def->sym;
            reach(funcs_[i].def->body, r);
            funcs_[i].names_self = r.names_self;
            calls[i] = std::move(r.calls);
            std::sort(calls[i].begin(), calls[i].end());
            calls[i].erase(std::unique(calls[i].begin(), calls[i].end()), calls[i].end());
        }
        std::vector<size_t> seen(funcs_.size(), 0);  // the search that last reached each procedure, plus one
        std::vector<int> work;
        for (size_t i = 0; i < funcs_.size(); ++i) {
            // The search starts from what the procedure calls, not from the procedure, so it is
            // marked as seen only if some chain of calls leads back to it. If A calls B and B
            // calls A, both are recursive; if B only calls itself, A is not.
            work.assign(calls[i].begin(), calls[i].end());
            while (!work.empty()) {
                int f = work.back();
                work.pop_back();
                // Stamping with i + 1 lets one vector serve all the searches without being
                // cleared: an older stamp counts as not seen.
                if (seen[static_cast<size_t>(f)] == i + 1) continue;
                seen[static_cast<size_t>(f)] = i + 1;
                for (int g : calls[static_cast<size_t>(f)]) work.push_back(g);
            }
            funcs_[i].recursive = seen[i] == i + 1;
        }
    }

    // What a procedure's body reaches, in one walk: the procedures it calls,
    // and whether it names `self` (its own name) as a plain name, read,
    // assigned or declared.
    struct Reach {
        int32_t self = -1;
        std::vector<int> calls;
        bool names_self = false;
    };
    void reach(const Expr &e, Reach &r) const {
        if (e.k == Expr::NAME) {
            // A bare name counts as a call, because a Function without parameters is called by its
            // name alone. A Function that assigns to its own name is therefore counted as calling
            // itself, which errs toward saving too much.
            if (int f = func_of(e.sym); f >= 0) r.calls.push_back(f);
            if (!e.has_args && e.sym == r.self) r.names_self = true;
        }
        for (const ExprP &a : e.args)
            if (a) reach(*a, r);
        if (e.base) reach(*e.base, r);
    }
    void reach(const Block &b, Reach &r) const {
        for (const StmtP &s : b) {
            // A call written as a statement keeps its name in the statement; its arguments are
            // among the expressions walked next.
            if (s->k == Stmt::CALL) {
                if (int f = func_of(s->sym); f >= 0) r.calls.push_back(f);
            }
            for (const ExprP &e : s->exprs)
                if (e) reach(*e, r);
            for (const ExprP &e : s->conds)
                if (e) reach(*e, r);
            for (const Decl &d : s->extra().decls) {
                // A local declared with the procedure's own name also counts as naming it, so the
                // direct result is not used then.
                if (d.sym == r.self) r.names_self = true;
                for (const ExprP &e : d.dims) reach(*e, r);
                if (d.init) reach(*d.init, r);
            }
            for (const auto &c : s->extra().cases)
                for (const auto &item : c) {
                    if (item.lo) reach(*item.lo, r);
                    if (item.hi) reach(*item.hi, r);
                }
            for (const Block &inner : s->blocks) reach(inner, r);
        }
    }

    // A variable named like a built-in hides it wherever the variable is seen.
    void warn_if_builtin(int32_t sym, const std::string &key, const std::string &name, Pos p) {
        // Only a warning: the program compiles, and the name means the variable from here on.
        if (names_builtin(sym, key))
            warning(p, "the variable '" + name + "' has the name of a built-in, which it hides",
                    "calls of '" + name + "' reach the variable here: give it another name");
    }
    // Asked of every new variable: the answer is kept by name number.
    bool names_builtin(int32_t sym, const std::string &key) {
        auto ask = [&] { return host_ops_.count(key) || builtin_name(key) || exports_.count(key); };
        // A name without a number has no slot for the answer, so it is looked up each time.
        if (sym < 0) return ask();
        const size_t at = static_cast<size_t>(sym);
        if (at >= builtin_sym_.size()) builtin_sym_.resize(std::max(prog_.names.size(), at + 1), -1);
        if (builtin_sym_[at] < 0) builtin_sym_[at] = ask() ? 1 : 0;
        return builtin_sym_[at] == 1;
    }

    std::vector<int8_t> builtin_sym_;  // by name number: -1 not yet asked, else whether it is a built-in's

    bool builtin_name(const std::string &l) const {
        static const char *names[] = {"mid$", "instr", "tab", "spc", "ubound", "addressof", "bankof", "int", "float", "str$"};
        for (const char *n : names)
            if (l == n) return true;
        return false;
    }

    // Labels inside nested blocks go into the same scope, so a Goto can reach any label of its own
    // procedure or main program, but none of another. When a label is defined twice, the first
    // definition keeps it.
    void collect_labels(const Block &b, Scope &s) {
        for (const StmtP &st : b) {
            if (st->k == Stmt::LABEL) {
                const std::string name(st->name);
                if (s.labels.count(name)) {
                    error(st->pos, "the label '" + name + "' is defined twice");
                } else {
                    s.labels[name] = new_label();
                    s.label_pos[name] = st->pos;
                }
            }
            for (const Block &inner : st->blocks) collect_labels(inner, s);
        }
    }

    // ---- names ------------------------------------------------------------------
    // A name's lower-case spelling, the key of every table.
    template <class Named>
    const std::string &key_of(const Named &n) const {
        return prog_.names.text(n.sym);
    }
    // The current scope comes first, then the globals, so a procedure's own variable hides a
    // Global of the same name. The main program's plain variables are not looked at from a
    // procedure. The pointer stays good while other names are added, since an unordered_map does
    // not move its elements, but not past the scope's reset().
    Var *find_var(int32_t key) {
        auto it = scope_->vars.find(key);
        if (it != scope_->vars.end()) return &it->second;
        auto g = globals_.find(key);
        if (g != globals_.end()) return &g->second;
        return nullptr;
    }

    // The variable a plain name stands for, made on first use.
    Var &scalar(const Expr &e, bool for_write) { return scalar(e, for_write, find_var(e.sym)); }
    // The same, `v` being what find_var gave for the name.
    Var &scalar(const Expr &e, bool for_write, Var *v) {
        const std::string name(e.name);
        const std::string &key = key_of(e);
        Pos p = e.pos;
        if (v) {
            if (v->kind == Var::ARRAY) fail(p, "'" + name + "' is an array: it takes indexes", name + "(i)");
            // Only a Const declared in the program is protected. Assigning to the name of a
            // built-in constant makes a variable that hides it.
            if (v->kind == Var::CONST && for_write) fail(p, "'" + name + "' is a constant and cannot be changed");
            if (!for_write) v->read = true;
            return *v;
        }
        if (constants_.count(key) && !for_write) {
            // A built-in constant has no entry in any scope, so it is lent through this one
            // object. The next such call overwrites it: the caller has to use the reference at
            // once.
            static Var c;
            c = Var{};
            c.kind = Var::CONST;
            c.t = kInt;
            c.cval = const_int(constants_[key]);
            return c;
        }
        // With no declaration, the suffix alone gives the type, and a plain name is an Integer.
        Type t = parse_type("", p, suffix_of(name));
        if (func_ && main_.vars.count(e.sym))
            warning(p, "'" + name + "' here is a variable of the procedure, not the main program's",
                    "declare it with Global in the main program to share it");
        warn_if_builtin(e.sym, key, name, p);
        Var nv;
        nv.t = t;
        nv.pos = p;
        nv.name = name;
        nv.index = new_var(t, name);
        nv.read = !for_write;
        // The name is entered on its first use, read or write. A variable that is read first
        // simply has its starting value, 0 or the empty text.
        return scope_->vars[e.sym] = nv;
    }

    // ---- statements -------------------------------------------------------------
    void block(const Block &b, size_t from = 0) {
        // Code after a Goto, End, Exit or Return is dead until a label, which a jump may reach. It
        // is still generated, so its errors are reported; just the first dead statement of a block
        // brings the warning. Data is exempt, as it is collected and not run.
        bool dead = false, warned = false;
        for (size_t i = from; i < b.size(); ++i) {
            const StmtP &s = b[i];
            if (s->k == Stmt::LABEL) dead = false;
            else if (dead && !warned && s->k != Stmt::DATA) {
                warning(s->pos, "this code is never reached");
                warned = true;
            }
            statement(*s);
            if (s->k == Stmt::GOTO || s->k == Stmt::END || s->k == Stmt::EXIT ||
                (s->k == Stmt::RETURN && (func_ || s->exprs.empty())))
                dead = true;
        }
    }

    void statement(const Stmt &s) {
        pos_ = s.pos;
        if (s.k != Stmt::LABEL) line_entry(s.pos);
        try {
            // A statement that fails may leave some words behind. That does no harm, because
            // compile() empties the image when there is an error.
            generate_statement(s);
        } catch (Bail &) {
        }
        // This runs for the statements of nested blocks as well. An outer statement therefore
        // cannot keep anything in a temporary across a block; for that there is loop_var().
        free_temps();
    }

    void generate_statement(const Stmt &s) {
        switch (s.k) {
        case Stmt::LABEL: {
            const std::string name(s.name);
            auto it = scope_->labels.find(name);
            // A label defined twice is placed once: its second definition must not move it.
            if (it != scope_->labels.end() && labels_[it->second] < 0) place(it->second);
            // The count of Data items so far is the position of the first item after the label.
            if (!func_) main_label_data_[name] = static_cast<int32_t>(data_.size());
            return;
        }
        case Stmt::ASSIGN: return assign(*s.exprs[0], *s.exprs[1]);
        case Stmt::CALL: return call_statement(s);
        case Stmt::PRINT: return print(s);
        case Stmt::INPUT: return input(s);
        case Stmt::IF: return if_statement(s);
        case Stmt::FOR: return for_statement(s);
        case Stmt::WHILE: {
            // The test stands at the top, so the body may not run at all. The jump at the bottom
            // goes back without a test of its own.
            int top = new_label(), exit = new_label();
            place(top);
            cond_jump(*s.conds[0], exit, false);
            loop_body(s.blocks[0], "while", exit);
            jump(top);
            place(exit);
            return;
        }
        case Stmt::DO: {
            int top = new_label(), exit = new_label();
            place(top);
            // Forms 1 and 2 test at the top: 1 leaves when the condition is false (While), 2 when
            // it is true (Until). Forms 3 and 4 test at the bottom: 3 goes back while it is true,
            // 4 until it is. Any other form loops until an Exit or a jump.
            if (s.do_form == 1 || s.do_form == 2) cond_jump(*s.conds[0], exit, s.do_form == 2);
            loop_body(s.blocks[0], "do", exit);
            if (s.do_form == 3 || s.do_form == 4) {
                // The test at the bottom belongs to the line that closes the loop, so a run-time
                // error in it names that line.
                line_entry(s.extra().end_pos);
                cond_jump(*s.conds[0], top, s.do_form == 3);
            } else {
                jump(top);
            }
            place(exit);
            return;
        }
        case Stmt::REPEAT: {
            int top = new_label(), exit = new_label();
            place(top);
            loop_body(s.blocks[0], "repeat", exit);
            if (!s.conds.empty()) {
                line_entry(s.extra().end_pos);
                // Repeat goes back as long as its condition is false, so the body runs at least
                // once.
                cond_jump(*s.conds[0], top, false);
            } else {
                jump(top);
            }
            place(exit);
            return;
        }
        case Stmt::SELECT: return select(s);
        case Stmt::EXIT: return exit_statement(s);
        case Stmt::GOTO: {
            jump(label(s.extra().targets[0], s.pos));
            return;
        }
        case Stmt::GOSUB: {
            if (func_) fail(s.pos, "Gosub belongs to the main program", "call a Sub instead");
            int l = label(s.extra().targets[0], s.pos);
            // The Gosub takes one from the calls left, and the main program's Return gives it
            // back. The two have to stay paired, or the count would drift with every round trip.
            call_check(s.pos);
            emit(op::GOSUB);
            emit_target(l);
            return;
        }
        case Stmt::RETURN: return return_statement(s);
        case Stmt::ON: {
            if (func_ && s.name == "gosub") fail(s.pos, "Gosub belongs to the main program", "call a Sub instead");
            Val v = convert(expr(*s.exprs[0]), kInt, s.exprs[0]->pos, "the value of On");
            // On k: k = 1 takes the first label; anything outside goes on.
            Val k = temp(kInt);
            // On counts from 1 and the jump table from 0, so "On 1" must select entry 0.
            arith(op::SUB_INT, k, v, const_int(1));
            int after = new_label();
            std::vector<int> targets;
            for (const std::string &t : s.extra().targets) targets.push_back(label(t, s.pos));
            if (s.name == "gosub") {
                std::vector<int> calls;
                // SELECT_JUMP only jumps and leaves no return location. For On ... Gosub each
                // target therefore gets a small piece of code here that makes a proper counted
                // Gosub and then goes on after the statement.
                for (size_t i = 0; i < targets.size(); ++i) calls.push_back(new_label());
                select_jump(k, calls);
                // Taken when the value selects none of the targets.
                jump(after);
                for (size_t i = 0; i < targets.size(); ++i) {
                    place(calls[i]);
                    call_check(s.pos);
                    emit(op::GOSUB);
                    emit_target(targets[i]);
                    jump(after);
                }
            } else {
                select_jump(k, targets);
            }
            place(after);
            return;
        }
        case Stmt::END: emit(host::HOST_END); return;
        case Stmt::DIM:
        case Stmt::GLOBAL:
        case Stmt::REDIM:
            for (const Decl &d : s.extra().decls) {
                // Caught for each declaration, so a mistake in one does not leave the names after
                // it undeclared.
                try {
                    declare(s.k, d);
                } catch (Bail &) {
                }
                free_temps();
            }
            return;
        case Stmt::CONST:
            for (const Decl &d : s.extra().decls) {
                try {
                    constant(d);
                } catch (Bail &) {
                }
            }
            return;
        case Stmt::DATA:
            if (func_) fail(s.pos, "Data belongs to the main program");
            for (const ExprP &e : s.exprs) {
                Val v = expr(*e);
                if (!v.c) fail(e->pos, "a Data item is a constant number or text");
                Val m = need(v);
                // Data emits no instruction. The variable that holds the constant is noted, and
                // finish() writes the whole table after the code.
                data_.push_back({m.kind, m.index});
            }
            return;
        case Stmt::READ:
            for (const ExprP &e : s.exprs) {
                // The type of the target is found first, so that the temporary has it and the
                // runner sees from the operand's kind what to read.
                Type t = target_type(*e);
                Val tmp = temp(t.k == Type::RECORD ? kInt : t);
                if (t.k == Type::RECORD) fail(e->pos, "Read fills a number or a String, not a record");
                emit(host::HOST_READ_DATA);
                emit_ref(tmp);
                emit_ref(var_val(kInt, data_table_));
                emit_ref(var_val(kInt, data_ptr_));
                // The item goes through a temporary because the target may be an array element or
                // a field, which store() writes with instructions of their own.
                store(*e, tmp);
            }
            return;
        case Stmt::RESTORE: {
            if (func_) fail(s.pos, "Restore belongs to the main program");
            // The move is written out word by word, because its source may not be known yet: a
            // Restore can name a label further down, and the number of Data items before that is
            // known only when the main program is complete.
            emit(op::MOVE);
            emit(op::KIND_INT);
            emit(data_ptr_);
            emit(op::KIND_INT);
            if (s.extra().targets.empty()) {
                emit(need(const_int(0)).index);
            } else {
                // Called for its error alone: the label has to exist.
                label(s.extra().targets[0], s.pos);
                restore_fixups_.push_back({s.extra().targets[0], code_.size()});
                emit(0);
            }
            return;
        }
        default: return;
        }
    }

    // A call that can nest without bound (a Gosub, a call of a procedure
    // that can recurse) takes one from `calls left` and stops the run with
    // "runaway recursion" when none is left, before the VM stack can fill:
    // an uncounted subtraction and test. The stop itself is placed after
    // all the code (finish()), with the call's line.
    void call_check(Pos p) {
        arith(op::SUB_INT, var_val(kInt, calls_left_), var_val(kInt, calls_left_), const_int(1));
        // Each counted call has a stop of its own, so that the message names the line of that very
        // call.
        int stop = new_label();
        // The test follows the subtraction, so the call that brings the count to 0 is stopped.
        // With 1000 calls left at the start, 999 can be open at once.
        emit(op::JUMP_IF_ZERO);
        emit_ref(var_val(kInt, calls_left_));
        emit_target(stop);
        runaway_stops_.push_back({stop, p});
    }
    // Undoes one call_check(). Each way out of a counted call has to pass through this exactly
    // once.
    void call_done() { arith(op::ADD_INT, var_val(kInt, calls_left_), var_val(kInt, calls_left_), const_int(1)); }
    std::vector<std::pair<int, Pos>> runaway_stops_;
    // The most VM stack entries one counted call takes: 1 for its return
    // location, plus the Integers a recursive procedure saves.
    int32_t largest_frame_ = 1;

    // Only the labels of the current scope are looked at, so a jump cannot lead into or out of a
    // procedure.
    int label(const std::string &name, Pos p) {
        auto it = scope_->labels.find(name);
        if (it == scope_->labels.end())
            fail(p, "there is no label '" + name + "'" + (func_ ? " in this procedure" : ""),
                 "a label is a name followed by ':' at the start of a line, or a line number");
        return it->second;
    }

    void loop_body(const Block &b, const char *kind, int exit) {
        // block() lets no Bail through, since statement() catches it, so the push and the pop stay
        // paired even when the body has errors.
        loops_.push_back({kind, exit});
        block(b);
        loops_.pop_back();
    }

    void exit_statement(const Stmt &s) {
        if (s.name == "function" || s.name == "sub") {
            if (!func_ || func_->def->is_function != (s.name == "function"))
                fail(s.pos, "Exit " + std::string(s.name == "function" ? "Function" : "Sub") + " outside a " +
                                (s.name == "function" ? "Function" : "Sub"));
            // This way out gives no value, so the register is set to zero; otherwise it would
            // still hold the result of whatever call came last.
            if (result_direct_) move(var_val(func_->result, result_reg(*func_)), zero_of(func_->result));
            jump(exit_label_);
            return;
        }
        // From the innermost block outward to the first of the right kind: Exit For in a While
        // inside a For leaves both.
        for (auto it = loops_.rbegin(); it != loops_.rend(); ++it)
            if (it->kind == s.name) {
                jump(it->exit_label);
                return;
            }
        fail(s.pos, "Exit " + std::string(s.name) + " is not inside such a block");
    }

    void return_statement(const Stmt &s) {
        if (func_) {
            if (!s.exprs.empty()) {
                if (!func_->def->is_function) fail(s.exprs[0]->pos, "a Sub returns no value");
                Val v = convert(expr(*s.exprs[0]), func_->result, s.exprs[0]->pos, "the returned value");
                // A Function that uses its own name keeps its result in a variable, which the
                // common way out copies to the register. One that does not writes the register
                // right here.
                move(var_val(func_->result, result_direct_ ? result_reg(*func_) : result_var_), v);
            } else if (result_direct_) {
                move(var_val(func_->result, result_reg(*func_)), zero_of(func_->result));
            }
            jump(exit_label_);
            return;
        }
        if (!s.exprs.empty()) fail(s.pos, "Return with a value belongs in a Function");
        // The main program's Return ends a Gosub: it gives back the counted call and then goes
        // back.
        call_done();
        emit(op::RETURN);
    }

    // The three-word integer-only forms where every operand is an integer.
    void arith(int32_t int_op, const Val &d, const Val &a, const Val &b) {
        // The instruction holds bare indexes without kinds, so all three operands must be
        // Integers, and the destination comes last, not first as in the general form.
        Val ma = need(a), mb = need(b);
        emit(int_op);
        emit(ma.index);
        emit(mb.index);
        emit(d.index);
        note_arith(code_.size() - 1, false);
    }

    // The value selects a target counting from 0. A value outside the list goes on with the word
    // after it, so the caller has to put there what should happen then.
    void select_jump(const Val &k, const std::vector<int> &targets) {
        emit(op::SELECT_JUMP);
        emit_ref(k);
        emit(static_cast<int32_t>(targets.size()));
        for (int t : targets) emit_target(t);
    }

    // Jumps to `to` when cond is false (or true, with when_true). A jump
    // back (a loop's test at its bottom) is always a counted instruction, so
    // that every loop uses up the slice budget.
    void cond_jump(const Expr &cond, int to, bool when_true) {
        // Looked up before any code is made: a label that already has an offset is behind this
        // point.
        bool back = labels_[static_cast<size_t>(to)] >= 0;
        if (cond.k == Expr::BINARY && comparison(cond.op)) {
            Val a = expr(*cond.args[0]), b = expr(*cond.args[1]);
            // Two constants are left to compare(), which folds them. When int_branch() declines it
            // has emitted nothing, so the operands can still be compared in the general way.
            if (a.t.k == Type::INT && b.t.k == Type::INT && !(a.c && b.c) && int_branch(cond.op, a, b, to, when_true, back)) return;
            branch_on(compare(cond.op, cond.name, a, b, cond.pos), to, when_true, back);
            return;
        }
        Val v = expr(cond);
        if (!v.t.numeric()) fail(cond.pos, "a condition is a number (0 is false), not " + article(v.t));
        branch_on(v, to, when_true, back);
    }

    void branch_on(const Val &v, int to, bool when_true, bool back) {
        // A constant condition needs no test: it becomes a plain jump or no code at all. "While 1"
        // has no way out but an Exit or a jump.
        if (v.c) {
            bool truth = v.t.k == Type::INT ? v.i != 0 : v.f != 0.0f;
            if (truth == when_true) jump(to);
            return;
        }
        if (when_true) {
            // Non-zero (a Float exactly so): over the jump when it is zero.
            int skip = new_label();
            emit(op::JUMP_IF_ZERO);
            emit_ref(v);
            emit_target(skip);
            // Conditional jumps here go on zero, so a jump on non-zero is a test that skips over a
            // plain jump.
            jump(to);
            place(skip);
            return;
        }
        if (!back) {
            emit(op::JUMP_IF_ZERO);
            emit_ref(v);
            emit_target(to);
            return;
        }
        Val t = v;
        // A Float is compared with 0.0 first, which gives 1 or 0: 0.5 gives 1, so it counts as
        // true and does not jump.
        if (v.t.k == Type::FLOAT) {
            t = temp(kInt);
            emit(op::NE);
            emit_ref(t);
            emit_ref(v);
            emit_ref(const_float(0.0f));
        }
        emit(op::JUMP_IF_FALSE);
        emit_ref(t);
        emit_target(to);
    }

    // Integer tests without a comparison instruction: equality through the
    // difference, order against a constant (exact while the constant stays
    // below 2^24, where single precision holds every integer near it).
    static bool comparison(Op o) { return o >= Op::EQ && o <= Op::GE; }
    bool int_branch(Op o, Val a, Val b, int to, bool when_true, bool back) {
        if (o == Op::EQ || o == Op::NE) {
            Val d;
            // Against 0 the other operand is its own difference, and the subtraction is saved.
            // Otherwise the difference may wrap round, but it is 0 only for equal operands.
            if (b.c && b.i == 0) d = a;
            else if (a.c && a.i == 0) d = b;
            else {
                d = temp(kInt);
                arith(op::SUB_INT, d, a, b);
            }
            // Both operators with both directions come down to two cases: jump when the difference
            // is 0, or when it is not.
            bool jump_when_equal = (o == Op::EQ) == when_true;
            if (jump_when_equal) {
                emit(back ? op::JUMP_IF_FALSE : op::JUMP_IF_ZERO);
                emit_ref(d);
                emit_target(to);
            } else {
                int skip = new_label();
                emit(op::JUMP_IF_ZERO);
                emit_ref(d);
                emit_target(skip);
                jump(to);
                place(skip);
            }
            return true;
        }
        Op rel = o;
        if (a.c) {
            // The constant goes to the right, and the relation turns with it: "5 < x" becomes "x >
            // 5".
            std::swap(a, b);
            rel = rel == Op::LT ? Op::GT : rel == Op::GT ? Op::LT : rel == Op::LE ? Op::GE : Op::LE;
        }
        if (!b.c) return false;
        // A jump on false is a jump on the opposite relation. "If x > 5" has to skip its body when
        // x <= 5, which is emitted as JUMP_IF_LT with x and 6.
        if (!when_true) rel = rel == Op::LT ? Op::GE : rel == Op::GT ? Op::LE : rel == Op::LE ? Op::GT : Op::LT;
        // Wider than the operand, so that adding or taking 1 at the ends of the Integer range
        // cannot overflow.
        int64_t c = b.i;
        int32_t opc;
        if (rel == Op::LT) opc = op::JUMP_IF_LT;
        else if (rel == Op::LE) opc = op::JUMP_IF_LT, c += 1;
        else if (rel == Op::GT) opc = op::JUMP_IF_GT;
        else opc = op::JUMP_IF_GT, c -= 1;
        // Outside this range nothing has been emitted yet, and the caller falls back to a
        // comparison.
        if (c <= -16777216 || c >= 16777216) return false;
        emit(opc);
        emit_ref(a);
        emit_ref(const_int(static_cast<int32_t>(c)));
        emit_target(to);
        return true;
    }

    void if_statement(const Stmt &s) {
        int end = new_label();
        for (size_t i = 0; i < s.conds.size(); ++i) {
            int next = new_label();
            try {
                // Caught here, so that a bad condition does not keep the errors in the branches
                // from being found.
                cond_jump(*s.conds[i], next, false);
            } catch (Bail &) {
            }
            // The condition is done with; the branch starts with all temporaries free.
            free_temps();
            block(s.blocks[i]);
            // Goes past the other branches. After the last branch, when there is no Else, this
            // jump would lead to the next word, and place(end) drops it.
            jump(end);
            place(next);
        }
        if (s.has_else) block(s.blocks.back());
        place(end);
    }

    void for_statement(const Stmt &s) {
        const Expr &cv = *s.exprs[0];
        if (cv.k != Expr::NAME || cv.has_args) fail(cv.pos, "a For loop counts in a plain variable");
        Var &counter = scalar(cv, true);
        // The loop itself reads the counter, so a body that never mentions it brings no warning.
        counter.read = true;
        if (!counter.t.numeric()) fail(cv.pos, "a For loop's counter is a number");
        Val c = var_val(counter.t, counter.index);
        Val start = convert(expr(*s.exprs[1]), counter.t, s.exprs[1]->pos, "the start");
        // The counter has its start before the limit is worked out, so "For i = 1 To i + 2" has
        // the limit 3.
        move(c, start);
        // The limit and step are worked out once, into variables of the loop.
        Val limv = expr(*s.exprs[2]);
        if (!limv.t.numeric()) fail(s.exprs[2]->pos, "a For loop's limit is a number");
        // Copied even when it is a plain variable already, so a body that changes that variable
        // does not change the loop. A constant cannot change and needs no copy.
        Val lim = limv.c ? limv : loop_var(limv.t);
        if (!limv.c) move(lim, limv);
        int exit = new_label(), body = new_label();
        bool step_one = s.exprs.size() < 4;
        Val step;
        if (!step_one) {
            Val sv = expr(*s.exprs[3]);
            if (!sv.t.numeric()) fail(s.exprs[3]->pos, "a For loop's step is a number");
            // An Integer counter takes whole steps: Step 2.5 counts by 2.
            if (counter.t.k == Type::INT) sv = convert(sv, kInt, s.exprs[3]->pos);
            // A written "Step 1" gets the same short loop as no Step at all.
            if (sv.c && sv.t.k == Type::INT && sv.i == 1) step_one = true;
            else if (sv.c) step = sv;
            else {
                step = loop_var(sv.t);
                move(step, sv);
            }
        }
        // Start, limit and step now live in variables or constants, so nothing of the header is in
        // a temporary when the body begins.
        free_temps();
        if (step_one && counter.t.k == Type::INT) {
            // NEXT counts by one and stays on the limit when it ends.
            Val limi = lim.t.k == Type::INT ? lim : loop_var(kInt);
            if (!(lim.t.k == Type::INT)) {
                // The limit of an integer loop: the float's floor, so that
                // "For i = 1 To 2.5" runs 1 and 2.
                emit(host::HOST_FLOOR);
                emit_ref(limi);
                emit_ref(lim);
            }
            fill_loop(s, counter, c, limi, const_int(1), true, exit);
            // Tested once on the way in, so "For i = 5 To 1" runs no round. After that NEXT at the
            // bottom makes the test.
            emit(op::JUMP_IF_GT);
            emit_ref(c);
            emit_ref(limi);
            emit_target(exit);
            place(body);
            int cont = new_label();
            loops_.push_back({"for", exit});
            block(s.blocks[0]);
            loops_.pop_back();
            place(cont);
            line_entry(s.extra().end_pos);
            // It goes back to the label after the entry test, which need not be made again.
            emit(op::NEXT);
            emit_ref(c);
            emit_ref(limi);
            emit_target(body);
            place(exit);
            return;
        }
        if (step_one) step = counter.t.k == Type::INT ? const_int(1) : const_float(1.0f);
        if (counter.t.k == Type::INT && step.t.k == Type::INT) fill_loop(s, counter, c, lim, step, false, exit);
        // The general loop tests at the top of every round. The step is an operand of the test
        // because its sign decides on which side of the limit the counter is past it.
        int top = new_label();
        place(top);
        emit(op::JUMP_IF_PAST);
        emit_ref(step);
        emit_ref(c);
        emit_ref(lim);
        emit_target(exit);
        loops_.push_back({"for", exit});
        block(s.blocks[0]);
        loops_.pop_back();
        line_entry(s.extra().end_pos);
        if (counter.t.k == Type::INT && step.t.k == Type::INT) {
            // Two Integers are added exactly, wrapping in 32 bits; with a Float in play the
            // general ADD is needed.
            arith(op::ADD_INT, c, c, step);
        } else {
            emit(op::ADD);
            emit_ref(c);
            emit_ref(c);
            emit_ref(step);
        }
        jump(top);
        place(exit);
    }
    // An integer known before the run, found without emitting code.
    bool constant_int(const Expr &e, int32_t &out) {
        // The answer is needed before any decision to emit, which is why this does not use expr().
        // It knows a literal, a negated literal and the name of a constant; for anything else it
        // returns false, even where expr() would fold it.
        if (e.k == Expr::INT) {
            out = static_cast<int32_t>(static_cast<uint32_t>(e.ivalue));
            return true;
        }
        if (e.k == Expr::UNARY && e.op == Op::NEG && e.args[0]->k == Expr::INT) {
            out = fold::sub(0, static_cast<int32_t>(static_cast<uint32_t>(e.args[0]->ivalue)));
            return true;
        }
        if (e.k == Expr::NAME && !e.has_args) {
            // A variable of the program hides a built-in constant of the same name, so it is
            // looked up first.
            Var *v = find_var(e.sym);
            if (v && v->kind == Var::CONST && v->t.k == Type::INT) {
                out = v->cval.i;
                return true;
            }
            if (!v && constants_.count(key_of(e))) {
                out = constants_[key_of(e)];
                return true;
            }
        }
        return false;
    }
    // "For i = a To b [Step k]: arr(i) = v: Next" with v a constant or a
    // variable: the whole loop as one FILL, which stores element after
    // element exactly as the loop would (same tests, same bounds errors at
    // the assignment's line, same counter at the end). Where the loop would
    // wrap its counter round (or never end), FILL hands over to the loop's
    // own code that follows it.
    void fill_loop(const Stmt &s, const Var &counter, const Val &c, const Val &lim, const Val &step, bool next_mode, int exit) {
        // The checks from here to the conversion of the value return without having emitted
        // anything, and the ordinary loop then does the work alone.
        if (s.blocks[0].size() != 1) return;
        const Stmt &body = *s.blocks[0][0];
        if (body.k != Stmt::ASSIGN) return;
        const Expr &t = *body.exprs[0], &v = *body.exprs[1];
        if (t.k != Expr::NAME || !t.has_args || t.args.size() != 1) return;
        const Expr &i = *t.args[0];
        // The index must be the loop's own counter and nothing more: a(i + 1) is left to the loop.
        if (i.k != Expr::NAME || i.has_args || key_of(i) != lower(counter.name)) return;
        Var *arr = find_var(t.sym);
        if (!arr || arr->kind != Var::ARRAY || arr->ndims != 1 || !arr->t.numeric()) return;
        Val value;
        if (v.k == Expr::INT || v.k == Expr::FLOAT) {
            value = expr(v);
        } else if (v.k == Expr::NAME && !v.has_args) {
            Var *src = find_var(v.sym);
            // The counter cannot be the value, since it changes from element to element while FILL
            // stores a single value.
            if (!src || src == &counter || (src->kind != Var::SCALAR && src->kind != Var::CONST) || !src->t.numeric()) return;
            value = src->kind == Var::CONST ? src->cval : var_val(src->t, src->index);
        } else {
            return;
        }
        value = convert(value, arr->t, v.pos);
        // FILL takes the place to go on from out of a variable. The exit label has no offset yet,
        // so finish() writes it as this variable's starting value. The variable is in no scope, so
        // no procedure clears it.
        int32_t target = new_int("fill exit");
        exit_vars_.push_back({target, exit});
        line_entry(body.pos);  // a bounds error names the assignment
        emit(host::HOST_FILL);
        emit_ref(var_val(kInt, arr->index));
        emit_ref(c);
        emit_ref(lim);
        emit_ref(step);
        emit_ref(value);
        emit_ref(var_val(kInt, target));
        // Tells which kind of loop follows: 1 for the one that ends with NEXT, 0 for the one that
        // adds the step and tests at the top. They leave the counter at different values.
        emit_ref(const_int(next_mode ? 1 : 0));
        // What follows belongs to the For line again.
        line_entry(s.pos);
    }
    std::vector<std::pair<int32_t, int>> exit_vars_;  // variables that hold a label's offset

    // Unlike a temporary, this variable is not given back at the end of a statement, so it can
    // hold a value across a block. It is in the scope's lists, so a recursive procedure saves it.
    Val loop_var(Type t) { return var_val(t, new_var(t, "loop")); }

    // Select Case: a jump table where the cases are dense integer constants,
    // else a test per case in order.
    void select(const Stmt &s) {
        Val v = expr(*s.exprs[0]);
        if (!v.t.numeric() && v.t.k != Type::STRING) fail(s.exprs[0]->pos, "Select takes a number or a String");
        if (!v.c) {
            // The value is compared many times, while temporaries are freed after every test, so
            // it needs a variable of its own.
            Val keep = loop_var(v.t);
            move(keep, v);
            v = keep;
        }
        free_temps();
        int end = new_label();
        const auto &cases = s.extra().cases;
        std::vector<int> bodies;
        for (size_t i = 0; i < cases.size(); ++i) bodies.push_back(new_label());
        int else_body = -1;
        // Dense integer cases?
        bool dense = v.t.k == Type::INT && !v.c;
        std::vector<std::pair<int64_t, int>> values;
        std::vector<std::vector<Val>> lows(cases.size()), highs(cases.size());
        for (size_t i = 0; i < cases.size(); ++i) {
            // A case without items is Case Else.
            if (cases[i].empty()) {
                else_body = bodies[i];
                continue;
            }
            for (const auto &item : cases[i]) {
                int32_t lo = 0, hi = 0;
                // A relation such as "Is > 5", or a bound not known now, rules out the table.
                if (!item.rel.empty() || !constant_int(*item.lo, lo) || (item.hi && !constant_int(*item.hi, hi))) {
                    dense = false;
                    continue;
                }
                if (!item.hi) hi = lo;
                // A wide range is not spread out into single values.
                if (static_cast<int64_t>(hi) - lo > 256) dense = false;
                else
                    for (int64_t k = lo; k <= hi; ++k) values.push_back({k, static_cast<int>(i)});
            }
        }
        if (dense && values.size() >= 3) {
            int64_t lo = values[0].first, hi = values[0].first;
            for (auto &p : values) lo = std::min(lo, p.first), hi = std::max(hi, p.first);
            // At least half of the table has to be filled. Cases 1, 2, 3 and 6 qualify, with 4
            // values over a span of 6; 1, 2, 3 and 10 do not, with 4 over 10.
            if (hi - lo < 512 && static_cast<int64_t>(values.size()) * 2 >= hi - lo + 1) {
                // Gaps between the cases lead to Case Else, or past the statement when there is
                // none.
                std::vector<int> table(static_cast<size_t>(hi - lo + 1), else_body >= 0 ? else_body : end);
                std::vector<bool> set(table.size(), false);
                for (auto &p : values) {
                    size_t k = static_cast<size_t>(p.first - lo);
                    if (!set[k]) table[k] = bodies[p.second], set[k] = true;  // the first case wins
                }
                Val k = temp(kInt);
                // The subtraction may wrap, but different values still give different results, so
                // no value outside the cases can land on an entry that is not its own.
                arith(op::SUB_INT, k, v, const_int(static_cast<int32_t>(lo)));
                select_jump(k, table);
                // Reached when the value is below or above the whole table.
                jump(else_body >= 0 ? else_body : end);
                free_temps();
                for (size_t i = 0; i < cases.size(); ++i) {
                    place(bodies[i]);
                    loop_body(s.blocks[i], "select", end);
                    jump(end);
                }
                place(end);
                return;
            }
        }
        // Tests in order.
        for (size_t i = 0; i < cases.size(); ++i) {
            // Case Else is passed over wherever it stands: it is tried only after every test has
            // failed.
            if (cases[i].empty()) continue;
            for (const auto &item : cases[i]) {
                try {
                    Val hit;
                    if (item.hi) {
                        // A range is two comparisons joined by AND. With a constant subject and
                        // constant bounds, each of them is a constant already.
                        Val a = compare(">=", v, expr(*item.lo), item.lo->pos);
                        Val b = compare("<=", v, expr(*item.hi), item.hi->pos);
                        hit = temp(kInt);
                        emit(op::AND);
                        emit_ref(hit);
                        emit_ref(a);
                        emit_ref(b);
                    } else {
                        hit = compare(item.rel.empty() ? "=" : item.rel, v, expr(*item.lo), item.lo->pos);
                    }
                    if (hit.c) {
                        // A comparison known now needs no test: a hit jumps at once and a miss
                        // emits nothing.
                        if (hit.i) jump(bodies[i]);
                    } else {
                        int skip = new_label();
                        emit(op::JUMP_IF_FALSE);
                        emit_ref(hit);
                        emit_target(skip);
                        // The bodies come after all the tests, so a hit jumps forward, and a miss
                        // skips that jump and goes on to the next test.
                        jump(bodies[i]);
                        place(skip);
                    }
                } catch (Bail &) {
                }
                free_temps();
            }
        }
        jump(else_body >= 0 ? else_body : end);
        for (size_t i = 0; i < cases.size(); ++i) {
            place(bodies[i]);
            loop_body(s.blocks[i], "select", end);
            jump(end);
        }
        place(end);
    }

    // ---- declarations -------------------------------------------------------------
    void declare(Stmt::K k, const Decl &d) {
        const std::string &key = key_of(d);
        Type t = parse_type(d.type_name, d.pos, suffix_of(d.name));
        if (k == Stmt::REDIM) {
            // ReDim works on an array that is already known. Its element type and number of
            // dimensions are fixed in the code of every access, so neither may change.
            Var *v = find_var(d.sym);
            if (!v || v->kind != Var::ARRAY) fail(d.pos, "ReDim changes an array made by Dim, and '" + d.name + "' is none");
            if (v->param)
                fail(d.pos, "'" + d.name + "' is the caller's array: ReDim it where it was made",
                     "a Function can return a new size for the caller to ReDim with");
            if (!d.type_name.empty() && !(t == v->t)) fail(d.pos, "ReDim cannot change the array's type");
            if (static_cast<int>(d.dims.size()) != v->ndims)
                fail(d.pos, "'" + d.name + "' has " + std::to_string(v->ndims) + " dimension(s)");
            v->read = true;
            dim_array(host::HOST_REDIM, *v, d);
            return;
        }
        // The main program's arrays and records are visible in procedures even when made with Dim.
        // Its plain variables are not, unless Global makes them so.
        bool global = k == Stmt::GLOBAL || (!func_ && (d.is_array || t.k == Type::RECORD));
        if (k == Stmt::GLOBAL && func_) fail(d.pos, "Global belongs to the main program");
        std::unordered_map<int32_t, Var> &table = global ? globals_ : scope_->vars;
        // In the main program the scope is checked as well: a name already in use there as a plain
        // variable cannot become a global one.
        if (table.count(d.sym) || (global && scope_->vars.count(d.sym)))
            fail(d.pos, "'" + d.name + "' is already declared");
        if (func_ && func_index_.count(key) && func_->key == key) fail(d.pos, "'" + d.name + "' is the procedure's own name");
        warn_if_builtin(d.sym, key, d.name, d.pos);
        Var v;
        v.t = t;
        v.pos = d.pos;
        v.name = d.name;
        v.declared = true;
        // Globals live outside every procedure's saved variables.
        Scope *saved = scope_;
        // With no scope set, new_var() enters the variable in no list, so procedures leave it
        // alone.
        if (global) scope_ = nullptr;
        if (d.is_array) {
            if (d.dims.size() > 3) {
                // Put back before the error: fail() leaves this function at once, and what is
                // generated next needs its scope.
                scope_ = saved;
                fail(d.pos, "an array has one to three dimensions");
            }
            v.kind = Var::ARRAY;
            v.ndims = static_cast<int>(d.dims.size());
            v.index = new_var(kInt, d.name);
        } else if (t.k == Type::RECORD) {
            v.kind = Var::RECORD;
            v.index = new_var(kInt, d.name);
        } else {
            v.index = new_var(t, d.name);
        }
        scope_ = saved;
        if (global && func_ == nullptr && k != Stmt::GLOBAL) v.read = true;  // arrays and records: no warning
        // The name is entered before the initial value is generated, so a mention of the name in
        // that value means the new variable.
        Var &placed = table[d.sym] = v;
        if (d.is_array) {
            dim_array(host::HOST_DIM, placed, d);
        } else if (t.k == Type::RECORD) {
            // The record's bank is made when the run reaches the Dim, not before; the variable
            // receives its handle.
            emit(host::HOST_NEW_RECORD);
            emit_ref(var_val(kInt, placed.index));
            emit_ref(const_int(recs_[t.record].size));
            placed.read = true;
        } else if (d.init) {
            Val val = convert(expr(*d.init), t, d.init->pos, "the initial value");
            move(var_val(t, placed.index), val);
        }
    }

    void dim_array(int32_t opcode, const Var &v, const Decl &d) {
        std::vector<Val> bounds;
        for (const ExprP &e : d.dims) bounds.push_back(convert(expr(*e), kInt, e->pos, "an array bound"));
        while (bounds.size() < 3) bounds.push_back(const_int(-1));
        // The code for the element type, and the element's size in bytes: a record takes the size
        // of all its fields, anything else 4. The bounds follow, with -1 for a dimension the array
        // does not have, so Dim a(9) gives 9, -1, -1.
        int32_t code = v.t.k == Type::INT ? 1 : v.t.k == Type::FLOAT ? 2 : v.t.k == Type::STRING ? 3 : 4;
        int32_t size = v.t.k == Type::RECORD ? recs_[v.t.record].size : 4;
        emit(opcode);
        emit_ref(var_val(kInt, v.index));
        emit_ref(const_int(code));
        emit_ref(const_int(size));
        for (const Val &b : bounds) emit_ref(b);
    }

    void constant(const Decl &d) {
        // Any visible name counts, so a Const in a procedure cannot hide a Global.
        if (find_var(d.sym)) fail(d.pos, "'" + d.name + "' is already declared");
        Val v = expr(*d.init);
        // The whole expression has to fold. A single variable or call in it makes the result a
        // reference, which is refused here.
        if (!v.c) fail(d.init->pos, "a Const needs a value known before the program runs");
        // Converting a constant gives a constant again: Const n% = 3.7 holds 3.
        if (!d.type_name.empty() || suffix_of(d.name)) v = convert(v, parse_type(d.type_name, d.pos, suffix_of(d.name)), d.init->pos);
        Var c;
        c.kind = Var::CONST;
        c.t = v.t;
        c.cval = v;
        c.pos = d.pos;
        c.name = d.name;
        c.read = true;
        (func_ ? scope_->vars : globals_)[d.sym] = c;
    }

    // ---- places: what an assignment writes --------------------------------------
    // A record place: the bank and the byte offset of the record's start.
    struct RecPlace {
        Val bank, offset;
        int record;
    };

    // What a target expression is: for type checks before a value is made.
    Type target_type(const Expr &e) {
        if (e.k == Expr::NAME) {
            Var *v = find_var(e.sym);
            if (v) return v->t;
            return parse_type("", e.pos, suffix_of(e.name));
        }
        if (e.k == Expr::FIELD) {
            RecPlace rp = record_place(*e.base);
            return field(rp.record, e).t;
        }
        fail(e.pos, "this cannot be assigned to");
    }

    const RecInfo::Field &field(int record, const Expr &e) {
        const RecInfo &r = recs_[record];
        for (const RecInfo::Field &f : r.fields)
            if (f.name == key_of(e)) {
                // Whether an index is given must match the field. The index itself is checked in
                // field_offset().
                if (f.count && !e.has_args) fail(e.pos, "the field '" + std::string(e.name) + "' is an array: it takes an index");
                if (!f.count && e.has_args) fail(e.pos, "the field '" + std::string(e.name) + "' is not an array");
                return f;
            }
        fail(e.pos, "the record type " + r.name + " has no field '" + std::string(e.name) + "'");
    }

    // The record an expression names: a record variable, or an element of an
    // array of records.
    RecPlace record_place(const Expr &e) {
        if (e.k == Expr::NAME) {
            Var *v = find_var(e.sym);
            if (!v || v->t.k != Type::RECORD) fail(e.pos, "'" + std::string(e.name) + "' is not a record");
            v->read = true;
            if (v->kind == Var::ARRAY) {
                if (!e.has_args) fail(e.pos, "'" + std::string(e.name) + "' is an array of records: it takes indexes");
                // Where an element of an array of records begins depends on the indexes, so its
                // offset is worked out during the run. For a single record it is the constant 0,
                // which lets field offsets fold.
                Val off = temp(kInt);
                std::vector<Val> idx = indexes(*v, e);
                emit(host::HOST_AOFF);
                emit_ref(off);
                emit_ref(var_val(kInt, v->index));
                for (const Val &i : idx) emit_ref(i);
                return {var_val(kInt, v->index), off, v->t.record};
            }
            if (e.has_args) fail(e.pos, "'" + std::string(e.name) + "' is a record, not an array");
            return {var_val(kInt, v->index), const_int(0), v->t.record};
        }
        fail(e.pos, "this is not a record");
    }

    std::vector<Val> indexes(const Var &v, const Expr &e) {
        if (static_cast<int>(e.args.size()) != v.ndims)
            fail(e.pos, "'" + v.name + "' has " + std::to_string(v.ndims) + " dimension(s) but " + std::to_string(e.args.size()) +
                            " index(es) are given");
        std::vector<Val> out;
        for (const ExprP &a : e.args) out.push_back(convert(expr(*a), kInt, a->pos, "an index"));
        while (out.size() < 3) out.push_back(const_int(0));
        // Padded with 0 to three indexes. The element instructions use just the array's own; the
        // offset instruction takes all three.
        return out;
    }

    // The offset of a field (and its element) within the bank.
    Val field_offset(const RecPlace &rp, const RecInfo::Field &f, const Expr &e) {
        Val off = rp.offset;
        if (f.count) {
            if (e.args.empty() || !e.args[0]) fail(e.pos, "a field's array takes an index");
            if (e.args.size() != 1) fail(e.pos, "a field's array has one dimension");
            Val i = convert(expr(*e.args[0]), kInt, e.args[0]->pos, "an index");
            if (i.c) {
                // A constant index is checked now and costs nothing during the run; any other gets
                // a check instruction against the highest index.
                if (i.i < 0 || i.i >= f.count)
                    fail(e.args[0]->pos, "the index " + std::to_string(i.i) + " is outside 0 to " + std::to_string(f.count - 1));
            } else {
                emit(host::HOST_BOUND);
                emit_ref(i);
                emit_ref(const_int(f.count - 1));
            }
            Val scaled = temp(kInt);
            if (i.c) scaled = const_int(i.i * 4);
            else arith(op::MUL_INT, scaled, i, const_int(4));
            Val sum = temp(kInt);
            if (off.c && scaled.c) sum = const_int(off.i + scaled.i);
            else arith(op::ADD_INT, sum, off, scaled);
            // With everything constant no code is made at all: element 3 of a field at offset 4 in
            // a single record gives 0 + 12 + 4, the constant 16.
            off = sum;
        }
        if (f.offset == 0) return off;
        if (off.c) return const_int(off.i + f.offset);
        Val sum = temp(kInt);
        arith(op::ADD_INT, sum, off, const_int(f.offset));
        return sum;
    }

    void assign(const Expr &target, const Expr &value) {
        // s$ = s$ + t$ appends in place: the string bank grows by half as much
        // again when it must, so building a long String takes linear time.
        if (target.k == Expr::NAME && !target.has_args && value.k == Expr::BINARY && value.op == Op::ADD &&
            value.args[0]->k == Expr::NAME && !value.args[0]->has_args && key_of(*value.args[0]) == key_of(target) &&
            !(func_ && key_of(target) == func_->key)) {
            Var *v = find_var(target.sym);
            if (v && v->kind == Var::SCALAR && v->t.k == Type::STRING) {
                v->read = true;
                Val b = expr(*value.args[1]);
                if (b.t.k != Type::STRING)
                    fail(value.pos, "'+' joins two Strings, but one side is a number", "Str$() turns a number into text");
                Val self = var_val(kString, v->index);
                // The destination is also the first operand, which is what lets the runner append
                // in place.
                emit(host::HOST_CONCAT);
                emit_ref(self);
                emit_ref(self);
                emit_ref(b);
                return;
            }
        }
        Type t = target_type(target);
        if (t.k == Type::RECORD) return record_assign(target, value);
        // The value is worked out before store() works out the indexes of an array element, so a
        // call in the value runs before a call in the index.
        Val v = convert(expr(value), t, value.pos, "the value");
        store(target, v);
    }

    // Writes v (already of the target's type) to the target.
    void store(const Expr &target, const Val &v) {
        if (target.k == Expr::NAME) {
            const std::string &key = key_of(target);
            if (func_ && key == func_->key && func_->def->is_function && !target.has_args) {
                // Assigning to the Function's own name sets the result so far and does not leave
                // the Function.
                move(var_val(func_->result, result_var_), convert(v, func_->result, target.pos));
                return;
            }
            Var *var = find_var(target.sym);
            if (var && var->kind == Var::ARRAY) {
                if (!target.has_args) fail(target.pos, "'" + std::string(target.name) + "' is an array: assign to one element", std::string(target.name) + "(i) = ...");
                std::vector<Val> idx = indexes(*var, target);
                // Each number of dimensions has its own instruction, which carries just as many
                // indexes.
                int32_t opc = var->ndims == 1 ? host::HOST_ASET : var->ndims == 2 ? host::HOST_ASET2 : host::HOST_ASET3;
                emit(opc);
                emit_ref(var_val(kInt, var->index));
                for (int i = 0; i < var->ndims; ++i) emit_ref(idx[static_cast<size_t>(i)]);
                emit_ref(v);
                return;
            }
            if (target.has_args) fail(target.pos, "'" + std::string(target.name) + "' is not an array", "Dim " + std::string(target.name) + "(10) makes one");
            // The lookup already made is passed on. If the name is new, the variable is made here,
            // its type taken from the suffix.
            Var &s = scalar(target, true, var);
            move(var_val(s.t, s.index), convert(v, s.t, target.pos));
            return;
        }
        if (target.k == Expr::FIELD) {
            RecPlace rp = record_place(*target.base);
            const RecInfo::Field &f = field(rp.record, target);
            Val off = field_offset(rp, f, target);
            emit(host::HOST_MSET);
            emit_ref(rp.bank);
            emit_ref(off);
            emit_ref(convert(v, f.t, target.pos));
            return;
        }
        fail(target.pos, "this cannot be assigned to");
    }

    // Whole records: field by field (strings are copied, not shared).
    void record_assign(const Expr &target, const Expr &value) {
        RecPlace dst = record_place(target);
        if (value.k != Expr::NAME) fail(value.pos, "a record takes another record of its type");
        Var *sv = find_var(value.sym);
        if (!sv || sv->t.k != Type::RECORD) fail(value.pos, "a record takes another record of its type");
        RecPlace src = record_place(value);
        if (src.record != dst.record) fail(value.pos, "this is a " + recs_[src.record].name + " where a " + recs_[dst.record].name + " is needed");
        for (const RecInfo::Field &f : recs_[dst.record].fields) {
            // Every element of every field gets its own pair of instructions, with no loop in the
            // code: a record with x and a(9) takes 11 pairs. The temporary has the field's type,
            // so each value moves as what it is.
            for (int32_t k = 0; k < (f.count ? f.count : 1); ++k) {
                int32_t rel = f.offset + 4 * k;
                Val so = offset_plus(src.offset, rel), dof = offset_plus(dst.offset, rel);
                Val tmp = temp(f.t);
                emit(host::HOST_MGET);
                emit_ref(tmp);
                emit_ref(src.bank);
                emit_ref(so);
                emit(host::HOST_MSET);
                emit_ref(dst.bank);
                emit_ref(dof);
                emit_ref(tmp);
            }
        }
    }
    Val offset_plus(const Val &off, int32_t rel) {
        // Between two single records both offsets are constants, and no addition is emitted.
        if (off.c) return const_int(off.i + rel);
        if (rel == 0) return off;
        Val s = temp(kInt);
        arith(op::ADD_INT, s, off, const_int(rel));
        return s;
    }

    // ---- Print and Input --------------------------------------------------------------
    void print(const Stmt &s) {
        const std::vector<std::string> &seps = s.extra().seps;
        std::string last;
        for (size_t i = 0; i < s.exprs.size(); ++i) {
            // An entry may be null: a separator with nothing before it still has its place, since
            // seps runs parallel to exprs.
            const Expr *e = s.exprs[i].get();
            if (e) {
                std::string l = e->k == Expr::NAME ? key_of(*e) : "";
                // Tab and Spc have this meaning only inside Print, and only while no variable or
                // procedure has taken the name.
                if ((l == "tab" || l == "spc") && e->has_args && !find_var(e->sym) && !func_index_.count(l)) {
                    if (e->args.size() != 1) fail(e->pos, l == "tab" ? "Tab takes one column" : "Spc takes one count");
                    Val n = convert(expr(*e->args[0]), kInt, e->args[0]->pos, "the count");
                    emit(l == "tab" ? host::HOST_PRINT_TAB : host::HOST_PRINT_SPC);
                    emit_ref(n);
                } else {
                    Val v = expr(*e);
                    if (v.t.k == Type::RECORD || v.t.k == Type::NONE) fail(e->pos, "Print shows numbers and Strings");
                    emit(host::HOST_PRINT_VAL);
                    emit_ref(v);
                }
                // Each item is shown before the next is worked out, so its temporaries are free
                // again.
                free_temps();
            }
            last = seps[i];
            if (last == ",") emit(host::HOST_PRINT_ZONE);
        }
        // A comma or semicolon at the very end keeps the line open. A Print with nothing after it
        // ends the line.
        if (last.empty()) emit(host::HOST_PRINT_NL);
    }

    void input(const Stmt &s) {
        emit(host::HOST_PRINT_VAL);
        emit_ref(const_string(s.conds.empty() ? "? " : s.conds[0]->name));
        // One line is read for the whole statement; each target then takes its next item from it.
        emit(host::HOST_INPUT_LINE);
        for (const ExprP &e : s.exprs) {
            Type t = target_type(*e);
            if (t.k == Type::RECORD) fail(e->pos, "Input fills a number or a String");
            Val tmp = temp(t);
            emit(host::HOST_INPUT_ITEM);
            emit_ref(tmp);
            store(*e, tmp);
        }
    }

    // ---- calls --------------------------------------------------------------------------
    void call_statement(const Stmt &s) {
        const std::string &key = key_of(s);
        // The statement is dressed up as an expression, so that calls in both places go through
        // the same code. It counts as having arguments even when there are none.
        Expr e;
        e.k = Expr::NAME;
        e.pos = s.pos;
        e.name = s.name;
        e.sym = s.sym;
        e.has_args = true;
        // The arguments are the statement's: borrowed for the call.
        auto &args = const_cast<List<ExprP> &>(s.exprs);
        // The arguments are lent by swapping the lists, without copying any tree. Back swaps them
        // again when the function is left, also when a Bail passes through, so the statement keeps
        // its arguments.
        e.args.swap(args);
        struct Back {
            List<ExprP> &a, &b;
            ~Back() { a.swap(b); }
        } back{e.args, args};
        Var *v = find_var(s.sym);
        if (v && v->kind == Var::ARRAY) fail(s.pos, "'" + std::string(s.name) + "' is an array: expected '=' after its element");
        // An unknown command is reported here with a wording that fits a statement; call() would
        // speak of a function or an array.
        if (!func_index_.count(key) && !host_ops_.count(key) && !exports_.count(key) && !builtin_name(key)) {
            fail(s.pos, "there is no command '" + std::string(s.name) + "'", suggest(key));
        }
        call(e, true);
    }

    std::string suggest(const std::string &key) {
        // The nearest known name by edit distance, when it is close.
        auto dist = [](const std::string &a, const std::string &b) {
            // The usual edit distance with a single row: before each step, row[j] is the entry
            // above, row[j - 1] the one to the left, and prev the one diagonally above.
            std::vector<size_t> row(b.size() + 1);
            for (size_t j = 0; j <= b.size(); ++j) row[j] = j;
            for (size_t i = 1; i <= a.size(); ++i) {
                size_t prev = row[0];
                row[0] = i;
                for (size_t j = 1; j <= b.size(); ++j) {
                    size_t cur = row[j];
                    row[j] = std::min({row[j] + 1, row[j - 1] + 1, prev + (a[i - 1] == b[j - 1] ? 0 : 1)});
                    prev = cur;
                }
            }
            return row[b.size()];
        };
        std::string best;
        // Only a distance of 1 or 2 is near enough to suggest.
        size_t bd = 3;
        auto consider = [&](const std::string &n) {
            // Names whose lengths differ by more than 3 cannot be that near, so the work is saved.
            if (n.size() > key.size() + 3 || key.size() > n.size() + 3) return;
            size_t d = dist(key, n);
            if (d < bd) bd = d, best = n;
        };
        // In name order: the first of equally near names wins.
        auto in_order = [&](const auto &table) {
            std::vector<const std::string *> names;
            names.reserve(table.size());
            for (auto &p : table) names.push_back(&p.first);
            // The tables are hashed and have no fixed order; sorting makes the same mistake give
            // the same suggestion every time.
            std::sort(names.begin(), names.end(), [](const std::string *a, const std::string *b) { return *a < *b; });
            for (const std::string *n : names) consider(*n);
        };
        // The program's own procedures go first. A later name has to be strictly nearer to win, so
        // at equal distance they are preferred.
        in_order(func_index_);
        in_order(host_ops_);
        // A short word is within two edits of very many names, so exports are left out for it.
        if (key.size() > 3) in_order(exports_);
        return best.empty() ? "" : "did you mean '" + best + "'?";
    }

    // A call of a procedure, a built-in or an export; `statement` when its
    // result (if any) is dropped.
    Val call(const Expr &e, bool statement) {
        const std::string &key = key_of(e);
        // The order of these lookups is the order in which names hide each other: a procedure of
        // the program wins over any built-in, and the built-ins handled by the compiler win over
        // the runner's and the exports.
        if (int f = func_of(e.sym); f >= 0) return call_function(funcs_[static_cast<size_t>(f)], e, statement);
        if (Val r; intrinsic(key, e, statement, r)) return r;
        auto hi = host_ops_.find(key);
        if (hi != host_ops_.end()) return call_host(*hi->second, e, statement);
        auto xi = exports_.find(key);
        if (xi != exports_.end()) return call_export(xi->second, e, statement);
        fail(e.pos, "there is no function or array '" + std::string(e.name) + "'", suggest(key));
    }

    // The variable a parameter lives in: a record or an array parameter is
    // the Integer holding the caller's bank handle.
    static Type slot(const Func &f, size_t i) {
        return f.ptypes[i].k == Type::RECORD || f.def->params[i].dims > 0 ? kInt : f.ptypes[i];
    }

    void arg_count(const Expr &e, size_t want, const std::string &name) {
        if (e.args.size() != want)
            fail(e.pos, name + " takes " + std::to_string(want) + " argument(s) but " + std::to_string(e.args.size()) +
                            (e.args.size() == 1 ? " is" : " are") + " given");
    }

    Val call_function(Func &f, const Expr &e, bool statement) {
        const Function &d = *f.def;
        // The temporaries in use before the arguments are worked out must
        // survive the call (those of the arguments are done with by then).
        size_t live_int = scope_->used_int, live_float = scope_->used_float, live_string = scope_->used_string;
        if (!statement && !d.is_function) fail(e.pos, "the Sub '" + d.name + "' gives no value", "make it a Function");
        arg_count(e, d.params.size(), "'" + d.name + "'");
        std::vector<Val> args;
        for (size_t i = 0; i < e.args.size(); ++i) {
            // Arrays and records are passed as their bank handles, so the procedure works on the
            // caller's own elements and fields. No conversion is possible then, and the type must
            // match exactly, for an array the number of dimensions as well.
            Type pt = f.ptypes[i];
            if (int dims = d.params[i].dims; dims > 0) {
                // The caller's array itself: its name, alone or with ().
                const Expr &a = *e.args[i];
                Var *v = a.k == Expr::NAME && a.args.empty() ? find_var(a.sym) : nullptr;
                if (!v || v->kind != Var::ARRAY || v->t != pt || v->ndims != dims)
                    fail(a.pos, "argument " + std::to_string(i + 1) + " of '" + d.name + "' is an array of " + tn(pt) + " with " +
                                    std::to_string(dims) + " dimension" + (dims > 1 ? "s" : ""),
                         "pass the array by its name: " + d.name + "(" + (a.k == Expr::NAME ? std::string(a.name) : std::string("a")) + ")");
                v->read = true;
                args.push_back(var_val(kInt, v->index));
                continue;
            }
            if (pt.k == Type::RECORD) {
                const Expr &a = *e.args[i];
                Var *v = a.k == Expr::NAME && !a.has_args ? find_var(a.sym) : nullptr;
                if (!v || v->kind != Var::RECORD || v->t != pt)
                    fail(a.pos, "argument " + std::to_string(i + 1) + " of '" + d.name + "' is a " + tn(pt) + " record variable");
                v->read = true;
                args.push_back(var_val(kInt, v->index));
                continue;
            }
            // In f(a + 1, g(2)) the temporary of a + 1 is in use while g runs, so it counts as
            // live there. It is not counted for the call of f, which has its argument copied by
            // then.
            args.push_back(convert(expr(*e.args[i]), pt, e.args[i]->pos, ("argument " + std::to_string(i + 1)).c_str()));
        }
        f.used = true;
        // The procedure may not have been generated yet, so its parameter variables are made at
        // the first call.
        prepare_params(f);
        // No parameter is filled before all arguments are worked out. In f(1, f(2, 3)) the inner
        // call fills the same variables, and would overwrite a 1 that was already there.
        for (size_t i = 0; i < args.size(); ++i) {
            Type pt = slot(f, i);
            move(var_val(pt, f.recursive ? f.inbox[i] : f.params[i]), args[i]);
        }
        scope_->live_int = std::max(scope_->live_int, live_int);
        scope_->live_float = std::max(scope_->live_float, live_float);
        scope_->live_string = std::max(scope_->live_string, live_string);
        // A recursive procedure counts its calls on its own way in, so nothing is counted here.
        emit(op::GOSUB);
        emit_target(f.entry);
        if (!d.is_function) return Val();
        Val r = temp(f.result);
        int32_t reg = f.result.k == Type::FLOAT ? ret_float_ : f.result.k == Type::STRING ? ret_string_ : ret_int_;
        // Out of the register at once, because the next call writes there too.
        move(r, var_val(f.result, reg));
        // Noted so that a reader that follows directly can take the register itself and have this
        // move dropped.
        result_end_ = code_.size();
        result_temp_ = r;
        result_reg_ = var_val(f.result, reg);
        return r;
    }

    // The procedure's parameter variables (and, for one that can call
    // itself, the variables its callers fill).
    void prepare_params(Func &f) {
        // Called from each call and from function(); after the first time the variables are there.
        if (f.params.size() == f.ptypes.size()) return;
        Scope *saved = scope_;
        // The variables must not enter the lists of the scope that happens to make the call.
        // function() adds the parameters to the procedure's own lists; the argument variables stay
        // out of every list, as they are read before anything else can run.
        scope_ = nullptr;
        f.params.reserve(f.ptypes.size());
        f.inbox.reserve(f.ptypes.size());
        for (size_t i = 0; i < f.ptypes.size(); ++i) {
            Type pt = slot(f, i);
            f.params.push_back(new_var(pt, f.def->params[i].name));
            f.inbox.push_back(f.recursive ? new_var(pt, f.def->params[i].name + " (argument)") : -1);
        }
        scope_ = saved;
    }

    // Compiler-level built-ins: optional arguments and arrays as arguments.
    bool intrinsic(const std::string &key, const Expr &e, bool statement, Val &r) {
        // The built-ins here return true with their value in r. False means the name is none of
        // them and nothing has been emitted, so call() can look further.
        if (key == "mid$") {
            if (e.args.size() != 2 && e.args.size() != 3) fail(e.pos, "Mid$ takes a String, a position and an optional count");
            Val s = convert(expr(*e.args[0]), kString, e.args[0]->pos, "argument 1");
            Val p = convert(expr(*e.args[1]), kInt, e.args[1]->pos, "argument 2");
            // Without a count the largest Integer is asked for, which means the rest of the text.
            Val n = e.args.size() == 3 ? convert(expr(*e.args[2]), kInt, e.args[2]->pos, "argument 3") : const_int(0x7FFFFFFF);
            r = temp(kString);
            emit(host::HOST_MID);
            emit_ref(r);
            emit_ref(s);
            emit_ref(p);
            emit_ref(n);
            return true;
        }
        if (key == "instr") {
            if (e.args.size() != 2 && e.args.size() != 3) fail(e.pos, "Instr takes a String, the text to find and an optional start");
            Val s = convert(expr(*e.args[0]), kString, e.args[0]->pos, "argument 1");
            Val f = convert(expr(*e.args[1]), kString, e.args[1]->pos, "argument 2");
            Val p = e.args.size() == 3 ? convert(expr(*e.args[2]), kInt, e.args[2]->pos, "argument 3") : const_int(1);
            r = temp(kInt);
            emit(host::HOST_INSTR);
            emit_ref(r);
            emit_ref(s);
            emit_ref(f);
            emit_ref(p);
            return true;
        }
        if (key == "ubound") {
            if (e.args.size() != 1 && e.args.size() != 2) fail(e.pos, "UBound takes an array and an optional dimension");
            const Expr &a = *e.args[0];
            Var *v = a.k == Expr::NAME && !a.has_args ? find_var(a.sym) : nullptr;
            if (!v || v->kind != Var::ARRAY) fail(a.pos, "UBound takes an array's name");
            v->read = true;
            Val d = e.args.size() == 2 ? convert(expr(*e.args[1]), kInt, e.args[1]->pos, "the dimension") : const_int(1);
            r = temp(kInt);
            emit(host::HOST_UBOUND);
            emit_ref(r);
            emit_ref(var_val(kInt, v->index));
            emit_ref(d);
            return true;
        }
        if (key == "bankof" || key == "addressof") {
            arg_count(e, 1, key == "bankof" ? "BankOf" : "AddressOf");
            const Expr &a = *e.args[0];
            Var *v = a.k == Expr::NAME && !a.has_args ? find_var(a.sym) : nullptr;
            if (!v || (v->kind != Var::ARRAY && v->kind != Var::RECORD))
                fail(a.pos, "this takes the name of an array or a record variable");
            v->read = true;
            Val h = var_val(kInt, v->index);
            if (key == "bankof") {
                // The handle is in the variable already, so no code is needed.
                r = h;
                return true;
            }
            r = temp(kInt);
            emit(host::HOST_INVOKE);
            // The same words as call_export() emits: the entry's number, the destination, the
            // number of arguments and then each argument.
            emit(exports_.at("vm_bankptr"));
            emit_ref(r);
            emit(1);
            emit_ref(h);
            if (v->kind == Var::ARRAY) arith(op::ADD_INT, r, r, const_int(24));  // past the array's header
            return true;
        }
        if (key == "int" || key == "float" || key == "str$") {
            arg_count(e, 1, key == "int" ? "Int" : key == "float" ? "Float" : "Str$");
            Val v = expr(*e.args[0]);
            if (!v.t.numeric()) fail(e.args[0]->pos, "this takes a number");
            if (key == "int") {
                r = convert(v, kInt, e.args[0]->pos);
                // convert() hands an Integer back as it is. The copy gives the result a variable
                // of its own, so that it does not follow later changes of the argument.
                if (r.index == v.index && r.kind == v.kind && !v.c) {
                    r = temp(kInt);
                    move(r, v);
                }
                return true;
            }
            if (key == "float") {
                r = convert(v, kFloat, e.args[0]->pos);
                return true;
            }
            r = temp(kString);
            emit(host::HOST_STR);
            emit_ref(r);
            emit_ref(v);
            return true;
        }
        (void)statement;
        return false;
    }

    static Type letter_type(char c) {
        return c == 'i' ? kInt : c == 'f' ? kFloat : c == 's' ? kString : kNone;
    }

    // A runner instruction with a Basic name: the operands in order, the
    // destination first when it gives a value.
    Val call_host(const HostOpInfo &h, const Expr &e, bool statement) {
        const char *types = h.types;
        // The first letter is the result and the rest are the arguments: i, f and s for the three
        // types, n for a number of either, '-' for no result.
        char result = types[0] ? types[0] : '-';
        const char *params = types[0] ? types + 1 : "";
        size_t n = std::strlen(params);
        if (result == '-' && !statement) fail(e.pos, "'" + std::string(h.basic) + "' gives no value");
        arg_count(e, n, "'" + std::string(h.basic) + "'");
        std::vector<Val> args;
        bool any_float = false, any_either = false;
        for (size_t i = 0; i < n; ++i) {
            Val v = expr(*e.args[i]);
            std::string what = "argument " + std::to_string(i + 1) + " of " + h.basic;
            if (params[i] == 'n') {
                // Passed on without conversion; what matters is whether a Float was among such
                // arguments, which decides an 'n' result.
                if (!v.t.numeric()) fail(e.args[i]->pos, what + " is a number");
                any_float |= v.t.k == Type::FLOAT;
                any_either = true;
            } else {
                v = convert(v, letter_type(params[i]), e.args[i]->pos, what.c_str());
            }
            args.push_back(v);
        }
        Val r;
        if (result != '-') {
            // 'n': a float unless every number it takes is an integer.
            Type rt = result == 'n' ? (any_float || !any_either ? kFloat : kInt) : letter_type(result);
            // Taken after the arguments, whose code may itself contain calls and temporaries.
            r = temp(rt);
        }
        emit(h.code);
        if (result != '-') emit_ref(r);
        for (const Val &v : args) emit_ref(v);
        return r;
    }

    Val call_export(int32_t index, const Expr &e, bool statement) {
        const host::ExportInfo &x = kExports[index];
        if (x.result == host::ValueType::NONE && !statement) fail(e.pos, "'" + std::string(x.name) + "' gives no value");
        arg_count(e, static_cast<size_t>(x.params), "'" + std::string(x.name) + "'");
        std::vector<Val> args;
        for (int32_t i = 0; i < x.params; ++i) {
            Val v = expr(*e.args[static_cast<size_t>(i)]);
            Pos p = e.args[static_cast<size_t>(i)]->pos;
            std::string what = "argument " + std::to_string(i + 1) + " of " + x.name;
            switch (x.param[i]) {
            case host::ValueType::FLOAT: v = convert(v, kFloat, p, what.c_str()); break;
            case host::ValueType::INT:
            case host::ValueType::POINTER:
                // A number, or a String: its bank (integers) or its characters (addresses).
                if (v.t.k == Type::FLOAT) v = convert(v, kInt, p);
                else if (!v.t.numeric() && v.t.k != Type::STRING) fail(p, what + " is a number or a String");
                break;
            default: break;
            }
            args.push_back(v);
        }
        Val r;
        if (x.result != host::ValueType::NONE) r = temp(x.result == host::ValueType::FLOAT ? kFloat : kInt);
        emit(host::HOST_INVOKE);
        emit(index);
        if (r.t.k == Type::NONE) {
            // Two zero words stand where the destination would, so the number of arguments is at
            // the same distance in both forms.
            emit(0);
            emit(0);
        } else {
            emit_ref(r);
        }
        emit(x.params);
        for (const Val &v : args) emit_ref(v);
        return r;
    }

    // ---- expressions --------------------------------------------------------------------
    Val expr(const Expr &e) {
        switch (e.k) {
        case Expr::INT:
            // A literal keeps its low 32 bits: 4294967295 is -1.
            return const_int(static_cast<int32_t>(static_cast<uint32_t>(e.ivalue)));
        case Expr::FLOAT: return const_float(e.fvalue);
        case Expr::STRING: return const_string(e.name);
        case Expr::NAME: return name_value(e);
        case Expr::FIELD: {
            RecPlace rp = record_place(*e.base);
            const RecInfo::Field &f = field(rp.record, e);
            Val off = field_offset(rp, f, e);
            Val r = temp(f.t);
            emit(host::HOST_MGET);
            emit_ref(r);
            emit_ref(rp.bank);
            emit_ref(off);
            return r;
        }
        case Expr::UNARY: return unary(e);
        case Expr::BINARY: return binary(e);
        }
        fail(e.pos, "this is not a value");
    }

    Val name_value(const Expr &e) {
        const std::string &key = key_of(e);
        // Without arguments the Function's own name is its result so far; with them it is a
        // recursive call.
        if (func_ && key == func_->key && func_->def->is_function && !e.has_args) {
            return var_val(func_->result, result_var_);  // the result so far
        }
        Var *v = find_var(e.sym);
        if (v && v->kind == Var::ARRAY) {
            v->read = true;
            if (!e.has_args) fail(e.pos, "'" + std::string(e.name) + "' is an array: it takes indexes", std::string(e.name) + "(i)");
            if (v->t.k == Type::RECORD) fail(e.pos, "an element of an array of records is used through its fields", std::string(e.name) + "(i).field");
            std::vector<Val> idx = indexes(*v, e);
            Val r = temp(v->t);
            int32_t opc = v->ndims == 1 ? host::HOST_AGET : v->ndims == 2 ? host::HOST_AGET2 : host::HOST_AGET3;
            emit(opc);
            emit_ref(r);
            emit_ref(var_val(kInt, v->index));
            for (int i = 0; i < v->ndims; ++i) emit_ref(idx[static_cast<size_t>(i)]);
            return r;
        }
        // A bare name can be a call as well, if no variable has it and no built-in constant does.
        if (e.has_args || (!v && (func_of(e.sym) >= 0 || host_ops_.count(key) || exports_.count(key)) && !constants_.count(key))) {
            if (v && v->kind != Var::ARRAY) fail(e.pos, "'" + std::string(e.name) + "' is a variable, not an array or a function");
            Val r = call(e, false);
            return r;
        }
        Var &s = scalar(e, false, v);
        if (s.kind == Var::CONST) return s.cval;
        if (s.kind == Var::RECORD) fail(e.pos, "'" + std::string(e.name) + "' is a record: use its fields", std::string(e.name) + ".field");
        // The variable itself and not a copy: its value is read by the instruction that uses it,
        // not at this point.
        return var_val(s.t, s.index);
    }

    Val unary(const Expr &e) {
        Val a = expr(*e.args[0]);
        if (!a.t.numeric()) fail(e.pos, "'" + std::string(e.name) + "' takes a number, not " + article(a.t));
        if (e.op == Op::NOT) {
            // Not gives 1 or 0 and does not turn the bits round: Not 5 is 0, and Not 0 is 1.
            if (a.c) return const_int(fold::logical_not(a.t.k == Type::INT, a.i, a.f));
            Val r = temp(kInt);
            emit(op::NOT);
            emit_ref(r);
            emit_ref(a);
            return r;
        }
        // Negation: 0 - a, as the VM subtracts.
        if (a.t.k == Type::INT) {
            // Wraps like any subtraction here, so the smallest Integer is its own negative.
            if (a.c) return const_int(fold::sub(0, a.i));
            Val r = temp(kInt);
            arith(op::SUB_INT, r, const_int(0), a);
            return r;
        }
        // A subtraction from 0.0 and not a change of sign: 0.0 gives 0.0 rather than -0.0, the
        // same as the SUB emitted for a variable.
        if (a.c) return const_float(fold::fsub(0.0f, a.f));
        Val r = temp(kFloat);
        emit(op::SUB);
        emit_ref(r);
        emit_ref(const_float(0.0f));
        emit_ref(a);
        return r;
    }

    Val compare(std::string_view o, const Val &a, const Val &b, Pos p) {
        // For callers that have the operator as text, such as the tests of Select Case. Text that
        // matches none of the first five is taken as ">=".
        Op k = o == "=" ? Op::EQ : o == "<>" ? Op::NE : o == "<" ? Op::LT : o == ">" ? Op::GT : o == "<=" ? Op::LE : Op::GE;
        return compare(k, o, a, b, p);
    }
    // A comparison `k` (written `o`) of a and b: 1 or 0.
    Val compare(Op k, std::string_view o, const Val &a, const Val &b, Pos p) {
        if (a.t.k == Type::STRING || b.t.k == Type::STRING) {
            if (a.t.k != b.t.k) fail(p, "a String is compared with a number", "Str$() or Val() converts one to the other");
            // The string commands' relation numbers: = <> < > <= >=.
            int32_t rel = static_cast<int32_t>(k) - static_cast<int32_t>(Op::EQ);
            if (a.c && b.c) return const_int(fold::string_compare(text(a), text(b), rel));
            Val r = temp(kInt);
            emit(host::HOST_STR_CMP);
            emit_ref(r);
            emit_ref(a);
            emit_ref(b);
            emit_ref(const_int(rel));
            return r;
        }
        if (!a.t.numeric() || !b.t.numeric()) fail(p, "'" + std::string(o) + "' compares numbers or Strings");
        bool ints = a.t.k == Type::INT && b.t.k == Type::INT;
        // Folded with the same rules as the run: with an Integer on one side and a Float on the
        // other, the Integer is not cut down first on the left, while the right side is rounded to
        // single.
        if (a.c && b.c) return const_int(fold::compare(o, a.t.k == Type::INT, a.i, a.f, b.t.k == Type::INT, b.i, b.f));
        int32_t opc = k == Op::EQ ? op::EQ : k == Op::NE ? op::NE : k == Op::LT ? op::LT : k == Op::GT ? op::GT : k == Op::LE ? op::LE : op::GE;
        Val r = temp(kInt);
        if (ints && (k == Op::EQ || k == Op::NE)) {
            // Integers are equal exactly when their difference is 0 (the VM
            // compares in floating point, which would merge large neighbours).
            Val d = temp(kInt);
            // 16777216 and 16777217 are the same number in single precision, but their difference
            // is -1, so they come out as different.
            arith(op::SUB_INT, d, a, b);
            emit(opc);
            emit_ref(r);
            emit_ref(d);
            emit_ref(const_int(0));
            return r;
        }
        emit(opc);
        emit_ref(r);
        emit_ref(a);
        emit_ref(b);
        return r;
    }

    Val binary(const Expr &e) {
        const std::string_view o = e.name;
        const Op k = e.op;
        // Both sides are always worked out, the left one first. And and Or are no exception: a
        // call on their right runs whatever the left side gives.
        Val a = expr(*e.args[0]);
        Val b = expr(*e.args[1]);
        if (comparison(k)) return compare(k, o, a, b, e.pos);
        if (k == Op::ADD && (a.t.k == Type::STRING || b.t.k == Type::STRING)) {
            if (a.t.k != b.t.k)
                fail(e.pos, "'+' joins two Strings, but one side is a number", "Str$() turns a number into text");
            if (a.c && b.c) return const_string(text(a) + text(b));
            Val r = temp(kString);
            emit(host::HOST_CONCAT);
            emit_ref(r);
            emit_ref(a);
            emit_ref(b);
            return r;
        }
        if (!a.t.numeric() || !b.t.numeric())
            fail(e.pos, "'" + std::string(o) + "' works on numbers, not " + article(!a.t.numeric() ? a.t : b.t));
        // These work on the bits of two Integers, so 6 And 3 is 2. With conditions that are 1 or 0
        // this gives the logical meaning.
        if (k == Op::AND || k == Op::OR || k == Op::XOR) {
            if (a.c && b.c)
                return const_int(fold::logic(o, fold::as_int(a.t.k == Type::INT, a.i, a.f), fold::as_int(b.t.k == Type::INT, b.i, b.f)));
            Val r = temp(kInt);
            emit(k == Op::AND ? op::AND : k == Op::OR ? op::OR : op::XOR);
            emit_ref(r);
            emit_ref(a);
            emit_ref(b);
            return r;
        }
        if (k == Op::IDIV || k == Op::MOD) {
            Val ai = convert(a, kInt, e.args[0]->pos), bi = convert(b, kInt, e.args[1]->pos);
            if (ai.c && bi.c) return const_int(k == Op::IDIV ? fold::div(ai.i, bi.i) : fold::mod(ai.i, bi.i));
            Val q = temp(kInt);
            arith(op::DIV_INT, q, ai, bi);
            if (k == Op::IDIV) return q;
            Val m = temp(kInt);
            arith(op::MUL_INT, m, q, bi);
            Val r = temp(kInt);
            arith(op::SUB_INT, r, ai, m);
            return r;
        }
        if (k == Op::POW) {
            // A power is a Float even for two Integers.
            if (a.c && b.c) return const_float(fold::pow(fold::as_float(a.t.k == Type::INT, a.i, a.f), fold::as_float(b.t.k == Type::INT, b.i, b.f)));
            Val r = temp(kFloat);
            emit(host::HOST_POW);
            emit_ref(r);
            emit_ref(a);
            emit_ref(b);
            return r;
        }
        // + - * /: integers stay integers except for '/', which divides as floats.
        bool ints = a.t.k == Type::INT && b.t.k == Type::INT && k != Op::DIV;
        // 7 / 2 gives the Float 3.5 although both sides are Integers. A division by a constant 0
        // folds to 0 and is no error.
        if (a.c && b.c) {
            if (ints) return const_int(fold::int_arith(o, a.i, b.i));
            return const_float(fold::float_arith(o, a.t.k == Type::INT, a.i, a.f, b.t.k == Type::INT, b.i, b.f));
        }
        // Each operand is read once, here: the last call's result is read
        // from its register.
        b = unmove_result(b);
        // At most one side changes, since the result is forgotten once it is taken. In f(1) + g(2)
        // the right side is read from the register and the left one from its temporary, because
        // the call of g may have overwritten the register.
        a = unmove_result(a);
        if (ints) {
            Val r = temp(kInt);
            arith(k == Op::ADD ? op::ADD_INT : k == Op::SUB ? op::SUB_INT : op::MUL_INT, r, a, b);
            return r;
        }
        Val r = temp(kFloat);
        emit(k == Op::ADD ? op::ADD : k == Op::SUB ? op::SUB : k == Op::MUL ? op::MUL : op::DIV);
        // In this form the destination is the first operand, directly after the opcode, and has a
        // kind word.
        size_t at = code_.size();
        emit_ref(r);
        emit_ref(a);
        emit_ref(b);
        note_arith(at, true);
        return r;
    }

    // ---- procedures ------------------------------------------------------------------
    int exit_label_ = 0;
    // The variable behind the Function's own name; the way out copies it to the register unless
    // result_direct_ is set.
    int32_t result_var_ = 0;
    // A Function that never names itself gives its result by Return only:
    // Return writes the register at once, and the ways out without one set
    // it to the type's zero.
    bool result_direct_ = false;
    // The register for the result's type. All Functions of one type share it, so a result has to
    // be fetched before the next call.
    int32_t result_reg(const Func &f) const {
        return f.result.k == Type::FLOAT ? ret_float_ : f.result.k == Type::STRING ? ret_string_ : ret_int_;
    }
    Val zero_of(const Type &t) {
        return t.k == Type::FLOAT ? const_float(0.0f) : t.k == Type::STRING ? const_string("") : const_int(0);
    }

    void function(Func &f) {
        const Function &d = *f.def;
        Scope &scope = proc_scope_;
        scope.reset();
        scope_ = &scope;
        func_ = &f;
        loops_.clear();
        // Needed for a procedure that no call has been generated for so far.
        prepare_params(f);
        // Taken before the procedure makes any label. Its entry label is older, so move_ahead()
        // leaves that one alone and it is set by hand below.
        const Mark start = mark();
        if (d.has_labels) collect_labels(d.body, scope);
        pos_ = d.pos;
        // Parameters are the procedure's own variables.
        for (size_t i = 0; i < d.params.size(); ++i) {
            if (scope.vars.count(d.params[i].sym)) {
                error(d.params[i].pos, "the parameter '" + d.params[i].name + "' is named twice");
                continue;
            }
            Var v;
            v.kind = d.params[i].dims > 0 ? Var::ARRAY : f.ptypes[i].k == Type::RECORD ? Var::RECORD : Var::SCALAR;
            v.ndims = d.params[i].dims;
            // Marks an array whose handle came from the caller, which ReDim refuses to change.
            v.param = true;
            v.t = f.ptypes[i];
            v.index = f.params[i];
            v.pos = d.params[i].pos;
            v.name = d.params[i].name;
            v.declared = true;
            scope.vars[d.params[i].sym] = v;
            Type st = slot(f, i);
            (st.k == Type::FLOAT ? scope.floats : st.k == Type::STRING ? scope.strings : scope.ints).push_back(f.params[i]);
        }
        result_direct_ = d.is_function && !f.names_self;
        // Made in either case. With a direct result nothing uses it, and it is then kept out of
        // the save and clear lists.
        if (d.is_function) result_var_ = new_var(f.result, d.name);
        // The body first, then the way out, then the way in: the lists of
        // variables to save and clear are known by then, and an empty one
        // costs nothing. The way in is then moved ahead of the body, into
        // which it runs.
        int body = new_label();
        const size_t body_at = code_.size();
        // The body's label moves with the code, and the way in runs straight into it.
        place(body);
        line_entry(d.pos);
        exit_label_ = new_label();
        // Asked before the body is generated, while the scope holds nothing but the parameters.
        // Later a local variable would be found there and pass for one of them.
        const Stmt *guard = leading_guard(f);
        block(d.body, guard ? 1 : 0);
        pos_ = d.pos;
        if (result_direct_) {
            // Reaching the end without a Return gives zero. When the last statement is a Return,
            // that point cannot be reached from it, and the move is saved.
            bool ends_in_return = !d.body.empty() && d.body.back()->k == Stmt::RETURN;
            if (!ends_in_return) move(var_val(f.result, result_reg(f)), zero_of(f.result));
        }
        // The jump of a Return that ends the body leads right here, and is dropped.
        place(exit_label_);
        if (d.is_function && !result_direct_) move(var_val(f.result, result_reg(f)), var_val(f.result, result_var_));
        // The lists: the Integers to save (on the VM stack, exactly), the
        // Floats and Strings to spill (in the runner, exactly), the variables
        // that start at zero on each call. Temporaries are never read before
        // they are written: they are saved only where a call may find them
        // in use, and never cleared.
        VarSet &params = proc_sets_[0], &unsaved = proc_sets_[1], &temps = proc_sets_[2], &banks = proc_sets_[3];
        for (VarSet &set : proc_sets_) set.keys.clear();
        for (size_t i = 0; i < f.params.size(); ++i) params.add(kind_of(slot(f, i)), f.params[i]);
        // A result only given by Return (never assigned or read by the
        // Function's name) holds nothing while a call runs.
        if (result_direct_) unsaved.add(kind_of(f.result), result_var_), temps.add(kind_of(f.result), result_var_);
        auto pool = [&](const std::vector<int32_t> &p, size_t live, int32_t kind) {
            // With five temporaries and two live at a call, all five are kept from being cleared,
            // and the last three from being saved as well.
            for (size_t k = 0; k < p.size(); ++k) {
                temps.add(kind, p[k]);
                if (k >= live) unsaved.add(kind, p[k]);
            }
        };
        pool(scope.temp_int, scope.live_int, op::KIND_INT);
        pool(scope.temp_float, scope.live_float, op::KIND_FLOAT);
        pool(scope.temp_string, scope.live_string, op::KIND_STRING);
        params.done(), unsaved.done(), temps.done();
        // Its own arrays and records (their handles are Integers; those of
        // parameters are the caller's). A procedure that cannot recurse keeps
        // their banks from one call to the next, so that the next Dim frees
        // them; one that can makes its own each call, and frees them on the
        // way out (its caller's come back with the restore).
        std::vector<std::pair<int32_t, int32_t>> owned;
        for (auto &p : scope.vars) {
            const Var &v = p.second;
            if ((v.kind != Var::ARRAY && v.kind != Var::RECORD) || params.has(op::KIND_INT, v.index)) continue;
            // For this list the kind word does not say where the variable is, since both handles
            // are Integers: it tells an array (Integer) from a record (Float).
            if (f.recursive) owned.push_back({v.kind == Var::ARRAY ? op::KIND_INT : op::KIND_FLOAT, v.index});
            else banks.add(op::KIND_INT, v.index);
        }
        banks.done();
        // The variables come out of a hashed table, so they are sorted to make the same source
        // give the same image every time.
        std::sort(owned.begin(), owned.end(), [](auto &a, auto &b) { return a.second < b.second; });
        std::vector<std::pair<int32_t, int32_t>> saved_ints, spilled, cleared, emptied;
        // Parameters are never cleared: the caller or the way in fills them.
        auto clears = [&](int32_t kind, int32_t i) {
            // A kept bank's handle is exempt because clearing it would lose the bank that the next
            // Dim is to free.
            return !temps.has(kind, i) && !params.has(kind, i) && !banks.has(kind, i);
        };
        for (int32_t i : scope.ints) {
            // The handles of the procedure's own arrays and records are among these, which is how
            // the outer call gets its arrays back.
            if (!unsaved.has(op::KIND_INT, i)) saved_ints.push_back({op::KIND_INT, i});
            if (clears(op::KIND_INT, i)) cleared.push_back({op::KIND_INT, i});
        }
        for (int32_t i : scope.floats) {
            if (!unsaved.has(op::KIND_FLOAT, i)) spilled.push_back({op::KIND_FLOAT, i});
            if (clears(op::KIND_FLOAT, i)) cleared.push_back({op::KIND_FLOAT, i});
        }
        for (int32_t i : scope.strings) {
            if (!unsaved.has(op::KIND_STRING, i)) spilled.push_back({op::KIND_STRING, i});
            if (clears(op::KIND_STRING, i)) emptied.push_back({op::KIND_STRING, i});
        }
        auto list_op = [&](int32_t opcode, const std::vector<std::pair<int32_t, int32_t>> &items) {
            // An empty list needs no instruction.
            if (items.empty()) return;
            int l = new_list();
            lists_[static_cast<size_t>(l)] = items;
            emit(opcode);
            emit_list(l);
        };
        if (f.recursive) {
            // One entry for the return location and one for each saved Integer. finish() sizes the
            // stack by the largest of these.
            largest_frame_ = std::max(largest_frame_, 1 + static_cast<int32_t>(saved_ints.size()));
            // Its own banks are freed while the variables still hold their handles; the restore
            // that follows puts the outer call's handles there.
            list_op(host::HOST_FREE_BANKS, owned);
            list_op(op::RESTORE_LOCALS, saved_ints);
            list_op(host::HOST_UNSPILL, spilled);
            call_done();
        }
        emit(op::RETURN);
        // The way in is generated here, behind the way out, and changes places with everything
        // before it at the end.
        const size_t entry_at = code_.size();
        line_entry(d.pos);
        if (f.recursive) {
            // Counted before anything is saved, so that a call beyond the limit stops before it
            // puts its Integers on the stack.
            call_check(d.pos);
            if (guard) guard_on_the_way_in(f, *guard, scope);
            list_op(op::SAVE_LOCALS, saved_ints);
            list_op(host::HOST_SPILL, spilled);
        }
        // This list holds Integers and Floats; Strings are emptied by an instruction of their own.
        if (cleared.size() <= 3) {
            // A few variables: moves, which cost no budget.
            for (auto &c : cleared)
                move(var_val(c.first == op::KIND_INT ? kInt : kFloat, c.second), c.first == op::KIND_INT ? const_int(0) : const_float(0.0f));
        } else {
            list_op(op::CLEAR_LOCALS, cleared);
        }
        list_op(host::HOST_CLEAR_STRINGS, emptied);
        if (f.recursive)
            for (size_t i = 0; i < f.params.size(); ++i) {
                Type pt = slot(f, i);
                // After the save and not before: when f(3) calls f(2), the 2 waits in the argument
                // variable, the 3 is saved, and only then does the parameter become 2. The restore
                // brings the 3 back.
                move(var_val(pt, f.params[i]), var_val(pt, f.inbox[i]));
            }
        move_ahead(start, body_at, entry_at, d.pos);
        // The way in now begins where the body did, and calls have to enter there.
        labels_[static_cast<size_t>(f.entry)] = static_cast<int32_t>(body_at);
        warn_unused(scope);
        func_ = nullptr;
        scope_ = &main_;
    }

    // A recursive procedure that starts with "If test Then Return value",
    // where the test and the value read only its parameters, globals and
    // constants (no call, no local, no array or field), makes that test on
    // the way in, before anything is saved: the calls that end there save,
    // clear and restore nothing.
    const Stmt *leading_guard(const Func &f) const {
        const Function &d = *f.def;
        // Without recursion there is nothing to save, and so nothing to gain. A Function that uses
        // its own name is left out because its result goes through a variable and the common way
        // out.
        if (!f.recursive || d.body.empty() || (d.is_function && !result_direct_)) return nullptr;
        const Stmt &s = *d.body[0];
        // One test, one branch and no Else: anything more is generated in the usual place.
        if (s.k != Stmt::IF || s.conds.size() != 1 || s.blocks.size() != 1 || s.has_else) return nullptr;
        const Block &then = s.blocks[0];
        if (then.size() != 1 || then[0]->k != Stmt::RETURN || then[0]->exprs.size() > (d.is_function ? 1u : 0u))
            return nullptr;
        std::function<bool(const Expr &)> plain = [&](const Expr &e) {
            switch (e.k) {
            case Expr::INT:
            case Expr::FLOAT:
            case Expr::STRING: return true;
            case Expr::NAME: {
                // This rules out calls and array elements alike.
                if (e.has_args) return false;
                const std::string &key = key_of(e);
                // A name that is found nowhere would become a local variable, which is not cleared
                // yet on the way in, so it is refused.
                return key != f.key && (scope_->vars.count(e.sym) || globals_.count(e.sym) || constants_.count(key));
            }
            case Expr::UNARY:
            case Expr::BINARY:
                for (const ExprP &a : e.args)
                    if (!a || !plain(*a)) return false;
                return true;
            default: return false;
            }
        };
        if (!plain(*s.conds[0])) return nullptr;
        for (const ExprP &e : then[0]->exprs)
            if (!plain(*e)) return nullptr;
        return &s;
    }

    // The guard, on the way in: the parameters are read from the variables
    // the caller filled, and the temporaries are the ones no call finds in
    // use (an outer activation's are not saved yet).
    void guard_on_the_way_in(const Func &f, const Stmt &guard, Scope &scope) {
        std::vector<std::pair<Var *, int32_t>> renamed;
        for (size_t i = 0; i < f.params.size(); ++i) {
            auto it = scope.vars.find(f.def->params[i].sym);
            // Array and record parameters are passed over, and so is a name whose entry belongs to
            // another parameter.
            if (it == scope.vars.end() || it->second.index != f.params[i] || it->second.kind != Var::SCALAR) continue;
            renamed.push_back({&it->second, it->second.index});
            // The argument has not been copied to the parameter yet, whose variable still holds
            // the outer call's value. The entry points to the argument variable for the length of
            // the test only.
            it->second.index = f.inbox[i];
        }
        // Entries below these counts may hold values the outer call still needs, since nothing has
        // been saved so far. Starting above them leaves those alone.
        scope.used_int = scope.live_int, scope.used_float = scope.live_float, scope.used_string = scope.live_string;
        pos_ = guard.pos;
        line_entry(guard.pos);
        int go_on = new_label();
        try {
            cond_jump(*guard.conds[0], go_on, false);
            const Stmt &r = *guard.blocks[0][0];
            if (!r.exprs.empty()) {
                Val v = convert(expr(*r.exprs[0]), f.result, r.exprs[0]->pos, "the returned value");
                move(var_val(f.result, result_reg(f)), v);
            } else if (f.def->is_function) {
                move(var_val(f.result, result_reg(f)), zero_of(f.result));
            }
            // The way in has already counted this call, so it is given back before returning.
            // Nothing was saved, and nothing has to be restored.
            call_done();
            emit(op::RETURN);
        } catch (Bail &) {
        }
        place(go_on);
        // The names go back to the parameters' own variables.
        for (auto &[v, index] : renamed) v->index = index;
        free_temps();
        pos_ = f.def->pos;
    }

    // How much of each table a procedure's code began at.
    struct Mark {
        size_t labels, fixups, lists, restores;
    };
    // What was recorded before this point refers to code ahead of the procedure, which does not
    // move, so move_ahead() starts from these counts.
    Mark mark() const { return {labels_.size(), fixups_.size(), list_fixups_.size(), restore_fixups_.size()}; }

    // Moves the code from `from` to the end ahead of the code from `to`,
    // with every label, fixup and line entry made since `m` that points into
    // either part. The line entries keep their offset order; the moved part
    // starts with an entry for `p`.
    void move_ahead(const Mark &m, size_t to, size_t from, Pos p) {
        // ahead is the length of the way in, behind that of the body with the way out. With to at
        // 100, from at 160 and the end at 170 they are 10 and 60: offset 160 becomes 100, and
        // offset 120 becomes 130.
        const size_t end = code_.size(), ahead = end - from, behind = from - to;
        if (ahead == 0) {  // nothing to do on the way in: entered at `to`
            while (!out_.lines.empty() && static_cast<size_t>(out_.lines.back().offset) >= from) out_.lines.pop_back();
            return;
        }
        auto shift = [&](size_t x) { return x >= from ? x - behind : x >= to ? x + ahead : x; };
        std::rotate(code_.begin() + static_cast<std::ptrdiff_t>(to), code_.begin() + static_cast<std::ptrdiff_t>(from), code_.end());
        // Labels not placed yet stay at -1. A label at the very end of the way in, at 170 in the
        // example, becomes 110, which is just where the body now begins.
        for (size_t l = m.labels; l < labels_.size(); ++l)
            if (labels_[l] >= 0) labels_[l] = static_cast<int32_t>(shift(static_cast<size_t>(labels_[l])));
        // These are positions of words still to be filled, and they move with the code that
        // contains them. The list and Restore words below are treated alike.
        for (size_t i = m.fixups; i < fixups_.size(); ++i) fixups_[i].at = shift(fixups_[i].at);
        for (size_t i = m.lists; i < list_fixups_.size(); ++i) list_fixups_[i].first = shift(list_fixups_[i].first);
        for (size_t i = m.restores; i < restore_fixups_.size(); ++i) restore_fixups_[i].second = shift(restore_fixups_[i].second);
        size_t first = out_.lines.size();
        while (first > 0 && static_cast<size_t>(out_.lines[first - 1].offset) >= to) --first;
        // The way in comes first now, so its line entries do too; the entry for the procedure's
        // own line makes sure that its first word has one.
        std::vector<LineEntry> moved{{static_cast<int32_t>(to), p.file, p.line}}, stayed;
        for (size_t i = first; i < out_.lines.size(); ++i) {
            LineEntry e = out_.lines[i];
            e.offset = static_cast<int32_t>(shift(static_cast<size_t>(e.offset)));
            // Sorted by the old offset: what lay before the way in goes behind the moved entries,
            // and each group keeps its own order.
            if (static_cast<size_t>(out_.lines[i].offset) < from) stayed.push_back(e);
            else if (e.offset == moved[0].offset) moved[0] = e;
            else moved.push_back(e);
        }
        out_.lines.resize(first);
        out_.lines.insert(out_.lines.end(), moved.begin(), moved.end());
        out_.lines.insert(out_.lines.end(), stayed.begin(), stayed.end());
        // Nothing emitted before the move may be merged with what follows.
        arith_end_ = result_end_ = last_jump_ = placed_at_ = SIZE_MAX;
        // Labels noted as standing at the old end of the code may be elsewhere now.
        placed_here_.clear();
    }

    void warn_unused(const Scope &s) {
        std::vector<const Var *> unused;
        for (auto &p : s.vars)
            if (!p.second.read && p.second.kind != Var::CONST) unused.push_back(&p.second);
        // The table is hashed, so the warnings are put in the order of the source.
        std::sort(unused.begin(), unused.end(), [](const Var *a, const Var *b) {
            return a->pos.line != b->pos.line ? a->pos.line < b->pos.line : a->pos.column < b->pos.column;
        });
        for (const Var *v : unused)
            warning(v->pos, "the variable '" + v->name + "' is never read");
    }

    void finish() {
        // The runaway stops after the code, each with its call's line.
        for (auto &[stop, p] : runaway_stops_) {
            // A stop is generated for every counted call, but it is reached only when the count
            // runs out, so the calls themselves carry just the test.
            place(stop);
            line_entry(p);
            emit(host::HOST_FAIL);
            emit_ref(const_int(kFailRecursion));
        }
        // The stack holds the deepest chain of counted calls, plus a margin
        // for the calls that cannot nest (each procedure that cannot recurse
        // is at most once in any chain) and the host's own use.
        const int64_t margin = 256 + static_cast<int64_t>(funcs_.size());
        // Worked out in 64 bits, as the product of call depth and frame size could overflow 32
        // before the upper limit is applied.
        const int64_t capacity =
            std::max<int64_t>(kStackCapacity, std::min<int64_t>(kLeastCallDepth * largest_frame_ + margin, kMostStackCapacity));
        out_.stack_capacity = static_cast<int32_t>(capacity);
        // The most counted calls the stack has room for. With a capacity of 4266, a margin of 266
        // and frames of 4 entries, that is 4000 / 4, or 1000.
        out_.int_init[static_cast<size_t>(calls_left_)] = static_cast<int32_t>((capacity - margin) / largest_frame_);
        // Data table and variable lists after the code.
        int32_t data_at = static_cast<int32_t>(code_.size());
        // The table is the number of items and then two words for each, the kind and index of the
        // variable that holds it. The variable lists further down have the same form.
        emit(static_cast<int32_t>(data_.size()));
        for (auto &d : data_) {
            emit(d.first);
            emit(d.second);
        }
        // The program finds its Data through this register, whose starting value is the table's
        // offset.
        out_.int_init[data_table_] = data_at;
        // The labels are in their final places now, so the FILL instructions can be told where to
        // go on.
        for (auto &e : exit_vars_) out_.int_init[static_cast<size_t>(e.first)] = labels_[static_cast<size_t>(e.second)];
        std::vector<int32_t> list_at(lists_.size());
        for (size_t i = 0; i < lists_.size(); ++i) {
            list_at[i] = static_cast<int32_t>(code_.size());
            emit(static_cast<int32_t>(lists_[i].size()));
            for (auto &p : lists_[i]) {
                emit(p.first);
                emit(p.second);
            }
        }
        // From here on no code is added, so every offset is final and the words left open can be
        // filled.
        for (auto &f : list_fixups_) code_[f.first] = list_at[static_cast<size_t>(f.second)];
        // A label can be left without a place when a statement failed; its word then becomes 0,
        // not -1.
        for (auto &f : fixups_) code_[f.at] = labels_[static_cast<size_t>(f.label)] < 0 ? 0 : labels_[static_cast<size_t>(f.label)];
        for (auto &r : restore_fixups_) {
            auto it = main_label_data_.find(r.first);
            // The word takes the index of a variable that holds the position. After three Data
            // items, a Restore to a label that follows them sets the position to 3.
            code_[r.second] = need(const_int(it == main_label_data_.end() ? 0 : it->second)).index;
        }
        out_.lines.push_back({data_at, out_.lines.empty() ? 0 : out_.lines.back().file,
                              out_.lines.empty() ? 0 : out_.lines.back().line});
        out_.lines.pop_back();
    }
};

}  // namespace

// Fills the image whether or not there are errors; these are added to the diagnostics, and the
// caller decides from them whether the image can be used. The tree is used up on the way: the
// bodies are cleared once their code is made.
void generate(Program &program, const Sources &sources, ProgramImage &out, std::vector<Diagnostic> &diagnostics) {
    Gen g(program, sources, out, diagnostics);
    g.run();
}

}  // namespace quorb::compiler
