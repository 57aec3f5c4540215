// The syntax tree: what the parser builds and the checker types.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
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
    [[gnu::always_inline]] void *alloc(size_t n) {
        n = (n + 7) & ~size_t{7};  // nothing in the tree needs more than 8
        if (n > left_) refill(n);
        void *p = next_;
        next_ += n;
        left_ -= n;
        return p;
    }
    template <class T>
    std::unique_ptr<T, NodeDelete<T>> make() {
        static_assert(alignof(T) <= 8);
        return std::unique_ptr<T, NodeDelete<T>>(new (alloc(sizeof(T))) T());
    }

private:
    std::vector<void *> blocks_;
    char *next_ = nullptr;
    size_t left_ = 0;
    void refill(size_t n) {
        // Blocks double up to a limit: few of them for a big program, a small
        // one for a small program.
        size_t size = n > block_ ? n : block_;
        if (block_ < kMaxBlock) block_ *= 2;
        blocks_.reserve(blocks_.size() + 1);
        next_ = static_cast<char *>(::operator new(size));
        blocks_.push_back(next_);
        left_ = size;
    }
    static constexpr size_t kMaxBlock = 1024 * 1024;
    size_t block_ = 16 * 1024;
};

// A list of nodes (or of blocks) in the arena: it grows by doubling; the
// elements are destroyed with the list, the memory goes with the arena. Its
// room follows from its size (2, 4, 8...): a list is two words.
template <class T>
class List {
public:
    List() = default;
    List(const List &) = delete;
    List &operator=(const List &) = delete;
    List(List &&o) noexcept : data_(o.data_), size_(o.size_) { o.data_ = nullptr, o.size_ = 0; }
    List &operator=(List &&o) noexcept {
        if (this != &o) {
            clear();
            data_ = o.data_, size_ = o.size_;
            o.data_ = nullptr, o.size_ = 0;
        }
        return *this;
    }
    ~List() { clear(); }
    void swap(List &o) noexcept {
        std::swap(data_, o.data_);
        std::swap(size_, o.size_);
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](size_t i) { return data_[i]; }
    const T &operator[](size_t i) const { return data_[i]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }
    T &back() { return data_[size_ - 1]; }
    const T &back() const { return data_[size_ - 1]; }
    template <class... A>
    T &emplace(Arena &arena, A &&...a) {
        if (full()) grow(arena);
        T *p = new (data_ + size_) T(std::forward<A>(a)...);
        ++size_;
        return *p;
    }
    // Destroys the elements; the list is not filled again.
    void clear() {
        for (uint32_t i = size_; i > 0; --i) data_[i - 1].~T();
        data_ = nullptr;
        size_ = 0;
    }

private:
    T *data_ = nullptr;
    uint32_t size_ = 0;
    // The room is 2 for up to two elements, else the power of two at or
    // above the size: full when the size is 0 or such a power.
    bool full() const { return size_ == 0 || (size_ >= 2 && std::has_single_bit(size_)); }
    void grow(Arena &arena) {
        uint32_t cap = size_ ? size_ * 2 : 2;
        T *d = static_cast<T *>(arena.alloc(cap * sizeof(T)));
        for (uint32_t i = 0; i < size_; ++i) {
            new (d + i) T(std::move(data_[i]));
            data_[i].~T();
        }
        data_ = d;
    }
};

struct Expr;
using ExprP = std::unique_ptr<Expr, NodeDelete<Expr>>;

// The operator of a UNARY or BINARY node (NEG: unary minus).
enum class Op : uint8_t { NONE, OR, XOR, AND, NOT, EQ, NE, LT, GT, LE, GE, ADD, SUB, MOD, MUL, DIV, IDIV, POW, NEG };

struct Expr {
    enum K : uint8_t { INT, FLOAT, STRING, NAME, UNARY, BINARY, FIELD } k;
    Op op = Op::NONE;       // UNARY, BINARY
    bool has_args = false;  // NAME(...) or FIELD(...)
    Pos pos;
    // NAME: as written (with suffix); FIELD: the field; UNARY/BINARY: the
    // operator (lower case); STRING: the text. It points into the source
    // texts or Program::strings, which outlive the tree.
    std::string_view name;
    union {
        int32_t sym = -1;  // NAME, FIELD: the name's number in Program::names
        uint32_t ivalue;   // INT: the literal, at most 2147483648 (the parser's check)
        float fvalue;      // FLOAT
    };
    List<ExprP> args;  // NAME/FIELD arguments or indexes; UNARY: [a]; BINARY: [a, b]; FIELD: args
    ExprP base;             // FIELD: the record
};

struct Stmt;
using StmtP = std::unique_ptr<Stmt, NodeDelete<Stmt>>;
using Block = List<StmtP>;

// A declared name: Dim x As Float, Dim a(10) As Point, a parameter.
struct Decl {
    Pos pos;
    std::string name;       // as written
    int32_t sym = -1;       // its number in Program::names
    std::string type_name;  // "" when from the suffix
    List<ExprP> dims;  // array bounds
    bool is_array = false;
    ExprP init;             // Dim x = 5
};

struct Stmt {
    enum K : uint8_t {
        ASSIGN, CALL, PRINT, INPUT, IF, FOR, WHILE, DO, REPEAT, SELECT, EXIT, GOTO, GOSUB, RETURN, ON, LABEL,
        END, DIM, REDIM, GLOBAL, CONST, DATA, READ, RESTORE, SWAP, INC, DEC, NOP
    } k;
    bool has_else = false;
    // DO: where the condition is: 0 none, 1 top While, 2 top Until, 3 bottom While, 4 bottom Until
    uint8_t do_form = 0;
    Pos pos;
    // Labels (lower case), EXIT's kind, CALL's name, FOR's variable text:
    // in the source texts, Program::strings or a literal.
    std::string_view name;
    int32_t sym = -1;       // CALL: the name's number in Program::names
    List<ExprP> exprs;   // operands in statement order
    List<Block> blocks;      // IF: then, elseif..., else; loops: body; SELECT: one per case
    List<ExprP> conds;       // IF/ELSEIF conditions

    // SELECT: the cases; each item is a value or a range (lo, hi); empty list is Case Else.
    struct CaseItem {
        ExprP lo, hi;  // hi null for a single value
        std::string rel;  // "Case Is < 5": the relation, lo the value
    };
    // What only some kinds of statement have (Print, Select, jumps,
    // declarations, loops), apart so that the common statement stays small.
    struct Extra {
        std::vector<std::string> seps;  // PRINT: the separator after each item ("", ";", ",")
        std::vector<std::vector<CaseItem>> cases;  // SELECT
        std::vector<std::string> targets;  // GOTO/GOSUB/ON/RESTORE label names
        std::vector<Decl> decls;           // DIM/REDIM/GLOBAL/CONST
        Pos end_pos;                       // loops: where the block's closing word was
    };
    // Empty where the parser gave none.
    const Extra &extra() const {
        static const Extra none;
        return extra_ ? *extra_ : none;
    }
    // Made on first use.
    Extra &extra(Arena &arena) {
        if (!extra_) extra_ = arena.make<Extra>();
        return *extra_;
    }

private:
    std::unique_ptr<Extra, NodeDelete<Extra>> extra_;
};

struct Param {
    Pos pos;
    std::string name, type_name;
    int32_t sym = -1;
    int dims = 0;  // an array parameter, name() to name(,,): its dimensions; 0 for a value
};

struct Function {
    Pos pos;
    std::string name;  // with the suffix
    int32_t sym = -1;
    bool is_function = false;
    std::string result_type;  // "As ..." of a Function
    std::vector<Param> params;
    Block body;
    bool has_labels = false;  // a label or line number in the body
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
    // Texts the tree points to that no source holds as they are: STRING
    // tokens with doubled quotes, label names in lower case.
    std::deque<std::string> strings;
    size_t tokens = 0;  // in all its files: a measure of the code to come
};

}  // namespace quorb::compiler
