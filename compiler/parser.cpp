/*
 * Reads the tokens by recursive descent and builds the program's tree: records, procedures and one
 * main block that the statements of all files join in reading order. The top level and each block
 * read statement by statement, and an expression is read by precedence climbing. An error is
 * recorded and then thrown as Bail to the nearest of those loops, which skips one statement, so a
 * single run can report many errors. Tokens are fetched from the lexer as the position advances,
 * and their blocks are given back at the start of a statement. Names, types and labels are stored
 * as written or folded, without looking up what they refer to.
 */
#include "parser.h"

#include "lexer.h"

namespace quorb::compiler {
namespace {

// Thrown only after the error has been recorded, so whoever catches it has tokens to skip but
// nothing to report.
struct Bail {};  // a statement could not be read: skip to the next one

// The binary operators by precedence, lowest first (Or and Xor 1, And 2,
// comparisons 4, + and - 5, Mod 6, *, / and integer division 7, ^ 9); unary
// Not sits between And and the comparisons, unary minus between * and ^.
constexpr int kNotPrec = 3, kNegPrec = 8;

// Blocks, operators and fields nest at most this deep in all, so that no
// input exhausts the machine stack of the parser, the checker or the tree's
// destruction.
constexpr int kMaxDepth = 256;

// A share of the nesting count, given back when the parse of a level ends
// (also by an error).
struct Nest {
    // The parser's own nesting_, shared by all levels that are open at the moment.
    int &count;
    int taken = 0;
    explicit Nest(int &c) : count(c) {}
    ~Nest() { count -= taken; }
    Nest(const Nest &) = delete;
    Nest &operator=(const Nest &) = delete;
    // Counts the level even when it refuses, so that the destructor gives back exactly what was
    // added. With 256 levels open the next call returns false.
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

    // File `index`, whose text is `text`.
    void file(int index, int depth, const std::string &text) {
        // The lexer and its errors live in this call, and lexer_ points at the local one, so the
        // old pointer must be put back before returning.
        std::vector<LexError> lex_errors;
        Lexer lexer(text, prog_.names, prog_.strings, lex_errors);
        // Where this file's diagnostics begin; the lexer's errors are inserted at this place
        // further down.
        size_t first = diags_.size();
        Tokens saved_toks;
        // An Include gets here in the middle of another file. That file's tokens are set aside by
        // swapping, which leaves their blocks where they are, and its position is saved with them.
        saved_toks.swap(toks_);
        Lexer *saved_lexer = lexer_;
        size_t saved_at = at_;
        int saved_file = file_, saved_depth = depth_;
        // From here on the members describe the new file. Two tokens are read before the parse
        // starts because peek(1) has to exist; an empty file gives just NEWLINE and END.
        lexer_ = &lexer;
        at_ = 0;
        file_ = index;
        depth_ = depth;
        while (toks_.size() < 2 && !lexer.done()) lexer.more(toks_);
        // top_level() catches every Bail itself, so a syntax error does not jump over the
        // restoring below.
        top_level(prog_.main);
        // The lexer's errors come first among the file's own, as if the
        // whole file had been read before the parse.
        std::vector<Diagnostic> lexed;
        for (const LexError &e : lex_errors) {
            Diagnostic d;
            d.file = src_.names[static_cast<size_t>(index)];
            d.line = e.line;
            d.column = e.column;
            d.message = e.message;
            lexed.push_back(std::move(d));
        }
        // With 3 diagnostics from before this file, two lexer errors become numbers 3 and 4, and
        // the parser's errors move up behind them.
        diags_.insert(diags_.begin() + static_cast<std::ptrdiff_t>(first), lexed.begin(), lexed.end());
        // size() counts all tokens ever added, also those whose blocks have been given back.
        prog_.tokens += toks_.size();
        toks_.swap(saved_toks);
        lexer_ = saved_lexer;
        at_ = saved_at;
        file_ = saved_file;
        depth_ = saved_depth;
    }

private:
    const ReadFile &read_;
    Program &prog_;
    Sources &src_;
    std::vector<Diagnostic> &diags_;
    Tokens toks_;
    Lexer *lexer_ = nullptr;  // the current file's
    // A token number counted from the start of the file, not an index into the blocks, so it stays
    // right when earlier blocks are released.
    size_t at_ = 0;
    // file_ indexes the source lists and goes into every position; depth_ is the number of
    // Includes between the main file and this one.
    int file_ = 0, depth_ = 0;
    int nesting_ = 0;  // blocks and expressions, bounded so that no input exhausts the machine stack
    // Only ever grows, across all files; function() compares it before and after a body.
    size_t labels_ = 0;  // labels read so far

    // at_ never passes the END token, and the token after it is read as
    // soon as at_ gets there: peek(1) is always there.
#define QUORB_INLINE [[gnu::always_inline]] inline
    QUORB_INLINE const Token &peek() const { return toks_[at_]; }
    // Looking past the last token gives the last token again, which is END once the lexer is done.
    QUORB_INLINE const Token &peek(size_t k) const { return toks_[std::min(at_ + k, toks_.size() - 1)]; }
    // The reference stays good while more tokens are read, but not across block(), which gives
    // back the tokens before each statement for reuse. Take what is needed from it, such as its
    // position, before parsing a nested block.
    QUORB_INLINE const Token &next() {
        const Token &t = toks_[at_];
        if (t.kind != Tok::END) {
            ++at_;
            // Keeps one token of lookahead. Each batch adds at least one token until END, and
            // after that more() does nothing.
            if (at_ + 1 >= toks_.size()) lexer_->more(toks_);
        }
        return t;
    }
    Pos pos(const Token &t) const { return {file_, t.line, t.column}; }
    // A name with a suffix, a text or a number has no keyword id and so matches no word.
    QUORB_INLINE bool word(Kw w) const { return peek().kw == w; }
    QUORB_INLINE bool word(Kw w, size_t k) const { return peek(k).kw == w; }
    // The kind must be tested first, because ivalue shares its storage with the number of a name
    // and the value of a float.
    QUORB_INLINE bool op(const char *o) const { return peek().kind == Tok::OP && peek().ivalue == op_code(o); }
    QUORB_INLINE bool eos() const { return peek().kind == Tok::NEWLINE || peek().kind == Tok::END; }
#undef QUORB_INLINE

    // Records the error and returns, for cases where the parse can go on from where it is; fail()
    // is for those where it cannot.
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
        case Tok::FLOAT: return "the number " + std::string(t.text);
        default: return "'" + std::string(t.text) + "'";
        }
    }
    void expect_op(const char *o) {
        if (!op(o)) fail(peek(), std::string("expected '") + o + "' but found " + show(peek()));
        next();
    }
    void expect_word(Kw w, const char *shown) {
        if (!word(w)) fail(peek(), std::string("expected '") + shown + "' but found " + show(peek()));
        next();
    }
    // Accepts the end of the file as well, where next() stays put.
    void end_statement() {
        if (!eos()) fail(peek(), "expected the end of the statement but found " + show(peek()),
                         "statements are separated by a new line or ':'");
        next();
    }
    // A ':' is a NEWLINE too, so after an error the parse resumes with the next statement on the
    // same line. Outside END at least one token is consumed, which keeps the loops that call this
    // moving.
    void skip_statement() {
        while (!eos()) next();
        if (peek().kind == Tok::NEWLINE) next();
    }
    void skip_newlines() {
        while (peek().kind == Tok::NEWLINE) next();
    }

    // A name: as written (in the source), and its number in the program's names.
    std::string_view name_text(const char *what, int32_t *sym = nullptr) {
        // Words of the grammar are NAME tokens as well and pass this test, so a record may have a
        // field called step.
        if (peek().kind != Tok::NAME) fail(peek(), std::string("expected ") + what + " but found " + show(peek()));
        if (sym) *sym = peek().sym;
        return next().text;
    }
    std::string name_token(const char *what, int32_t *sym = nullptr) { return std::string(name_text(what, sym)); }

    // ---- top level: definitions and the main program ---------------------
    void top_level(Block &main) {
        for (;;) {
            skip_newlines();
            // No reference to an earlier token is held at this point, so their blocks can be
            // reused.
            toks_.release_before(at_);
            if (peek().kind == Tok::END) return;
            try {
                if (word(Kw::FUNCTION) || word(Kw::SUB)) { function(); continue; }
                if (word(Kw::TYPE)) { record(); continue; }
                if (word(Kw::INCLUDE)) { include(main); continue; }
                // Caught here, or a stray Wend would be read as a call of a procedure with that
                // name.
                if (closing_word()) fail(peek(), show(peek()) + " closes no block here");
                statement(main);
            } catch (Bail &) {
                skip_statement();
            }
        }
    }

    // The included file's statements are added to the same main block at this point, as if they
    // stood in place of the Include.
    void include(Block &) {
        const Token &kw = next();
        if (peek().kind != Tok::STRING) fail(peek(), "Include takes a file name in quotes", "Include \"file.bas\"");
        const Token &name = next();
        // The line is finished before the other file is read, so this file continues after the
        // Include. `name` remains readable, as tokens do not move.
        end_statement();
        // The main file has depth 0, so a chain may go 16 files below it; the Include in the
        // sixteenth is refused.
        if (depth_ >= 16) {
            error(pos(kw), "files include each other too deeply");
            return;
        }
        // Names are compared exactly as written. The main file is on the list too, and a file is
        // listed before it is parsed, so files that include each other under the same names come
        // to an end.
        for (const std::string &n : src_.names)
            if (n == name.text) return;  // each file once
        std::string path(name.text), text;
        if (!read_ || !read_(path, src_.names[file_], text)) {
            error(pos(name), "cannot read the included file '" + path + "'");
            return;
        }
        // The name and the text must be added together, since one index serves both lists.
        src_.names.push_back(path);
        src_.texts.push_back(std::move(text));
        // Tokens and tree point into this text, and further Includes add to the list meanwhile, so
        // its elements have to keep their addresses.
        file(static_cast<int>(src_.names.size()) - 1, depth_ + 1, src_.texts.back());
    }

    // Without As the result is empty, which leaves the type open.
    std::string type_clause() {
        if (!word(Kw::AS)) return "";
        next();
        return name_token("a type name");
    }

    void record() {
        Pos at = pos(next());
        RecordDef r;
        r.pos = at;
        r.name = name_token("the record type's name", &r.sym);
        end_statement();
        for (;;) {
            skip_newlines();
            if (peek().kind == Tok::END) {
                // Reported where the Type began, since the end of the file says little. The fields
                // read so far are still kept as a record.
                error(at, "this Type has no EndType");
                break;
            }
            // EndType is one token and End Type two; the first is skipped only in the second form.
            if (word(Kw::ENDTYPE) || (word(Kw::END) && word(Kw::TYPE, 1))) {
                if (word(Kw::END)) next();
                next();
                end_statement();
                break;
            }
            // Caught for each field, so that one bad line does not lose the record.
            try {
                if (word(Kw::FIELD)) next();
                RecordField f;
                f.pos = pos(peek());
                f.name = name_token("a field name", &f.sym);
                if (op("(")) {
                    next();
                    if (peek().kind != Tok::INT) fail(peek(), "a field's array size is a whole number");
                    f.bound = next().ivalue;
                    expect_op(")");
                }
                f.type_name = type_clause();
                // Added before the end of the line is checked: something extra after a field gives
                // an error, but the field stays known.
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
        // Function and Sub share everything but the result type and the closing words.
        f.is_function = kw.kw == Kw::FUNCTION;
        f.name = name_token("the name of the procedure", &f.sym);
        if (op("(")) {
            next();
            if (!op(")")) {
                for (;;) {
                    Param p;
                    p.pos = pos(peek());
                    p.name = name_token("a parameter name", &p.sym);
                    if (op("(")) {  // an array: a() takes one dimension, a(,) two, a(,,) three
                        next();
                        // One dimension more than there are commas: a(,,) gives 3.
                        p.dims = 1;
                        while (op(",")) next(), ++p.dims;
                        expect_op(")");
                    }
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
        Kw closer = f.is_function ? Kw::FUNCTION : Kw::SUB;
        // If three labels were read before the body and five after it, has_labels is true. Labels
        // inside nested blocks count as well.
        size_t labels_before = labels_;
        // block() stops in front of the closing words, which are consumed below; End Function
        // takes one token more than EndFunction.
        block(f.body, [&] {
            return word(f.is_function ? Kw::ENDFUNCTION : Kw::ENDSUB) || (word(Kw::END) && word(closer, 1));
        }, f.pos, f.is_function ? "End Function" : "End Sub");
        f.has_labels = labels_ != labels_before;
        if (word(Kw::END)) next();
        next();
        end_statement();
        // Reached only when the body was closed; an unclosed procedure leaves through Bail and is
        // not added.
        prog_.functions.push_back(std::move(f));
    }

    // Words that end a block; a statement never starts with one.
    bool closing_word() const {
        // A bare End is a statement, so it closes something only together with the word after it.
        // That is why two tokens are looked at.
        switch (peek().kw) {
        case Kw::ENDIF: case Kw::WEND: case Kw::LOOP: case Kw::NEXT: case Kw::UNTIL: case Kw::ENDSELECT: case Kw::CASE:
        case Kw::ELSE: case Kw::ELSEIF: case Kw::ENDFUNCTION: case Kw::ENDSUB: case Kw::ENDTYPE: case Kw::ENDWHILE:
            return true;
        default: break;
        }
        return word(Kw::END) && (word(Kw::IF, 1) || word(Kw::SELECT, 1) || word(Kw::FUNCTION, 1) || word(Kw::SUB, 1) ||
                               word(Kw::TYPE, 1) || word(Kw::WHILE, 1));
    }

    // Statements until `done` says the closing word is here (left unread).
    template <class Done>
    void block(Block &b, Done done, Pos opened, const char *closer) {
        // Held until the block ends, so nesting_ counts the blocks that are open, not those read
        // so far.
        Nest nest(nesting_);
        if (!nest.take()) {
            error(opened, "blocks are nested too deeply");
            throw Bail{};
        }
        for (;;) {
            skip_newlines();
            toks_.release_before(at_);
            if (peek().kind == Tok::END) {
                // The error is thrown on to the block around this one, which finds the end of the
                // file as well and reports its own opening. An open For in an open Sub thus gives
                // two errors.
                error(opened, std::string("this block has no ") + closer);
                throw Bail{};
            }
            // Has to come before the test for closing words, since this block's own closer is one
            // of them.
            if (done()) break;
            try {
                if (word(Kw::FUNCTION) || word(Kw::SUB)) fail(peek(), "a procedure cannot be defined inside a block",
                                                           std::string("close the block with ") + closer + " first");
                if (closing_word()) fail(peek(), show(peek()) + " does not close this block", std::string("expected ") + closer);
                // A faulty statement is skipped by the catch below and the block goes on, so its
                // closer still finds its opener.
                statement(b);
            } catch (Bail &) {
                skip_statement();
            }
        }
    }

    // ---- statements ---------------------------------------------------------
    StmtP make(Stmt::K k, const Token &t) {
        // Nodes come from the program's arena, and so do the lists inside them, which is why every
        // emplace is handed the arena.
        auto s = prog_.arena.make<Stmt>();
        s->k = k;
        s->pos = pos(t);
        return s;
    }

    void statement(Block &b) {
        const Token &t = peek();
        // Labels: "name:" or a line number at the start of a line.
        if (t.line_start && t.kind == Tok::INT) {
            // A line number is a label of its own, before the statement that may share its line.
            auto s = make(Stmt::LABEL, t);
            ++labels_;
            s->name = t.text;
            next();
            b.emplace(prog_.arena, std::move(s));
            // In "10 Print" the number is followed by a statement, which the next call reads;
            // alone on its line, its end is consumed here.
            if (eos()) next();
            return;
        }
        if (t.line_start && t.kind == Tok::NAME && !t.suffix && peek(1).kind == Tok::NEWLINE && peek(1).suffix == ':' &&
            !closing_word()) {
            // A plain name at the start of a line with ':' right after it is a label, not a call
            // without arguments. Closing words are left out, so "Else:" still ends its block.
            auto s = make(Stmt::LABEL, t);
            ++labels_;
            // Labels are kept in lower case. The copy is needed because the name table's own
            // strings can move as it grows, while those in this store stay in place for the view
            // in `name`.
            s->name = prog_.strings.emplace_back(prog_.names.text(t.sym));
            next();
            next();
            b.emplace(prog_.arena, std::move(s));
            return;
        }
        b.emplace(prog_.arena, simple_or_block());
    }

    // One statement, the end of it consumed.
    StmtP simple_or_block() {
        const Token &t = peek();
        if (t.kind != Tok::NAME) fail(t, "expected a statement but found " + show(t));
        if (word(Kw::IF)) return if_statement();
        if (word(Kw::FOR)) return for_statement();
        if (word(Kw::WHILE)) return while_statement();
        if (word(Kw::DO)) return do_statement();
        if (word(Kw::REPEAT)) return repeat_statement();
        if (word(Kw::SELECT)) return select_statement();
        // The block forms above consume their own ending; a simple statement leaves it to this
        // function.
        StmtP s = simple();
        end_statement();
        return s;
    }

    // Reads one statement and stops in front of its end, because a single-line If needs to see
    // whether ':' or Else comes next.
    StmtP simple() {
        const Token &t = peek();
        if (word(Kw::PRINT) || op("?")) {
            auto s = make(Stmt::PRINT, next());
            // exprs and seps run in step, one separator for each item. "Print a; , b" gives a with
            // ";", a null item with "," and b with an empty one.
            std::vector<std::string> &seps = s->extra(prog_.arena).seps;
            while (!eos() && !word(Kw::ELSE)) {
                if (op(";") || op(",")) {
                    s->exprs.emplace(prog_.arena, nullptr);
                    seps.push_back(std::string(next().text));
                    continue;
                }
                s->exprs.emplace(prog_.arena, expression());
                if (op(";") || op(",")) seps.push_back(std::string(next().text));
                else seps.push_back("");
                // After a separator another item may follow or the statement may end; without one
                // only the end or Else is allowed.
                if (!seps.back().empty() || eos() || word(Kw::ELSE)) continue;
                fail(peek(), "expected ';' or ',' between the items of Print but found " + show(peek()));
            }
            return s;
        }
        if (word(Kw::INPUT)) {
            auto s = make(Stmt::INPUT, next());
            if (peek().kind == Tok::STRING) {
                // The prompt goes into conds, which keeps exprs for the variables alone.
                auto e = prog_.arena.make<Expr>();
                e->k = Expr::STRING;
                e->pos = pos(peek());
                e->name = next().text;
                s->conds.emplace(prog_.arena, std::move(e));
                if (!op(";") && !op(",")) fail(peek(), "expected ';' or ',' after the prompt of Input");
                next();
            }
            for (;;) {
                // postfix() and not expression(): Input stores into a variable, an array element
                // or a field.
                s->exprs.emplace(prog_.arena, postfix());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::GOTO) || word(Kw::GOSUB)) {
            const Stmt::K k = word(Kw::GOTO) ? Stmt::GOTO : Stmt::GOSUB;  // before next() moves on
            auto s = make(k, next());
            // Kept as text, since the label may be defined further down.
            s->extra(prog_.arena).targets.push_back(label_name());
            return s;
        }
        if (word(Kw::ON)) {
            auto s = make(Stmt::ON, next());
            s->exprs.emplace(prog_.arena, expression());
            if (word(Kw::GOTO)) s->name = "goto";
            else if (word(Kw::GOSUB)) s->name = "gosub";
            else fail(peek(), "expected Goto or Gosub after On's value but found " + show(peek()));
            next();
            for (;;) {
                s->extra(prog_.arena).targets.push_back(label_name());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::RETURN)) {
            auto s = make(Stmt::RETURN, next());
            // Else ends the value as well, as in "If a Then Return Else ...".
            if (!eos() && !word(Kw::ELSE)) s->exprs.emplace(prog_.arena, expression());
            return s;
        }
        if (word(Kw::EXIT)) {
            auto s = make(Stmt::EXIT, next());
            static const std::pair<Kw, const char *> kinds[] = {
                {Kw::FOR, "for"}, {Kw::WHILE, "while"}, {Kw::DO, "do"}, {Kw::REPEAT, "repeat"},
                {Kw::FUNCTION, "function"}, {Kw::SUB, "sub"}, {Kw::SELECT, "select"}};
            // On a match the text comes from this static table, so the view in `name` stays valid.
            for (const auto &k : kinds)
                if (word(k.first)) {
                    s->name = k.second;
                    next();
                    return s;
                }
            fail(peek(), "expected For, While, Do, Repeat, Function, Sub or Select after Exit");
        }
        if (word(Kw::END)) {
            auto s = make(Stmt::END, next());
            return s;
        }
        if (word(Kw::DIM) || word(Kw::REDIM) || word(Kw::GLOBAL) || word(Kw::LOCAL)) {
            Stmt::K k = word(Kw::REDIM) ? Stmt::REDIM : word(Kw::GLOBAL) ? Stmt::GLOBAL : Stmt::DIM;
            auto s = make(k, next());
            if (k == Stmt::DIM && word(Kw::SHARED)) {
                next();
                // Dim Shared becomes a GLOBAL statement, so later stages see one form. Local took
                // the DIM kind above.
                s->k = Stmt::GLOBAL;
            }
            if (k == Stmt::REDIM && word(Kw::PRESERVE)) next();  // contents are always kept
            for (;;) {
                s->extra(prog_.arena).decls.push_back(decl(k == Stmt::REDIM));
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::CONST)) {
            auto s = make(Stmt::CONST, next());
            for (;;) {
                Decl d;
                d.pos = pos(peek());
                d.name = name_token("the constant's name", &d.sym);
                d.type_name = type_clause();
                // A constant has to have a value, unlike a variable in Dim.
                expect_op("=");
                d.init = expression();
                s->extra(prog_.arena).decls.push_back(std::move(d));
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::DATA)) {
            auto s = make(Stmt::DATA, next());
            for (;;) {
                s->exprs.emplace(prog_.arena, expression());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::READ)) {
            auto s = make(Stmt::READ, next());
            for (;;) {
                // The targets take the same form as those of Input, as each receives a value.
                s->exprs.emplace(prog_.arena, postfix());
                if (!op(",")) break;
                next();
            }
            return s;
        }
        if (word(Kw::RESTORE)) {
            auto s = make(Stmt::RESTORE, next());
            // Without a label the list of targets stays empty.
            if (!eos()) s->extra(prog_.arena).targets.push_back(label_name());
            return s;
        }
        // Let adds nothing and leaves no trace but the statement's position, which is that of the
        // word.
        if (word(Kw::LET)) next();
        if (peek().kind != Tok::NAME) fail(peek(), "expected a statement but found " + show(peek()));
        if (word(Kw::THEN) || word(Kw::TO) || word(Kw::STEP) || word(Kw::AS) || word(Kw::AND) || word(Kw::OR) || word(Kw::XOR) ||
            word(Kw::NOT) || word(Kw::MOD))
            fail(peek(), "expected a statement but found " + show(peek()));
        // An assignment or a call.
        size_t start = at_;
        // "Foo (1)" may be an array element, a call with parentheses, or the start of a call
        // without them, as in "Foo (1), 2". It is read the first way, and the token after it
        // decides.
        ExprP target = postfix();
        if (op("=")) {
            auto s = make(Stmt::ASSIGN, t);
            next();
            s->exprs.emplace(prog_.arena, std::move(target));
            s->exprs.emplace(prog_.arena, expression());
            return s;
        }
        // Anything that ends in a field can be assigned to but not called.
        if (target->k != Expr::NAME) fail(peek(), "expected '=' after " + std::string("the field"));
        auto s = make(Stmt::CALL, t);
        s->name = target->name;
        s->sym = target->sym;
        // The parentheses held all the arguments, so they are taken over without reading again.
        if (target->has_args && (eos() || word(Kw::ELSE))) {
            s->exprs = std::move(target->args);
            return s;
        }
        // Goes back to just after the name. Those tokens are still there, since blocks are
        // released only at the start of a statement. For "Foo (1), 2" this pass reads (1) and then
        // 2.
        at_ = start + 1;  // the arguments again, without parentheses
        if (!eos() && !word(Kw::ELSE)) {
            for (;;) {
                s->exprs.emplace(prog_.arena, expression());
                if (!op(",")) break;
                next();
            }
        }
        return s;
    }

    std::string label_name() {
        const Token &t = peek();
        // A number is returned as its digits and a name in lower case, the same forms that
        // statement() stores in a label.
        if (t.kind == Tok::INT) return std::string(next().text);
        if (t.kind == Tok::NAME && !t.suffix) return prog_.names.text(next().sym);
        fail(t, "expected a label or a line number but found " + show(t));
    }

    Decl decl(bool redim) {
        Decl d;
        d.pos = pos(peek());
        d.name = name_token("a variable name", &d.sym);
        if (op("(")) {
            next();
            d.is_array = true;
            for (;;) {
                // At least one bound is needed: an empty pair of parentheses fails in
                // expression().
                d.dims.emplace(prog_.arena, expression());
                if (!op(",")) break;
                next();
            }
            expect_op(")");
        } else if (redim) {
            fail(peek(), "ReDim takes an array with its new bounds", "ReDim a(20)");
        }
        d.type_name = type_clause();
        // Only a plain variable takes an initial value; after an array the '=' is left for
        // end_statement() to report.
        if (op("=") && !d.is_array) {
            next();
            d.init = expression();
        }
        return d;
    }

    // If: the block form, or one line of statements after Then.
    StmtP if_statement() {
        auto s = make(Stmt::IF, next());
        s->conds.emplace(prog_.arena, expression());
        // Then may be left out when the line ends after the condition.
        if (!word(Kw::THEN) && !eos()) fail(peek(), "expected Then after the condition but found " + show(peek()));
        if (word(Kw::THEN)) next();
        // A ':' straight after Then counts as an end too, so "If a Then : Print 1" opens the block
        // form.
        if (!eos()) {
            // Single-line form: up to the end of the source line.
            s->blocks.emplace(prog_.arena);
            line_statements(s->blocks.back());
            if (word(Kw::ELSE)) {
                next();
                s->has_else = true;
                s->blocks.emplace(prog_.arena);
                line_statements(s->blocks.back());
            }
            if (word(Kw::ENDIF) || (word(Kw::END) && word(Kw::IF, 1))) {  // tolerated at the end of the line
                if (word(Kw::END)) next();
                next();
            }
            end_statement();
            return s;
        }
        next();
        Pos opened = s->pos;
        // All parts of the If stop at the same words, and the loop below decides what the one
        // found means.
        auto closes = [&] { return word(Kw::ELSEIF) || word(Kw::ELSE) || word(Kw::ENDIF) || (word(Kw::END) && word(Kw::IF, 1)); };
        s->blocks.emplace(prog_.arena);
        block(s->blocks.back(), closes, opened, "EndIf");
        for (;;) {
            // Else If on one line is read as ElseIf, so it continues this If and needs no EndIf of
            // its own.
            if (word(Kw::ELSEIF) || (word(Kw::ELSE) && word(Kw::IF, 1))) {
                if (word(Kw::ELSE)) next();
                next();
                s->conds.emplace(prog_.arena, expression());
                if (word(Kw::THEN)) next();
                end_statement();
                s->blocks.emplace(prog_.arena);
                block(s->blocks.back(), closes, opened, "EndIf");
                continue;
            }
            if (word(Kw::ELSE)) {
                if (s->has_else) fail(peek(), "this If already has an Else");
                next();
                end_statement();
                s->has_else = true;
                s->blocks.emplace(prog_.arena);
                block(s->blocks.back(), closes, opened, "EndIf");
                continue;
            }
            break;
        }
        if (word(Kw::END)) next();
        next();
        end_statement();
        return s;
    }

    // Used by both halves of a single-line If. It leaves a following Else or the end of the line
    // unread for its caller.
    void line_statements(Block &b) {
        for (;;) {
            StmtP st;
            if (word(Kw::IF)) {
                // a nested single-line If takes the rest of the line
                st = if_nested();
                b.emplace(prog_.arena, std::move(st));
                return;
            }
            b.emplace(prog_.arena, simple());
            // Tests the text and not the suffix, because a ':' at the very end of a line keeps its
            // suffix but has the text of a line end, and there the If is over.
            if (peek().kind == Tok::NEWLINE && peek().text == ":" && !word(Kw::ELSE, 1)) {
                next();
                continue;
            }
            // Steps over the ':' in front of Else, so that the caller finds the word itself.
            if (peek().kind == Tok::NEWLINE && peek().text == ":" && word(Kw::ELSE, 1)) next();
            return;
        }
    }
    StmtP if_nested() {
        // This recursion passes through no block(), so it has to count its own levels.
        Nest nest(nesting_);
        if (!nest.take()) fail(peek(), "too many Ifs on one line");
        auto s = make(Stmt::IF, next());
        s->conds.emplace(prog_.arena, expression());
        expect_word(Kw::THEN, "Then");
        s->blocks.emplace(prog_.arena);
        line_statements(s->blocks.back());
        if (word(Kw::ELSE)) {
            next();
            s->has_else = true;
            s->blocks.emplace(prog_.arena);
            line_statements(s->blocks.back());
        }
        return s;
    }

    StmtP for_statement() {
        auto s = make(Stmt::FOR, next());
        // exprs holds the counter, the start and the limit, and a fourth entry only when Step is
        // given.
        s->exprs.emplace(prog_.arena, postfix());
        expect_op("=");
        s->exprs.emplace(prog_.arena, expression());
        expect_word(Kw::TO, "To");
        s->exprs.emplace(prog_.arena, expression());
        if (word(Kw::STEP)) {
            next();
            s->exprs.emplace(prog_.arena, expression());
        }
        end_statement();
        s->blocks.emplace(prog_.arena);
        block(s->blocks.back(), [&] { return word(Kw::NEXT); }, s->pos, "Next");
        // The position of Next is kept apart from that of For, as the end of the loop is on
        // another line.
        s->extra(prog_.arena).end_pos = pos(next());
        if (peek().kind == Tok::NAME) next();  // the counter's name after Next
        end_statement();
        return s;
    }

    StmtP while_statement() {
        auto s = make(Stmt::WHILE, next());
        s->conds.emplace(prog_.arena, expression());
        end_statement();
        s->blocks.emplace(prog_.arena);
        block(s->blocks.back(), [&] { return word(Kw::WEND) || word(Kw::ENDWHILE) || (word(Kw::END) && word(Kw::WHILE, 1)); },
              s->pos, "Wend");
        // For End While the stored position is that of the second word.
        if (word(Kw::END)) next();
        s->extra(prog_.arena).end_pos = pos(next());
        end_statement();
        return s;
    }

    StmtP do_statement() {
        auto s = make(Stmt::DO, next());
        if (word(Kw::WHILE) || word(Kw::UNTIL)) {
            // 1 and 2 are While and Until at the top, 3 and 4 the same after Loop, and 0 a loop
            // without a condition, where conds is empty.
            s->do_form = word(Kw::WHILE) ? 1 : 2;
            next();
            s->conds.emplace(prog_.arena, expression());
        }
        end_statement();
        s->blocks.emplace(prog_.arena);
        block(s->blocks.back(), [&] { return word(Kw::LOOP); }, s->pos, "Loop");
        s->extra(prog_.arena).end_pos = pos(next());
        if (word(Kw::WHILE) || word(Kw::UNTIL)) {
            // A nonzero form here came from the top, and a loop takes its condition at one end
            // only.
            if (s->do_form) fail(peek(), "this Do already has its condition at the top");
            s->do_form = word(Kw::WHILE) ? 3 : 4;
            next();
            s->conds.emplace(prog_.arena, expression());
        }
        end_statement();
        return s;
    }

    StmtP repeat_statement() {
        auto s = make(Stmt::REPEAT, next());
        end_statement();
        s->blocks.emplace(prog_.arena);
        block(s->blocks.back(), [&] { return word(Kw::UNTIL) || word(Kw::FOREVER); }, s->pos, "Until");
        s->extra(prog_.arena).end_pos = pos(peek());
        if (word(Kw::UNTIL)) {
            next();
            s->conds.emplace(prog_.arena, expression());
        } else {
            // Forever: conds stays empty, which tells this loop from one with Until.
            next();
        }
        end_statement();
        return s;
    }

    StmtP select_statement() {
        auto s = make(Stmt::SELECT, next());
        // Both "Select x" and "Select Case x" are accepted.
        if (word(Kw::CASE)) next();
        s->exprs.emplace(prog_.arena, expression());
        end_statement();
        skip_newlines();
        auto closes = [&] { return word(Kw::CASE) || word(Kw::ENDSELECT) || (word(Kw::END) && word(Kw::SELECT, 1)); };
        while (!word(Kw::ENDSELECT) && !(word(Kw::END) && word(Kw::SELECT, 1))) {
            // Reached only when no Case has come yet; later on block() reports the end of the file
            // itself.
            if (peek().kind == Tok::END) {
                error(s->pos, "this Select has no End Select");
                throw Bail{};
            }
            if (!word(Kw::CASE)) fail(peek(), "expected Case in this Select but found " + show(peek()));
            const Token &c = next();
            // Stays empty for Case Else. An entry is added to cases together with each block, so
            // the two lists match by index.
            std::vector<Stmt::CaseItem> items;
            if (word(Kw::ELSE)) {
                next();
                if (s->has_else) fail(c, "this Select already has a Case Else");
                s->has_else = true;
            } else {
                for (;;) {
                    Stmt::CaseItem item;
                    if (word(Kw::IS)) {
                        next();
                        // A comparison passes if it occurs in this string. The lexer has already
                        // turned "=<" into "<=", so the text has the usual spelling.
                        if (peek().kind != Tok::OP || std::string("=<><=>=<>").find(peek().text) == std::string::npos)
                            fail(peek(), "expected a comparison after Case Is");
                        item.rel = std::string(next().text);
                    }
                    item.lo = expression();
                    // A range has no operator: "Case 1 To 5" sets lo and hi, "Case Is > 5" sets
                    // rel and lo, and a single value sets lo alone.
                    if (item.rel.empty() && word(Kw::TO)) {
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
            s->extra(prog_.arena).cases.push_back(std::move(items));
            s->blocks.emplace(prog_.arena);
            // Stops at the next Case or at End Select, which the loop's condition then looks at.
            block(s->blocks.back(), closes, s->pos, "End Select");
        }
        if (word(Kw::END)) next();
        next();
        end_statement();
        return s;
    }

    // ---- expressions ------------------------------------------------------------
    ExprP expression() {
        // Brackets, arguments and indexes come back through here, so each of them counts as a
        // level.
        Nest nest(nesting_);
        if (!nest.take()) fail(peek(), "this expression is nested too deeply");
        return binary(1);
    }

    // The lower-case text of a word operator.
    static std::string_view keyword_text(Kw w) {
        // Gives fixed lower-case text however the source spells the word. Anything other than the
        // three named counts as mod, so call it only for words that prec_of() knows.
        return w == Kw::OR ? "or" : w == Kw::XOR ? "xor" : w == Kw::AND ? "and" : "mod";
    }

    static Op op_of(const Token &t) {
        // The last choice of each half, Mod here and ^ below, has no test of its own; the token
        // must already have a precedence above 0.
        if (t.kind == Tok::NAME) return t.kw == Kw::OR ? Op::OR : t.kw == Kw::XOR ? Op::XOR : t.kw == Kw::AND ? Op::AND : Op::MOD;
        switch (t.ivalue) {
        case op_code("="): return Op::EQ;
        case op_code("<>"): return Op::NE;
        case op_code("<"): return Op::LT;
        case op_code(">"): return Op::GT;
        case op_code("<="): return Op::LE;
        case op_code(">="): return Op::GE;
        case op_code("+"): return Op::ADD;
        case op_code("-"): return Op::SUB;
        case op_code("*"): return Op::MUL;
        case op_code("/"): return Op::DIV;
        case op_code("\\"): return Op::IDIV;
        default: return Op::POW;
        }
    }

    // 0 means that the token is no binary operator, which ends the expression being read.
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
        switch (t.kw) {
        case Kw::OR: case Kw::XOR: return 1;
        case Kw::AND: return 2;
        case Kw::MOD: return 6;
        default: return 0;
        }
    }

    // Reads an operand and then every operator that binds at least as tightly as min_prec. In 1 +
    // 2 * 3 - 4 the right side of + is read with 6, takes the * (7) and stops at the - (5), which
    // gives (1 + 2 * 3) - 4.
    ExprP binary(int min_prec) {
        ExprP left;
        Nest nest(nesting_);
        // To the right of a comparison or an arithmetic operator min_prec is above 3, so Not is
        // refused there unless it stands in parentheses.
        if (min_prec <= kNotPrec && word(Kw::NOT)) {
            const Token &t = next();
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            auto e = prog_.arena.make<Expr>();
            e->k = Expr::UNARY;
            e->pos = pos(t);
            e->name = "not";
            e->op = Op::NOT;
            // The operand includes comparisons but stops at And: Not a = b is Not (a = b), and Not
            // a And b is (Not a) And b.
            e->args.emplace(prog_.arena, binary(kNotPrec));
            left = std::move(e);
        } else {
            left = unary();
        }
        for (;;) {
            int p = prec_of(peek());
            if (p == 0 || p < min_prec) return left;
            const Token &t = next();
            auto e = prog_.arena.make<Expr>();
            e->k = Expr::BINARY;
            e->pos = pos(t);
            e->name = t.kind == Tok::NAME ? keyword_text(t.kw) : t.text;
            e->op = op_of(t);
            e->args.emplace(prog_.arena, std::move(left));
            // Each operator of a chain is one more level of the tree.
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            // One more than the operator's own level, so equal operators group from the left: 2 ^
            // 3 ^ 2 is (2 ^ 3) ^ 2 = 64.
            e->args.emplace(prog_.arena, binary(p + 1));
            left = std::move(e);
        }
    }

    ExprP unary() {
        if (op("-") || op("+")) {
            const Token &t = next();
            Nest nest(nesting_);
            if (!nest.take()) fail(t, "this expression is nested too deeply");
            // Only ^ binds more tightly than the sign: -2 ^ 2 is -(2 ^ 2) = -4, while -a * b is
            // (-a) * b.
            ExprP a = binary(kNegPrec);
            // A plus sign leaves no node in the tree.
            if (t.ivalue == op_code("+")) return a;
            auto e = prog_.arena.make<Expr>();
            e->k = Expr::UNARY;
            e->pos = pos(t);
            e->name = "-";
            e->op = Op::NEG;
            e->args.emplace(prog_.arena, std::move(a));
            return e;
        }
        return primary();
    }

    ExprP primary() {
        const Token &t = peek();
        auto literal = [&](Expr::K k) {
            auto e = prog_.arena.make<Expr>();
            e->k = k;
            e->pos = pos(t);
            return e;
        };
        switch (t.kind) {
        case Tok::INT:
            // 2147483648 is let through although it is one too large, because the minus of
            // -2147483648 is a separate token that unary() has read before.
            if (t.ivalue > 0xFFFFFFFFLL || (t.ivalue > 2147483648LL))
                fail(t, "the number " + std::string(t.text) + " does not fit in an integer", "integers run from -2147483648 to 2147483647");
            {
                auto e = literal(Expr::INT);
                // Keeps the 32-bit pattern: &hFFFFFFFF comes from the lexer as -1 and is stored as
                // 4294967295.
                e->ivalue = static_cast<uint32_t>(t.ivalue);
                next();
                return e;
            }
        case Tok::FLOAT: {
            auto e = literal(Expr::FLOAT);
            e->fvalue = t.fvalue;
            next();
            return e;
        }
        case Tok::STRING: {
            auto e = literal(Expr::STRING);
            e->name = t.text;
            next();
            return e;
        }
        case Tok::OP:
            if (t.ivalue == op_code("(")) {
                next();
                // Parentheses only steer the grouping; the inner expression is returned as it is.
                ExprP inner = expression();
                expect_op(")");
                return inner;
            }
            break;
        case Tok::NAME:
            // Operators and the words that divide a statement cannot be values. Stopping here
            // makes "If Then" an error instead of a variable called Then.
            if (prec_of(t) || word(Kw::THEN) || word(Kw::TO) || word(Kw::STEP) || word(Kw::NOT)) break;
            return postfix();
        default: break;
        }
        fail(t, "expected a value but found " + show(t));
    }

    // A name, its arguments or indexes, and record fields after it.
    ExprP postfix() {
        // Whether a name with parentheses is a call or an array element is not decided here; both
        // become a NAME with args.
        const Token &t = peek();
        if (t.kind != Tok::NAME) fail(t, "expected a name but found " + show(t));
        auto e = prog_.arena.make<Expr>();
        e->k = Expr::NAME;
        e->pos = pos(t);
        e->sym = t.sym;
        e->name = next().text;
        if (op("(")) {
            // Set apart from the list because f() has parentheses but no arguments.
            e->has_args = true;
            arguments(e->args);
        }
        // Each field puts one more node on top of the tree, so a long chain counts towards the
        // depth although this loop does not recurse.
        Nest nest(nesting_);
        while (op(".")) {
            if (!nest.take()) fail(peek(), "too many fields one after another");
            next();
            auto f = prog_.arena.make<Expr>();
            f->k = Expr::FIELD;
            f->pos = pos(peek());
            f->name = name_text("a field name", &f->sym);
            // The expression so far becomes the base of the new field: a(1).b.c is the field c of
            // the field b of a(1).
            f->base = std::move(e);
            if (op("(")) {
                f->has_args = true;
                arguments(f->args);
            }
            e = std::move(f);
        }
        return e;
    }

    void arguments(List<ExprP> &out) {
        expect_op("(");
        // An empty list is allowed, but after a comma another value must follow.
        if (op(")")) {
            next();
            return;
        }
        for (;;) {
            out.emplace(prog_.arena, expression());
            if (!op(",")) break;
            next();
        }
        expect_op(")");
    }
};

}  // namespace

void parse(const std::string &path, const std::string &text, const ReadFile &read, Program &out, Sources &sources,
           std::vector<Diagnostic> &diagnostics) {
    // The main file is parsed as index 0, so `sources` has to be empty on entry. An empty text is
    // added with the name to keep the two lists in step for the files that follow.
    sources.names.push_back(path);
    sources.texts.emplace_back();  // the caller keeps the main file's text
    Parser p(read, out, sources, diagnostics);
    p.file(0, 0, text);
}

}  // namespace quorb::compiler
