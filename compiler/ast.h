// The syntax tree: what the parser builds and the checker types.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <memory>
#include <string>
#include <vector>

#include "lexer.h"

namespace quorb::compiler {

// A value's type: the three scalars, a record (by index into the record
// types) or nothing.
struct Type {
    enum K : uint8_t { NONE, INT, FLOAT, STRING, RECORD } k = NONE;
    int record = -1;
    bool operator==(const Type &o) const { return k == o.k && record == o.record; }
    bool operator!=(const Type &o) const { return !(*this == o); }
    bool numeric() const { return k == INT || k == FLOAT; }
};
inline constexpr Type kNone{Type::NONE, -1}, kInt{Type::INT, -1}, kFloat{Type::FLOAT, -1}, kString{Type::STRING, -1};

struct Pos {
    int file = 0, line = 0, column = 0;
};

// The tree's nodes live in the program's arena: a node is made with
// Arena::make and its owner only runs its destructor; the memory goes when
// the arena does.
template <class T>
struct NodeDelete {
    void operator()(T *p) const { p->~T(); }
};

class Arena {
public:
    Arena() = default;
    Arena(const Arena &) = delete;
    Arena &operator=(const Arena &) = delete;
    ~Arena() {
        for (void *b : blocks_) ::operator delete(b);
    }
    void *alloc(size_t n) {
        n = (n + alignof(std::max_align_t) - 1) & ~(alignof(std::max_align_t) - 1);
        if (n > left_) refill(n);
        void *p = next_;
        next_ += n;
        left_ -= n;
        return p;
    }
    template <class T>
    std::unique_ptr<T, NodeDelete<T>> make() {
        return std::unique_ptr<T, NodeDelete<T>>(new (alloc(sizeof(T))) T());
    }

private:
    std::vector<void *> blocks_;
    char *next_ = nullptr;
    size_t left_ = 0;
    void refill(size_t n) {
        size_t size = n > kBlock ? n : kBlock;
        blocks_.reserve(blocks_.size() + 1);
        next_ = static_cast<char *>(::operator new(size));
        blocks_.push_back(next_);
        left_ = size;
    }
    static constexpr size_t kBlock = 64 * 1024;
};

struct Expr;
using ExprP = std::unique_ptr<Expr, NodeDelete<Expr>>;

// The operator of a UNARY or BINARY node (NEG: unary minus).
enum class Op : uint8_t { NONE, OR, XOR, AND, NOT, EQ, NE, LT, GT, LE, GE, ADD, SUB, MOD, MUL, DIV, IDIV, POW, NEG };

struct Expr {
    enum K : uint8_t { INT, FLOAT, STRING, NAME, UNARY, BINARY, FIELD } k;
    Pos pos;
    std::string name;      // NAME: as written (with suffix); FIELD: the field; UNARY/BINARY: the operator (lower case)
    int32_t sym = -1;      // NAME, FIELD: the name's number in Program::names
    Op op = Op::NONE;      // UNARY, BINARY
    int64_t ivalue = 0;
    float fvalue = 0;
    std::string svalue;
    bool has_args = false;  // NAME(...) or FIELD(...)
    std::vector<ExprP> args;  // NAME/FIELD arguments or indexes; UNARY: [a]; BINARY: [a, b]; FIELD: args
    ExprP base;             // FIELD: the record
    Type type;              // set by the checker
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt, NodeDelete<Stmt>>;
using Block = std::vector<StmtP>;

// A declared name: Dim x As Float, Dim a(10) As Point, a parameter.
struct Decl {
    Pos pos;
    std::string name;       // as written
    int32_t sym = -1;       // its number in Program::names
    std::string type_name;  // "" when from the suffix
    std::vector<ExprP> dims;  // array bounds
    bool is_array = false;
    ExprP init;             // Dim x = 5
};

struct Stmt {
    enum K : uint8_t {
        ASSIGN, CALL, PRINT, INPUT, IF, FOR, WHILE, DO, REPEAT, SELECT, EXIT, GOTO, GOSUB, RETURN, ON, LABEL,
        END, DIM, REDIM, GLOBAL, CONST, DATA, READ, RESTORE, SWAP, INC, DEC, NOP
    } k;
    Pos pos;
    std::string name;       // labels, EXIT's kind, CALL's name, FOR's variable text
    int32_t sym = -1;       // CALL: the name's number in Program::names
    std::vector<ExprP> exprs;   // operands in statement order
    std::vector<std::string> seps;  // PRINT: the separator after each item ("", ";", ",")
    std::vector<Block> blocks;      // IF: then, elseif..., else; loops: body; SELECT: one per case
    std::vector<ExprP> conds;       // IF/ELSEIF conditions
    bool has_else = false;
    // DO: where the condition is: 0 none, 1 top While, 2 top Until, 3 bottom While, 4 bottom Until
    int do_form = 0;
    // SELECT: the cases; each item is a value or a range (lo, hi); empty list is Case Else.
    struct CaseItem {
        ExprP lo, hi;  // hi null for a single value
        std::string rel;  // "Case Is < 5": the relation, lo the value
    };
    std::vector<std::vector<CaseItem>> cases;
    std::vector<std::string> targets;  // GOTO/GOSUB/ON/RESTORE label names
    std::vector<Decl> decls;           // DIM/REDIM/GLOBAL/CONST
    Pos end_pos;                       // where the block's closing word was
};

struct Param {
    Pos pos;
    std::string name, type_name;
    int32_t sym = -1;
};

struct Function {
    Pos pos;
    std::string name;  // with the suffix
    int32_t sym = -1;
    bool is_function = false;
    std::string result_type;  // "As ..." of a Function
    std::vector<Param> params;
    Block body;
};

struct RecordField {
    Pos pos;
    std::string name, type_name;
    int32_t sym = -1;
    int count = 0;  // fixed array field: elements (0 for a scalar)
    int64_t bound = -1;
};

struct RecordDef {
    Pos pos;
    std::string name;
    int32_t sym = -1;
    std::vector<RecordField> fields;
};

struct Program {
    Arena arena;  // first: the nodes below are destroyed before their memory goes
    Block main;
    std::vector<Function> functions;
    std::vector<RecordDef> records;
    Names names;  // every name of the program, case folded
};

}  // namespace quorb::compiler
