/*
 * Turns one source text into a program image. A text whose lines are all numbered goes to the
 * classic front end; any other is parsed into a tree, from which the code is then generated. Both
 * stages append to one list of diagnostics, which is put in source order and decides whether the
 * image is kept. A second function lays one diagnostic out as text with a caret.
 */
#include "compiler.h"

#include <algorithm>

#include "classic/classic.h"
#include "gen.h"
#include "parser.h"

namespace quorb::compiler {

bool compile(const std::string &path, const std::string &text, const ReadFile &read, ProgramImage &out,
             std::vector<Diagnostic> &diagnostics) {
    // Every line numbered: the classic rules hold.
    if (classic::is_line_numbered(text)) return classic::compile(path, text, out, diagnostics);
    // The caller's list may already hold entries: those before this index are neither sorted nor
    // judged.
    size_t first = diagnostics.size();
    Program program;
    Sources sources;
    parse(path, text, read, program, sources, diagnostics);
    size_t parsed = diagnostics.size();
    bool parse_errors = false;
    for (size_t i = first; i < parsed; ++i) parse_errors |= diagnostics[i].severity == Diagnostic::Severity::ERROR;
    // Generation runs even after a parse error, so one run reports the errors of both stages.
    generate(program, sources, out, diagnostics);
    // Several files: keep the diagnostics in file order, then line order.
    std::stable_sort(diagnostics.begin() + static_cast<std::ptrdiff_t>(first), diagnostics.end(),
                     [&](const Diagnostic &a, const Diagnostic &b) {
                         auto fi = [&](const std::string &f) {
                             for (size_t i = 0; i < sources.names.size(); ++i)
                                 if (sources.names[i] == f) return i;
                             // A file missing from the list sorts after the listed ones.
                             return sources.names.size();
                         };
                         size_t fa = fi(a.file), fb = fi(b.file);
                         if (fa != fb) return fa < fb;
                         if (a.line != b.line) return a.line < b.line;
                         return a.column < b.column;
                     });
    bool ok = !parse_errors;
    for (size_t i = first; i < diagnostics.size(); ++i) ok &= diagnostics[i].severity != Diagnostic::Severity::ERROR;
    if (!ok) out = ProgramImage{};
    return ok;
}

std::string format(const Diagnostic &d, const std::string &source_line) {
    std::string s = d.file + ":" + std::to_string(d.line) + ":" + std::to_string(d.column) + ": " +
                    (d.severity == Diagnostic::Severity::ERROR ? "error: " : "warning: ") + d.message + "\n";
    s += source_line + "\n";
    std::string caret;
    // A tab is copied as a tab, so the caret lines up at any tab width.
    for (int i = 1; i < d.column && static_cast<size_t>(i - 1) < source_line.size(); ++i)
        caret += source_line[static_cast<size_t>(i - 1)] == '\t' ? '\t' : ' ';
    s += caret + "^\n";
    if (!d.help.empty()) s += "help: " + d.help + "\n";
    return s;
}

}  // namespace quorb::compiler
