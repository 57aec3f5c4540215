#include "parser.h"

#include "lexer.h"

namespace quorb::compiler {
namespace {

struct Bail {};  // a statement could not be read: skip to the next one

// The binary operators by precedence, lowest first; unary Not sits between
// And and the comparisons, unary minus between * and ^.
struct BinOp {
    const char *text;
    int prec;
};
constexpr BinOp kBinOps[] = {
    {"or", 1}, {"xor", 1}, {"and", 2},
    {"=", 4}, {"<>", 4}, {"<", 4}, {">", 4}, {"<=", 4}, {">=", 4},
    {"+", 5}, {"-", 5}, {"mod", 6}, {"*", 7}, {"/", 7}, {"\\", 7}, {"^", 9},
};
constexpr int kNotPrec = 3, kNegPrec = 8;

// Blocks, operators and fields nest at most this deep in all, so that no
// input exhausts the machine stack of the parser, the checker or the tree's
// destruction.
constexpr int kMaxDepth = 256;

// A share of the nesting count, given back when the parse of a level ends
// (also by an error).
struct Nest {
    int &count;
    int taken = 0;
    explicit Nest(int &c) : count(c) {}
    ~Nest() { count -= taken; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;
    bool take() {
        ++count;
        ++taken;
        return count <= kMaxDepth;
    }
};

class Parser {
public:
    Parser(const ReadFile &read, Program &prog, Sources &src, std::vector<Diagnostic> &d)
        : read_(read), prog_(prog), src_(src), diags_(d) {}

    void file(int index, int depth) {
        std::vector<LexError> lex_errors;
        std::vector<Token> toks = lex(src_.texts[index], lex_errors);
        for (const LexError &e : lex_errors) error({index, e.line, e.column}, e.message);
        std::vector<Token> saved_toks;
        saved_toks.swap(toks_);
        toks_ = std::move(toks);
        size_t saved_at = at_;
        int saved_file = file_, saved_depth = depth_;
        at_ = 0;
        file_ = index;
        depth_ = depth;
        top_level(prog_.main);
        toks_.swap(saved_toks);
        at_ = saved_at;
        file_ = saved_file;
        depth_ = saved_depth;
    }

private:
    const ReadFile &read_;
    Program &prog_;
    Sources &src_;
    std::vector<Diagnostic> &diags_;
    std::vector<Token> toks_;
    size_t at_ = 0;
    int file_ = 0, depth_ = 0;
    int nesting_ = 0;  // blocks and expressions, bounded so that no input exhausts the machine stack

    const Token &peek(size_t k = 0) const { return toks_[std::min(at_ + k, toks_.size() - 1)]; }
    const Token &next() {
        const Token &t = peek();
        if (at_ < toks_.size() - 1) ++at_;
        return t;
    }
    Pos pos(const Token &t) const { return {file_, t.line, t.column}; }
    bool word(const char *w, size_t k = 0) const { return is_word(peek(k), w); }
    bool op(const char *o, size_t k = 0) const { return peek(k).kind == Tok::OP && peek(k).ivalue == op_code(o); }
    bool eos() const { return peek().kind == Tok::NEWLINE || peek().kind == Tok::END; }

    void error(Pos p, const std::string &msg, const std::string &help = "") {
        Diagnostic d;
        d.severity = Diagnostic::Severity::ERROR;
        d.file = src_.names[p.file];
        d.line = p.line;
        d.column = p.column;
        d.message = msg;
        d.help = help;
        diags_.push_back(d);
    }
    [[noreturn]] void fail(const Token &t, const std::string &msg, const std::string &help = "") {
        error(pos(t), msg, help);
        throw Bail{};
    }
    static std::string show(const Token &t) {
        switch (t.kind) {
        case Tok::NEWLINE: return "the end of the statement";
        case Tok::END: return "the end of the file";
        case Tok::STRING: return "a text";
        case Tok::INT:
        case Tok::FLOAT: return "the number " + t.text;
        default: return "'" + t.text + "'";
        }
    }
    void expect_op(const char *o) {
        if (!op(o)) fail(peek(), std::string("expected '") + o + "' but found " + show(peek()));
        next();
    }
    void expect_word(const char *w, const char *shown) {
        if (!word(w)) fail(peek(), std::string("expected '") + shown + "' but found " + show(peek()));
        next();
    }
    void end_statement() {
        if (!eos()) fail(peek(), "expected the end of the statement but found " + show(peek()),
                         "statements are separated by a new line or ':'");
        next();
    }
    void skip_statement() {
        while (!eos()) next();
        if (peek().kind == Tok::NEWLINE) next();
    }
    void skip_newlines() {
        while (peek().kind == Tok::NEWLINE) next();
    }

    std::string name_token(const char *what) {
        if (peek().kind != Tok::NAME) fail(peek(), std::string("expected ") + what + " but found " + show(peek()));
        return next().text;
    }

    // ---- top level: definitions and the main program ---------------------
    void top_level(Block &main) {
        for (;;) {
            skip_newlines();
            if (peek().kind == Tok::END) return;
            try {
                if (word("function") || word("sub")) { function(); continue; }
                if (word("type")) { record(); continue; }
                if (word("include")) { include(main); continue; }
                if (closing_word()) fail(peek(), show(peek()) + " closes no block here");
                statement(main);
            } catch (Bail &) {
                skip_statement();
            }
        }
    }

    void include(Block &) {
        const Token &kw = next();
        if (peek().kind != Tok::STRING) fail(peek(), "Include takes a file name in quotes", "Include \"file.bas\"");
        const Token &name = next();
        end_statement();
        if (depth_ >= 16) {
            error(pos(kw), "files include each other too deeply");
            return;
        }
        for (const std::string &n : src_.names)
            if (n == name.text) return;  // each file once
        std::string text;
        if (!read_ || !read_(name.text, src_.names[file_], text)) {
            error(pos(name), "cannot read the included file '" + name.text + "'");
            return;
        }
        src_.names.push_back(name.text);
        src_.texts.push_back(text);
        file(static_cast<int>(src_.names.size()) - 1, depth_ + 1);
    }

    std::string type_clause() {
        if (!word("as")) return "";
        next();
        return name_token("a type name");
    }

    void record() {
        Pos at = pos(next());
        RecordDef r;
        r.pos = at;
        r.name = name_token("the record type's name");
        end_statement();
        for (;;) {
            skip_newlines();
            if (peek().kind == Tok::END) {
                error(at, "this Type has no EndType");
                break;
            }
            if (word("endtype") || (word("end") && word("type", 1))) {
                if (word("end")) next();
                next();
                end_statement();
                break;
            }
            try {
                if (word("field")) next();
                RecordField f;
                f.pos = pos(peek());
                f.name = name_token("a field name");
                if (op("(")) {
                    next();
                    if (peek().kind != Tok::INT) fail(peek(), "a field's array size is a whole number");
                    f.bound = next().ivalue;
                    expect_op(")");
                }
                f.type_name = type_clause();
                r.fields.push_back(std::move(f));
                end_statement();
            } catch (Bail &) {
                skip_statement();
            }
        }
        prog_.records.push_back(std::move(r));
    }

    void function() {
        const Token &kw = next();
        Function f;
        f.pos = pos(kw);
        f.is_function = is_word(kw, "function");
        f.name = name_token("the name of the procedure");
        if (op("(")) {
            next();
            if (!op(")")) {
                for (;;) {
                    Param p;
                    p.pos = pos(peek());
                    p.name = name_token("a parameter name");
                    p.type_name = type_clause();
                    f.params.push_back(p);
                    if (!op(",")) break;
                    next();
                }
            }
            expect_op(")");
        }
        if (f.is_function) f.result_type = type_clause();
        end_statement();
        const char *closer = f.is_function ? "function" : "sub";
        block(f.body, [&] {
            return word(f.is_function ? "endfunction" : "endsub") || (word("end") && word(closer, 1));
        }, f.pos, f.is_function ? "End Function" : "End Sub");
        if (word("end")) next();
        next();
        end_statement();
        prog_.functions.push_back(std::move(f));
    }

    // Words that end a block; a statement never starts with one.
    bool closing_word() const {
        static const char *words[] = {"endif", "wend", "loop", "next", "until", "endselect", "case", "else",
                                      "elseif", "endfunction", "endsub", "endtype", "endwhile"};
        for (const char *w : words)
            if (word(w)) return true;
        return word("end") && (word("if", 1) || word("select", 1) || word("function", 1) || word("sub", 1) ||
                               word("type", 1) || word("while", 1));
    }

    // Statements until `done` says the closing word is here (left unread).
    template <class Done>
    void block(Block &b, Done done, Pos opened, const char *closer) {
        Nest nest(nesting_);
        if (!nest.take()) {
            error(opened, "blocks are nested too deeply");
            throw Bail{};
        }
        for (;;) {
            skip_newlines();
            if (peek().kind == Tok::END) {
                error(opened, std::string("this block has no ") + closer);
                throw Bail{};
            }
            if (done()) break;
            try {
                if (word("function") || word("sub")) fail(peek(), "a procedure cannot be defined inside a block",
                                                           std::string("close the block with ") + closer + " first");
                if (closing_word()) fail(peek(), show(peek()) + " does not close this block", std::string("expected ") + closer);
                statement(b);
            } catch (Bail &) {
                skip_statement();
            }
        }
    }

    // ---- statements ---------------------------------------------------------
    StmtP make(Stmt::K k, const Token &t) {
        auto s = std::make_unique<Stmt>();
        s->k = k;
        s->pos = pos(t);
        return s;
    }

    void statement(Block &b) {
        const Token &t = peek();
        // Labels: "name:" or a line number at the start of a line.
        if (t.line_start && t.kind == Tok::INT) {
            auto s = make(Stmt::LABEL, t);
            s->name = t.text;
            next();
            b.push_back(std::move(s));
            if (eos()) next();
            return;
        }
        if (t.line_start && t.kind == Tok::NAME && !t.suffix && peek(1).kind == Tok::NEWLINE && peek(1).suffix == ':' &&
            !closing_word()) {
            auto s = make(Stmt::LABEL, t);
            s->name = lower(t.text);
            next();
            next();
            b.push_back(std::move(s));
            return;
        }
        b.push_back(simple_or_block());
    }

    // One statement, the end of it consumed.
    StmtP simple_or_block() {
        const Token &t = peek();
        if (t.kind != Tok::NAME) fail(t, "expected a statement but found " + show(t));
        if (word("if")) return if_statement();
        if (word("for")) return for_statement();
        if (word("while")) return while_statement();
        if (word("do")) return do_statement();
        if (word("repeat")) return repeat_statement();
        if (word("select")) return select_statement();
        StmtP s = simple();
        end_statement();
        return s;
    }

    StmtP simple() {
        const Token &t = peek();
        if (word("print") || op("?")) {
            auto s = make(Stmt::PRINT, next());
            while (!eos() && !word("else")) {
                if (op(";") || op(",")) {
                    s->exprs.push_back(nullptr);
                    s->seps.push_back(next().text);
                    continue;
                }
                s->exprs.push_back(expression());
                if (op(";") || op(",")) s->seps.push_back(next().text);
                else s->seps.push_back("");
                if (!s->seps.back().empty() || eos() || word("else")) continue;
                fail(peek(), "expected ';' or ',' between the items of Print but found " + show(peek()));
            }
            return s;
        }
        if (word("input")) {
            auto s = make(Stmt::INPUT, next());
            if (peek().kind == Tok::STRING) {
                auto e = std::make_unique<Expr>();
                e->k = Expr::STRING;
                e->pos = pos(peek());
                e->svalue = next().text;
                s->conds.push_back(std::move(e));
                if (!op(";") && !op(",")) fail(peek(), "expected ';' or ',' after the prompt of Input");
                next();
            }
            for (;;) {
                s->exprs.push_back(postfix());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("goto") || word("gosub")) {
            const Stmt::K k = word("goto") ? Stmt::GOTO : Stmt::GOSUB;  // before next() moves on
            auto s = make(k, next());
            s->targets.push_back(label_name());
            return s;
        }
        if (word("on")) {
            auto s = make(Stmt::ON, next());
            s->exprs.push_back(expression());
            if (word("goto")) s->name = "goto";
            else if (word("gosub")) s->name = "gosub";
            else fail(peek(), "expected Goto or Gosub after On's value but found " + show(peek()));
            next();
            for (;;) {
                s->targets.push_back(label_name());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("return")) {
            auto s = make(Stmt::RETURN, next());
            if (!eos() && !word("else")) s->exprs.push_back(expression());
            return s;
        }
        if (word("exit")) {
            auto s = make(Stmt::EXIT, next());
            static const char *kinds[] = {"for", "while", "do", "repeat", "function", "sub", "select"};
            for (const char *k : kinds)
                if (word(k)) {
                    s->name = k;
                    next();
                    return s;
                }
            fail(peek(), "expected For, While, Do, Repeat, Function, Sub or Select after Exit");
        }
        if (word("end")) {
            auto s = make(Stmt::END, next());
            return s;
        }
        if (word("dim") || word("redim") || word("global") || word("local")) {
            Stmt::K k = word("redim") ? Stmt::REDIM : word("global") ? Stmt::GLOBAL : Stmt::DIM;
            auto s = make(k, next());
            if (k == Stmt::DIM && word("shared")) {
                next();
                s->k = Stmt::GLOBAL;
            }
            if (k == Stmt::REDIM && word("preserve")) next();  // contents are always kept
            for (;;) {
                s->decls.push_back(decl(k == Stmt::REDIM));
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("const")) {
            auto s = make(Stmt::CONST, next());
            for (;;) {
                Decl d;
                d.pos = pos(peek());
                d.name = name_token("the constant's name");
                d.type_name = type_clause();
                expect_op("=");
                d.init = expression();
                s->decls.push_back(std::move(d));
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("data")) {
            auto s = make(Stmt::DATA, next());
            for (;;) {
                s->exprs.push_back(expression());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("read")) {
            auto s = make(Stmt::READ, next());
            for (;;) {
                s->exprs.push_back(postfix());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word("restore")) {
            auto s = make(Stmt::RESTORE, next());
            if (!eos()) s->targets.push_back(label_name());
            return s;
        }
        if (word("let")) next();
        if (peek().kind != Tok::NAME) fail(peek(), "expected a statement but found " + show(peek()));
        if (word("then") || word("to") || word("step") || word("as") || word("and") || word("or") || word("xor") ||
            word("not") || word("mod"))
            fail(peek(), "expected a statement but found " + show(peek()));
        // An assignment or a call.
        size_t start = at_;
        ExprP target = postfix();
        if (op("=")) {
            auto s = make(Stmt::ASSIGN, t);
            next();
            s->exprs.push_back(std::move(target));
            s->exprs.push_back(expression());
            return s;
        }
        if (target->k != Expr::NAME) fail(peek(), "expected '=' after " + std::string("the field"));
        auto s = make(Stmt::CALL, t);
        s->name = target->name;
        if (target->has_args && (eos() || word("else"))) {
            s->exprs = std::move(target->args);
            return s;
        }
        at_ = start + 1;  // the arguments again, without parentheses
        if (!eos() && !word("else")) {
            for (;;) {
                s->exprs.push_back(expression());
                if (!op(",")) break;
                next();
            }
        }
        return s;
    }

    std::string label_name() {
        const Token &t = peek();
        if (t.kind == Tok::INT) return next().text;
        if (t.kind == Tok::NAME && !t.suffix) return lower(next().text);
        fail(t, "expected a label or a line number but found " + show(t));
    }

    Decl decl(bool redim) {
        Decl d;
        d.pos = pos(peek());
        d.name = name_token("a variable name");
        if (op("(")) {
            next();
            d.is_array = true;
            for (;;) {
                d.dims.push_back(expression());
                if (!op(",")) break;
                next();
            }
            expect_op(")");
        } else if (redim) {
            fail(peek(), "ReDim takes an array with its new bounds", "ReDim a(20)");
        }
        d.type_name = type_clause();
        if (op("=") && !d.is_array) {
            next();
            d.init = expression();
        }
        return d;
    }

    // If: the block form, or one line of statements after Then.
    StmtP if_statement() {
        auto s = make(Stmt::IF, next());
        s->conds.push_back(expression());
        if (!word("then") && !eos()) fail(peek(), "expected Then after the condition but found " + show(peek()));
        if (word("then")) next();
        if (!eos()) {
            // Single-line form: up to the end of the source line.
            s->blocks.emplace_back();
            line_statements(s->blocks.back());
            if (word("else")) {
                next();
                s->has_else = true;
                s->blocks.emplace_back();
                line_statements(s->blocks.back());
            }
            if (word("endif") || (word("end") && word("if", 1))) {  // tolerated at the end of the line
                if (word("end")) next();
                next();
            }
            end_statement();
            return s;
        }
        next();
        Pos opened = s->pos;
        auto closes = [&] { return word("elseif") || word("else") || word("endif") || (word("end") && word("if", 1)); };
        s->blocks.emplace_back();
        block(s->blocks.back(), closes, opened, "EndIf");
        for (;;) {
            if (word("elseif") || (word("else") && word("if", 1))) {
                if (word("else")) next();
                next();
                s->conds.push_back(expression());
                if (word("then")) next();
                end_statement();
                s->blocks.emplace_back();
                block(s->blocks.back(), closes, opened, "EndIf");
                continue;
            }
            if (word("else")) {
                if (s->has_else) fail(peek(), "this If already has an Else");
                next();
                end_statement();
                s->has_else = true;
                s->blocks.emplace_back();
                block(s->blocks.back(), closes, opened, "EndIf");
                continue;
            }
            break;
        }
        if (word("end")) next();
        next();
        end_statement();
        return s;
    }

    void line_statements(Block &b) {
        for (;;) {
            StmtP st;
            if (word("if")) {
                // a nested single-line If takes the rest of the line
                st = if_nested();
                b.push_back(std::move(st));
                return;
            }
            b.push_back(simple());
            if (peek().kind == Tok::NEWLINE && peek().text == ":" && !word("else", 1)) {
                next();
                continue;
            }
            if (peek().kind == Tok::NEWLINE && peek().text == ":" && word("else", 1)) next();
            return;
        }
    }
    StmtP if_nested() {
        Nest nest(nesting_);
        if (!nest.take()) fail(peek(), "too many Ifs on one line");
        auto s = make(Stmt::IF, next());
        s->conds.push_back(expression());
        expect_word("then", "Then");
        s->blocks.emplace_back();
        line_statements(s->blocks.back());
        if (word("else")) {
            next();
            s->has_else = true;
            s->blocks.emplace_back();
            line_statements(s->blocks.back());
        }
        return s;
    }

    StmtP for_statement() {
        auto s = make(Stmt::FOR, next());
        s->exprs.push_back(postfix());
        expect_op("=");
        s->exprs.push_back(expression());
        expect_word("to", "To");
        s->exprs.push_back(expression());
        if (word("step")) {
            next();
            s->exprs.push_back(expression());
        }
        end_statement();
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return word("next"); }, s->pos, "Next");
        s->end_pos = pos(next());
        if (peek().kind == Tok::NAME) next();  // the counter's name after Next
        end_statement();
        return s;
    }

    StmtP while_statement() {
        auto s = make(Stmt::WHILE, next());
        s->conds.push_back(expression());
        end_statement();
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return word("wend") || word("endwhile") || (word("end") && word("while", 1)); },
              s->pos, "Wend");
        if (word("end")) next();
        s->end_pos = pos(next());
        end_statement();
        return s;
    }

    StmtP do_statement() {
        auto s = make(Stmt::DO, next());
        if (word("while") || word("until")) {
            s->do_form = word("while") ? 1 : 2;
            next();
            s->conds.push_back(expression());
        }
        end_statement();
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return word("loop"); }, s->pos, "Loop");
        s->end_pos = pos(next());
        if (word("while") || word("until")) {
            if (s->do_form) fail(peek(), "this Do already has its condition at the top");
            s->do_form = word("while") ? 3 : 4;
            next();
            s->conds.push_back(expression());
        }
        end_statement();
        return s;
    }

    StmtP repeat_statement() {
        auto s = make(Stmt::REPEAT, next());
        end_statement();
        s->blocks.emplace_back();
        block(s->blocks.back(), [&] { return word("until") || word("forever"); }, s->pos, "Until");
        s->end_pos = pos(peek());
        if (word("until")) {
            next();
            s->conds.push_back(expression());
        } else {
            next();
        }
        end_statement();
        return s;
    }

    StmtP select_statement() {
        auto s = make(Stmt::SELECT, next());
        if (word("case")) next();
        s->exprs.push_back(expression());
        end_statement();
        skip_newlines();
        auto closes = [&] { return word("case") || word("endselect") || (word("end") && word("select", 1)); };
        while (!word("endselect") && !(word("end") && word("select", 1))) {
            if (peek().kind == Tok::END) {
                error(s->pos, "this Select has no End Select");
                throw Bail{};
            }
            if (!word("case")) fail(peek(), "expected Case in this Select but found " + show(peek()));
            const Token &c = next();
            std::vector<Stmt::CaseItem> items;
            if (word("else")) {
                next();
                if (s->has_else) fail(c, "this Select already has a Case Else");
                s->has_else = true;
            } else {
                for (;;) {
                    Stmt::CaseItem item;
                    if (word("is")) {
                        next();
                        if (peek().kind != Tok::OP || std::string("=<><=>=<>").find(peek().text) == std::string::npos)
                            fail(peek(), "expected a comparison after Case Is");
                        item.rel = next().text;
                    }
                    item.lo = expression();
                    if (item.rel.empty() && word("to")) {
                        next();
                        item.hi = expression();
                    }
                    items.push_back(std::move(item));
                    if (!op(",")) break;
                    next();
                }
            }
            if (!eos()) fail(peek(), "expected the end of the Case line but found " + show(peek()));
            next();
            s->cases.push_back(std::move(items));
            s->blocks.emplace_back();
            block(s->blocks.back(), closes, s->pos, "End Select");
        }
        if (word("end")) next();
        next();
        end_statement();
        return s;
    }

    // ---- expressions ------------------------------------------------------------
    ExprP expression() {
        Nest nest(nesting_);
        if (!nest.take()) fail(peek(), "this expression is nested too deeply");
        return binary(1);
    }

    static int prec_of(const Token &t) {
        if (t.kind == Tok::OP) {
            switch (t.ivalue) {
            case op_code("+"): case op_code("-"): return 5;
            case op_code("*"): case op_code("/"): case op_code("\\"): return 7;
            case op_code("^"): return 9;
            case op_code("="): case op_code("<>"): case op_code("<"): case op_code(">"): case op_code("<="):
            case op_code(">="): return 4;
            default: return 0;
            }
        }
        if (t.kind != Tok::NAME || t.suffix || t.text.size() < 2 || t.text.size() > 3) return 0;
        for (const BinOp &b : kBinOps)
            if (is_word(t, b.text)) return b.prec;
        return 0;
    }

    ExprP binary(int min_prec) {
        ExprP left;
        Nest nest(nesting_);
        if (min_prec <= kNotPrec && word("not")) {
            const Token &t = next();
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            auto e = std::make_unique<Expr>();
            e->k = Expr::UNARY;
            e->pos = pos(t);
            e->name = "not";
            e->args.push_back(binary(kNotPrec));
            left = std::move(e);
        } else {
            left = unary();
        }
        for (;;) {
            int p = prec_of(peek());
            if (p == 0 || p < min_prec) return left;
            const Token &t = next();
            auto e = std::make_unique<Expr>();
            e->k = Expr::BINARY;
            e->pos = pos(t);
            e->name = t.kind == Tok::NAME ? lower(t.text) : t.text;
            e->args.reserve(2);
            e->args.push_back(std::move(left));
            // Each operator of a chain is one more level of the tree.
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            e->args.push_back(binary(p + 1));
            left = std::move(e);
        }
    }

    ExprP unary() {
        if (op("-") || op("+")) {
            const Token &t = next();
            Nest nest(nesting_);
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            ExprP a = binary(kNegPrec);
            if (t.text == "+") return a;
            auto e = std::make_unique<Expr>();
            e->k = Expr::UNARY;
            e->pos = pos(t);
            e->name = "-";
            e->args.push_back(std::move(a));
            return e;
        }
        return primary();
    }

    ExprP primary() {
        const Token &t = peek();
        auto e = std::make_unique<Expr>();
        e->pos = pos(t);
        switch (t.kind) {
        case Tok::INT:
            if (t.ivalue > 0xFFFFFFFFLL || (t.ivalue > 2147483648LL))
                fail(t, "the number " + t.text + " does not fit in an integer", "integers run from -2147483648 to 2147483647");
            e->k = Expr::INT;
            e->ivalue = t.ivalue;
            next();
            return e;
        case Tok::FLOAT:
            e->k = Expr::FLOAT;
            e->fvalue = t.fvalue;
            next();
            return e;
        case Tok::STRING:
            e->k = Expr::STRING;
            e->svalue = t.text;
            next();
            return e;
        case Tok::OP:
            if (t.text == "(") {
                next();
                ExprP inner = expression();
                expect_op(")");
                return inner;
            }
            break;
        case Tok::NAME:
            if (prec_of(t) || word("then") || word("to") || word("step") || word("not")) break;
            return postfix();
        default: break;
        }
        fail(t, "expected a value but found " + show(t));
    }

    // A name, its arguments or indexes, and record fields after it.
    ExprP postfix() {
        const Token &t = peek();
        if (t.kind != Tok::NAME) fail(t, "expected a name but found " + show(t));
        auto e = std::make_unique<Expr>();
        e->k = Expr::NAME;
        e->pos = pos(t);
        e->name = next().text;
        if (op("(")) {
            e->has_args = true;
            arguments(e->args);
        }
        Nest nest(nesting_);
        while (op(".")) {
            if (!nest.take()) fail(peek(), "too many fields one after another");
            next();
            auto f = std::make_unique<Expr>();
            f->k = Expr::FIELD;
            f->pos = pos(peek());
            f->name = name_token("a field name");
            f->base = std::move(e);
            if (op("(")) {
                f->has_args = true;
                arguments(f->args);
            }
            e = std::move(f);
        }
        return e;
    }

    void arguments(std::vector<ExprP> &out) {
        expect_op("(");
        if (op(")")) {
            next();
            return;
        }
        for (;;) {
            out.push_back(expression());
            if (!op(",")) break;
            next();
        }
        expect_op(")");
    }
};

}  // namespace

void parse(const std::string &path, const std::string &text, const ReadFile &read, Program &out, Sources &sources,
           std::vector<Diagnostic> &diagnostics) {
    sources.names.push_back(path);
    sources.texts.push_back(text);
    Parser p(read, out, sources, diagnostics);
    p.file(0, 0);
}

}  // namespace quorb::compiler
