/*
 * Turns assembler text into the code words, variable tables and line records of an Assembly, in
 * one pass over the lines plus a patching step. assemble() feeds each line to Assembler::line,
 * which records labels, splits the operands and emits the opcode with the words its layout string
 * asks for. Jump targets and saved variable lists are emitted as 0 and filled in by finish(),
 * which has to run last. Variables and constants need no declaration: the first mention gives them
 * a slot in the table of their kind. Bad input throws Fail, which assemble() reports with a line
 * number.
 */
#include "assembler.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "quorb_bytecode.h"
#include "exports.h"
#include "host_ops.h"

namespace quorb::host {
namespace {

namespace op = quorb::op;

// Operand layouts, one character per operand (upper case: the rest of the line):
//   r  number read (variable or constant)   w  number variable written
//   s  string read (variable or text)       d  string variable written
//   a  number or string read                x  number or string variable written
//   t  label                                i  integer variable or constant, index only
//   j  integer variable, index only         T  count, then labels
//   R  count, then a-refs                   W  count, then w-refs
//   L  variable list (placed after the code, its offset emitted)
//   C  label, result count, a-refs          (CALL: emits n, r, refs, target)
//   V  a-refs, no count                     P  count, then a-refs
//   I  export name, a-refs                  (INVOKE: emits the export, no destination)
//   J  x-ref, export name, a-refs           (INVOKE_TO: emits the export, the destination)
// Strings are kept away from the VM's arithmetic: it would take a string
// reference for a float variable.
struct OpInfo {
    const char *name;
    int32_t code;
    // Drives both the operand count check and the emission in instruction(). An upper-case letter
    // has to stand last, because it consumes whatever operands are left.
    const char *layout;
};

// Operand order differs between the families: ADD wants its writable operand first (ADD %d, %a,
// %b), while ADD_INT wants it last (ADD_INT %a, %b, %d) and emits bare indexes without kinds.
const OpInfo kOps[] = {
    {"MOVE", op::MOVE, "xa"},
    {"INC", op::INC, "w"},
    {"DEC", op::DEC, "w"},
    {"ADD", op::ADD, "wrr"},
    {"SUB", op::SUB, "wrr"},
    {"MUL", op::MUL, "wrr"},
    {"DIV", op::DIV, "wrr"},
    {"ADD_INT", op::ADD_INT, "iij"},
    {"SUB_INT", op::SUB_INT, "iij"},
    {"MUL_INT", op::MUL_INT, "iij"},
    {"DIV_INT", op::DIV_INT, "iij"},
    {"AND", op::AND, "wrr"},
    {"OR", op::OR, "wrr"},
    {"XOR", op::XOR, "wrr"},
    {"NOT", op::NOT, "wr"},
    {"EQ", op::EQ, "wrr"},
    {"NE", op::NE, "wrr"},
    {"LT", op::LT, "wrr"},
    {"GT", op::GT, "wrr"},
    {"LE", op::LE, "wrr"},
    {"GE", op::GE, "wrr"},
    {"JUMP", op::JUMP, "t"},
    {"GOSUB", op::GOSUB, "t"},
    {"RETURN", op::RETURN, ""},
    {"JUMP_IF_FALSE", op::JUMP_IF_FALSE, "rt"},
    {"JUMP_IF_FALSE_2", op::JUMP_IF_FALSE_2, "rt"},
    {"JUMP_IF_ZERO", op::JUMP_IF_ZERO, "rt"},
    {"NEXT", op::NEXT, "wrt"},
    {"JUMP_IF_GT", op::JUMP_IF_GT, "rrt"},
    {"JUMP_IF_LT", op::JUMP_IF_LT, "rrt"},
    {"JUMP_IF_NOT_NEG", op::JUMP_IF_NOT_NEG, "rrt"},
    {"JUMP_IF_PAST", op::JUMP_IF_PAST, "rrrt"},
    {"SELECT_JUMP", op::SELECT_JUMP, "rT"},
    {"PUSH", op::PUSH, "a"},
    {"POP_INT", op::POP_INT, "w"},
    {"POP_FLOAT", op::POP_FLOAT, "w"},
    {"PUSH_VARS", op::PUSH_VARS, "R"},
    {"POP_VARS", op::POP_VARS, "W"},
    {"CLEAR_LOCALS", op::CLEAR_LOCALS, "L"},
    {"SAVE_LOCALS", op::SAVE_LOCALS, "L"},
    {"RESTORE_LOCALS", op::RESTORE_LOCALS, "L"},
    {"CALL", op::CALL, "C"},
    {"RETURN_VALUES", op::RETURN_VALUES, "V"},
};

// The VM's instructions, then the runner's own (host_ops.h).
const OpInfo *find_op(const std::string &name) {
    // Built once, on the first lookup. The VM's entries come first and the search stops at the
    // first match, so a host instruction with the same name as a VM one would never be found.
    static const std::vector<OpInfo> table = [] {
        std::vector<OpInfo> t(std::begin(kOps), std::end(kOps));
        for (const HostOpInfo &h : kHostOps) t.push_back({h.text, h.code, h.layout});
        return t;
    }();
    for (const OpInfo &o : table)
        if (name == o.name) return &o;
    return nullptr;
}

// Thrown by the parsing and emitting helpers and caught only in assemble(), which puts the line
// number in front. The helpers therefore leave the line out of their messages.
struct Fail {
    std::string message;
};

// One parsed operand. For a NUMBER, is_float tells which of ivalue and fvalue holds the value; the
// other types use only text, and a string's text has its quotes and escapes already removed.
struct Operand {
    enum Type { VAR, NUMBER, STRING, LABEL } type;
    std::string text;  // variable name with its sigil, label, or string contents
    bool is_float = false;
    int32_t ivalue = 0;
    float fvalue = 0;
};

// The cast matters: isalnum is undefined for negative values, which a plain char can hold for
// non-ASCII bytes. Dots count as name characters, so Assembler::line has to tell directives from
// labels by the first character.
bool ident_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.'; }

std::string trim(const std::string &s) {
    // Stripping '\r' lets text with CRLF line ends through, as assemble() cuts at '\n' only.
    size_t a = s.find_first_not_of(" \t\r"), b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

std::string upper(std::string s) {
    for (char &c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// Splits on commas outside strings; strips a comment outside strings.
std::vector<std::string> split_operands(const std::string &s) {
    std::vector<std::string> parts;
    std::string cur;
    // Quotes and backslashes are copied through unchanged here; parse_operand removes them. An
    // escaped character is copied together with its backslash, so \" does not end the string.
    bool in_string = false;
    for (size_t i = 0; i < s.size(); ++i) {
        char c = s[i];
        if (in_string) {
            cur += c;
            if (c == '\\' && i + 1 < s.size()) cur += s[++i];
            else if (c == '"') in_string = false;
        } else if (c == '"') {
            in_string = true;
            cur += c;
        } else if (c == ',') {
            parts.push_back(trim(cur));
            cur.clear();
        } else {
            cur += c;
        }
    }
    if (in_string) throw Fail{"unterminated string"};
    // An instruction without operands gives an empty list. Once a comma has been seen the last
    // piece is kept even when blank, so "%a," ends in the empty operand error below instead of
    // passing as one operand.
    if (!trim(cur).empty() || !parts.empty()) parts.push_back(trim(cur));
    for (const std::string &p : parts)
        if (p.empty()) throw Fail{"empty operand"};
    return parts;
}

// Has to run before the operands are split, since split_operands treats ';' as an ordinary
// character. PUSH "a;b" ; note keeps the first semicolon and is cut at the second.
std::string strip_comment(const std::string &line) {
    bool in_string = false;
    for (size_t i = 0; i < line.size(); ++i) {
        // Skips the escaped character, so that \" inside a string does not flip the state and
        // expose a later ';'.
        if (in_string && line[i] == '\\') ++i;
        else if (line[i] == '"') in_string = !in_string;
        else if (!in_string && line[i] == ';') return line.substr(0, i);
    }
    return line;
}

Operand parse_operand(const std::string &s) {
    Operand o{};
    // Relies on s not being empty, which split_operands guarantees by refusing empty operands. The
    // first character alone decides the operand's type.
    char c = s[0];
    if (c == '%' || c == '#' || c == '$') {
        if (s.size() < 2) throw Fail{"variable without a name: " + s};
        for (size_t i = 1; i < s.size(); ++i)
            if (!ident_char(s[i])) throw Fail{"bad variable name: " + s};
        o.type = Operand::VAR;
        o.text = s;
        return o;
    }
    if (c == '"') {
        if (s.size() < 2 || s.back() != '"') throw Fail{"bad string: " + s};
        o.type = Operand::STRING;
        for (size_t i = 1; i + 1 < s.size(); ++i) {
            if (s[i] == '\\' && i + 2 < s.size()) {
                char e = s[++i];
                o.text += e == 'n' ? '\n' : e == 't' ? '\t' : e;
            } else {
                o.text += s[i];
            }
        }
        return o;
    }
    if (std::isdigit(static_cast<unsigned char>(c)) || c == '-' || c == '+' || c == '.') {
        o.type = Operand::NUMBER;
        char *end = nullptr;
        // Hex has to be ruled out before looking for an exponent: the E in 0x1E is a digit, and
        // the value would otherwise be parsed as a float.
        bool hex = s.find("0x") != std::string::npos || s.find("0X") != std::string::npos;
        if (!hex && s.find_first_of(".eE") != std::string::npos) {
            o.is_float = true;
            o.fvalue = std::strtof(s.c_str(), &end);
        } else {
            // Base 0 accepts decimal, 0x hex and, with a leading 0, octal: 010 is 8. Values too
            // large for long long are clamped by strtoll and still fail the range check.
            long long v = std::strtoll(s.c_str(), &end, 0);
            if (v < -2147483648LL || v > 4294967295LL) throw Fail{"integer out of range: " + s};
            // Accepts the signed and the unsigned 32-bit range and keeps the bit pattern, so
            // 0xFFFFFFFF and 4294967295 both become -1.
            o.ivalue = static_cast<int32_t>(static_cast<uint32_t>(v));
        }
        // Anything left unread is an error. This also catches a lone "-" or ".", where nothing is
        // converted and end stays at the start.
        if (!end || *end != '\0') throw Fail{"bad number: " + s};
        return o;
    }
    for (char ch : s)
        if (!ident_char(ch)) throw Fail{"bad operand: " + s};
    // Whatever is left counts as a label. Whether it is defined is not known until finish(),
    // because it may come further down.
    o.type = Operand::LABEL;
    o.text = s;
    return o;
}

class Assembler {
public:
    // Writes straight into the caller's Assembly, so a failed run leaves it partly filled.
    explicit Assembler(Assembly &out) : a_(out) {}

    void line(const std::string &raw) {
        std::string s = trim(strip_comment(raw));
        // labels, possibly several, possibly followed by an instruction
        for (;;) {
            size_t n = 0;
            while (n < s.size() && ident_char(s[n])) ++n;
            if (n == 0 || n >= s.size() || s[n] != ':' || s[0] == '.') break;
            std::string name = s.substr(0, n);
            if (labels_.count(name)) throw Fail{"label defined twice: " + name};
            // A label is the index of the next word to be emitted. On a line of its own it
            // therefore belongs to the next instruction, or to the HOST_END guard when none
            // follows.
            labels_[name] = here();
            s = trim(s.substr(n + 1));
        }
        if (s.empty()) return;
        size_t n = 0;
        while (n < s.size() && !std::isspace(static_cast<unsigned char>(s[n]))) ++n;
        std::string name = s.substr(0, n);
        std::vector<std::string> parts = split_operands(trim(s.substr(n)));
        if (name[0] == '.') return directive(name, parts);
        // Only instruction names ignore case. Variables, labels and directives are compared as
        // written.
        const OpInfo *info = find_op(upper(name));
        if (!info) throw Fail{"unknown instruction: " + name};
        // Recorded before the instruction is emitted, so that here() is still the position of its
        // opcode.
        a_.lines.push_back({here(), 0, line_});  // where a run-time error or a fault was
        instruction(*info, parts);
    }

    void finish() {
        // A guard, so that running off the end stops instead of running data.
        emit(HOST_END);
        // Each list goes behind the guard, where execution does not run into it, and the operand
        // word reserved for it receives the list's offset.
        for (auto &[at, list] : lists_) {
            a_.code[at] = here();
            for (int32_t w : list) emit(w);
        }
        for (const Fixup &f : fixups_) {
            auto it = labels_.find(f.label);
            if (it == labels_.end()) {
                // Moves the line number back to where the label was used; otherwise the error
                // would name the last line of the text.
                line_ = f.line;
                throw Fail{"undefined label: " + f.label};
            }
            a_.code[f.at] = it->second + f.adjust;
        }
    }

    // Counted from 1 and advanced by assemble() before each line, so it is right for whatever Fail
    // is thrown while that line is processed.
    int line_ = 0;

private:
    // A target word to fill in later: at is its index in the code, adjust is added to the label's
    // position, and line is kept for the undefined label error.
    struct Fixup {
        int32_t at;
        std::string label;
        int32_t adjust;
        int line;
    };

    int32_t here() const { return static_cast<int32_t>(a_.code.size()); }
    void emit(int32_t w) { a_.code.push_back(w); }

    void directive(const std::string &name, const std::vector<std::string> &parts) {
        if (parts.size() != 1) throw Fail{name + " takes one number"};
        Operand o = parse_operand(parts[0]);
        // The sign test also refuses large unsigned values, which parse_operand has wrapped:
        // 3000000000 arrives as -1294967296.
        if (o.type != Operand::NUMBER || o.is_float || o.ivalue < 0) throw Fail{name + " takes a number >= 0"};
        if (name == ".stack") a_.stack_capacity = o.ivalue;
        else if (name == ".slice") a_.slice_budget = o.ivalue;
        else throw Fail{"unknown directive: " + name};
    }

    // Finds the name or appends it. added is only ever set to true, so callers have to start it at
    // false.
    static int32_t index_of(std::vector<std::string> &names, const std::string &name, bool *added = nullptr) {
        for (size_t i = 0; i < names.size(); ++i)
            if (names[i] == name) return static_cast<int32_t>(i);
        names.push_back(name);
        if (added) *added = true;
        return static_cast<int32_t>(names.size() - 1);
    }

    int32_t variable(const std::string &v, int32_t *kind) {
        // The name and initial value tables of a kind share one index, so each new name must push
        // exactly one initial value. The sigil picks the table, which makes %a and #a two separate
        // variables.
        bool added = false;
        switch (v[0]) {
        case '%': {
            *kind = op::KIND_INT;
            int32_t i = index_of(a_.int_names, v, &added);
            if (added) a_.int_init.push_back(0);
            return i;
        }
        case '#': {
            *kind = op::KIND_FLOAT;
            int32_t i = index_of(a_.float_names, v, &added);
            if (added) a_.float_init.push_back(0.0f);
            return i;
        }
        default: {
            *kind = op::KIND_STRING;
            int32_t i = index_of(a_.string_names, v, &added);
            if (added) a_.string_init.emplace_back();
            return i;
        }
        }
    }

    // A constant is a variable of its own, named by its value.
    int32_t constant(const Operand &o, int32_t *kind) {
        // Constants live in the same tables as variables. Their names cannot clash, as variables
        // start with a sigil, numbers with '=' and strings with a quote. Equal constants share one
        // slot.
        bool added = false;
        if (o.type == Operand::STRING) {
            *kind = op::KIND_STRING;
            int32_t i = index_of(a_.string_names, "\"" + o.text + "\"", &added);
            if (added) a_.string_init.push_back(o.text);
            return i;
        }
        if (o.is_float) {
            *kind = op::KIND_FLOAT;
            char name[32];
            // Nine significant digits are enough to tell any two floats apart, so different values
            // never share a slot: 0.1 is named =0.100000001.
            std::snprintf(name, sizeof name, "=%.9g", static_cast<double>(o.fvalue));
            int32_t i = index_of(a_.float_names, name, &added);
            if (added) a_.float_init.push_back(o.fvalue);
            return i;
        }
        *kind = op::KIND_INT;
        int32_t i = index_of(a_.int_names, "=" + std::to_string(o.ivalue), &added);
        if (added) a_.int_init.push_back(o.ivalue);
        return i;
    }

    enum class Accept { NUMBER, STRING, ANY };

    // Emits kind and index; returns the kind.
    int32_t ref(const std::string &text, bool writable, Accept accept) {
        Operand o = parse_operand(text);
        int32_t kind = 0, index = 0;
        if (o.type == Operand::VAR) {
            index = variable(o.text, &kind);
        } else if (o.type == Operand::NUMBER || o.type == Operand::STRING) {
            if (writable) throw Fail{"a constant cannot be written: " + text};
            index = constant(o, &kind);
        } else {
            throw Fail{"expected a variable: " + text};
        }
        // Accept::NUMBER covers both integers and floats; only strings are turned away.
        if (accept == Accept::NUMBER && kind == op::KIND_STRING) throw Fail{"expected a number: " + text};
        if (accept == Accept::STRING && kind != op::KIND_STRING) throw Fail{"expected a string: " + text};
        emit(kind);
        emit(index);
        return kind;
    }

    // Emits one word where ref() emits two. With no kind in the code to tell a float from an
    // integer, other kinds have to be refused here.
    int32_t int_index(const std::string &text, bool writable) {
        Operand o = parse_operand(text);
        int32_t kind = 0, index = 0;
        if (o.type == Operand::VAR && o.text[0] == '%') index = variable(o.text, &kind);
        else if (o.type == Operand::NUMBER && !o.is_float && !writable) index = constant(o, &kind);
        else throw Fail{"expected an integer variable: " + text};
        emit(index);
        return index;
    }

    void target(const std::string &text, int32_t adjust = 0) {
        Operand o = parse_operand(text);
        if (o.type != Operand::LABEL) throw Fail{"expected a label: " + text};
        // Backward jumps take this route as well, although their label is already known; finish()
        // resolves all targets in one place.
        fixups_.push_back({here(), o.text, adjust, line_});
        emit(0);
    }

    void instruction(const OpInfo &info, const std::vector<std::string> &parts) {
        size_t fixed = 0;
        for (const char *l = info.layout; *l; ++l)
            if (std::islower(static_cast<unsigned char>(*l))) ++fixed;
        // The test for an empty layout comes first because RETURN has none, and strlen - 1 would
        // wrap around.
        bool rest = info.layout[0] && std::isupper(static_cast<unsigned char>(info.layout[std::strlen(info.layout) - 1]));
        // C has no lower-case letters to count, but the label and the result count are both
        // required.
        if (info.layout[0] == 'C') fixed = 2;
        if (info.layout[0] == 'I' || info.layout[0] == 'J') return invoke(info, parts);
        if (rest ? parts.size() < fixed : parts.size() != fixed)
            throw Fail{std::string(info.name) + " takes " + (rest ? "at least " : "") + std::to_string(fixed) +
                       " operand(s)"};
        emit(info.code);
        size_t p = 0;
        // Counts the operands from p on, so it has to run before the loop that consumes them.
        auto count_rest = [&] {
            emit(static_cast<int32_t>(parts.size() - p));
        };
        using A = Accept;
        // Needed by two later checks: NEXT adjusts its target by the kind of its first operand,
        // and MOVE compares the kinds of both.
        int32_t kinds[2] = {0, 0};  // of the first two operands
        auto one = [&](bool writable, Accept accept) {
            int32_t k = ref(parts[p++], writable, accept);
            if (p <= 2) kinds[p - 1] = k;
        };
        for (const char *l = info.layout; *l; ++l) {
            switch (*l) {
            case 'r': one(false, A::NUMBER); break;
            case 'w': one(true, A::NUMBER); break;
            case 's': one(false, A::STRING); break;
            case 'd': one(true, A::STRING); break;
            case 'a': one(false, A::ANY); break;
            case 'x': one(true, A::ANY); break;
            case 't':
                // A float NEXT resumes one word past its target word: aim one short.
                target(parts[p++], info.code == op::NEXT && kinds[0] != op::KIND_INT ? -1 : 0);
                break;
            case 'i': int_index(parts[p++], false); break;
            case 'j': int_index(parts[p++], true); break;
            case 'T': count_rest(); while (p < parts.size()) target(parts[p++]); break;
            case 'R': count_rest(); while (p < parts.size()) ref(parts[p++], false, A::ANY); break;
            case 'W': count_rest(); while (p < parts.size()) ref(parts[p++], true, A::NUMBER); break;
            case 'V': while (p < parts.size()) ref(parts[p++], false, A::ANY); break;
            case 'P': count_rest(); while (p < parts.size()) ref(parts[p++], false, A::ANY); break;
            case 'L': {
                // A list is its count followed by kind and index pairs. SAVE_LOCALS %a, #b gives
                // five words: 2, then two words for each variable.
                std::vector<int32_t> list{static_cast<int32_t>(parts.size())};
                size_t mark = a_.code.size();
                while (p < parts.size())
                    if (ref(parts[p++], true, A::ANY) == op::KIND_STRING)
                        throw Fail{"a saved list holds integer and float variables only"};
                list.insert(list.end(), a_.code.begin() + static_cast<long>(mark), a_.code.end());
                // ref() can only append to the code, so the pairs were emitted there, copied into
                // the list and are now cut off again. The instruction itself keeps a single word
                // for the offset.
                a_.code.resize(mark);
                lists_.emplace_back(here(), list);
                emit(0);
                break;
            }
            case 'C': {
                std::string label = parts[0];
                Operand r = parse_operand(parts[1]);
                if (r.type != Operand::NUMBER || r.is_float || r.ivalue < 0)
                    throw Fail{"CALL: the result count must be a number >= 0"};
                // Source and code order differ. CALL f, 1, %a, #b is emitted as the opcode, 2
                // arguments, 1 result, the two refs and last the target of f.
                p = 2;
                count_rest();
                emit(r.ivalue);
                while (p < parts.size()) ref(parts[p++], false, A::ANY);
                target(label);
                break;
            }
            }
        }
        // The VM hands only a string source back to the host; a number
        // moved into a string reference would land in a float variable.
        if (info.code == op::MOVE && (kinds[0] == op::KIND_STRING) != (kinds[1] == op::KIND_STRING))
            throw Fail{"MOVE between a string and a number"};
    }

    // INVOKE name, args / INVOKE_TO dest, name, args: the export's own
    // parameter list says how many operands and which kinds it takes.
    void invoke(const OpInfo &info, const std::vector<std::string> &parts) {
        bool to = info.layout[0] == 'J';
        // Index of the first argument, which leaves the export name just before it in both forms.
        size_t first = to ? 2 : 1;
        if (parts.size() < first) throw Fail{std::string(info.name) + (to ? " takes a destination and an export name" : " takes an export name")};
        const std::string &name = parts[first - 1];
        int32_t index = find_export(name);
        const ExportInfo *e = export_info(index);
        if (!e) throw Fail{"no export named " + name};
        size_t n = parts.size() - first;
        if (n != static_cast<size_t>(e->params))
            throw Fail{name + " takes " + std::to_string(e->params) + " operand(s)"};
        emit(info.code);
        // The export index goes ahead of the destination, although INVOKE_TO names the destination
        // first in the text.
        emit(index);
        if (to) {
            if (e->result == ValueType::NONE) throw Fail{name + " gives no result"};
            ref(parts[0], true, Accept::NUMBER);
        } else {
            // Fills the two words where INVOKE_TO has its destination's kind and index, so the
            // argument count sits at the same distance from the opcode in both forms.
            emit(0);
            emit(0);
        }
        emit(static_cast<int32_t>(n));
        // Only FLOAT parameters are checked for kind; the others take a number or a string.
        for (size_t k = 0; k < n; ++k)
            ref(parts[first + k], false, e->param[k] == ValueType::FLOAT ? Accept::NUMBER : Accept::ANY);
    }

    Assembly &a_;
    std::map<std::string, int32_t> labels_;
    std::vector<Fixup> fixups_;
    std::vector<std::pair<int32_t, std::vector<int32_t>>> lists_;
};

}  // namespace

bool assemble(const std::string &text, Assembly &out, std::string &error) {
    out = Assembly{};
    Assembler as(out);
    try {
        size_t start = 0;
        // The <= also handles a last line without a newline, and empty text as one blank line.
        // After the final piece start is size + 1, which ends the loop.
        while (start <= text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos) end = text.size();
            ++as.line_;
            as.line(text.substr(start, end - start));
            start = end + 1;
        }
        as.finish();
    } catch (const Fail &f) {
        // error is written only on failure, so on success it keeps whatever the caller had in it.
        error = "line " + std::to_string(as.line_) + ": " + f.message;
        return false;
    }
    return true;
}

}  // namespace quorb::host
