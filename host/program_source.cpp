/*
 * Finds out what kind of program a path names and fills an image from it. load_program() reads the
 * whole file, tries the compiled container first, then goes by the extension to the assembler or,
 * in builds that have it, the BASIC compiler. Text taken from the path, the source or the
 * diagnostics passes through printable() before it reaches err. The order of the tests matters,
 * since a compiled program is itself binary data and may have any name.
 */
#include "program_source.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <vector>

#include "assembler.h"
#include "printable.h"
#include "program_file.h"
#if defined(QUORB_HOST_COMPILER)
#include "compiler/classic/classic.h"
#include "compiler/compiler.h"
#endif

namespace quorb::host {
namespace {

namespace fs = std::filesystem;

// The whole file, or false with the reason (a folder, missing, unreadable).
bool read_file(const std::string &path, std::string &bytes, std::string &why) {
    std::error_code ec;
    fs::file_status st = fs::status(path, ec);
    if (ec || !fs::exists(st)) {
        why = "no such file";
        return false;
    }
    if (fs::is_directory(st)) {
        why = "is a folder, not a program file";
        return false;
    }
    // Binary mode keeps line ends as they are on disk, so the size found below and the count of
    // bytes read agree.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        why = "cannot be opened for reading";
        return false;
    }
    // A file of known size is read in one go; anything else (and whatever
    // follows the size found) through the stream.
    in.seekg(0, std::ios::end);
    std::streamoff size = in.tellg();
    bytes.clear();
    if (size > 0) {
        in.seekg(0);
        bytes.resize(static_cast<size_t>(size));
        in.read(bytes.data(), static_cast<std::streamsize>(size));
        // Drops the unfilled tail if the file turned out shorter than the size found a moment
        // before.
        bytes.resize(static_cast<size_t>(in.gcount()));
    } else {
        in.clear();
        in.seekg(0);
    }
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    // After a full read the stream is still good, so bytes added to the file since its size was
    // taken are picked up here.
    if (in && in.peek() != std::char_traits<char>::eof()) {
        std::ostringstream rest;
        rest << in.rdbuf();
        bytes += rest.str();
    }
    if (in.bad()) {
        why = "cannot be read";
        return false;
    }
    return true;
}

std::string lower_extension(const std::string &path) {
    std::string e = fs::path(path).extension().string();
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 0x7F can have.
    for (char &c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return e;
}

// True for empty text as well; load_program() handles that case earlier with its own message.
bool blank(const std::string &text) {
    for (char c : text)
        if (!std::isspace(static_cast<unsigned char>(c))) return false;
    return true;
}

#if defined(QUORB_HOST_COMPILER)
// A source's text with where each of its lines starts, found once: a run
// with many diagnostics looks each line up directly.
struct SourceText {
    std::string own;                  // an included file's text
    // When set, the text is only borrowed and must outlive this object; own then stays empty.
    const std::string *main = nullptr;  // or the main file's, which the caller keeps
    mutable std::vector<size_t> starts;  // where each line begins: made at the first diagnostic
    explicit SourceText(const std::string *m) : main(m) {}
    explicit SourceText(std::string t) : own(std::move(t)) {}
    const std::string &str() const { return main ? *main : own; }
    // Line `line` (1-based), without its line end.
    std::string line(int line) const {
        const std::string &text = str();
        if (starts.empty()) {
            starts.push_back(0);
            for (size_t i = 0; i < text.size(); ++i)
                if (text[i] == '\n') starts.push_back(i + 1);
        }
        // A line number outside the text gives an empty line, so a diagnostic without a real place
        // can still be printed.
        if (line < 1 || static_cast<size_t>(line) > starts.size()) return {};
        size_t start = starts[static_cast<size_t>(line) - 1];
        size_t end = text.find('\n', start);
        std::string s = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
        // In a file with CR LF line ends the CR is still there after the cut at the LF.
        if (!s.empty() && s.back() == '\r') s.pop_back();
        return s;
    }
};

LoadResult compile_source(const std::string &path, const std::string &text, ProgramImage &image,
                          std::ostream &err) {
    // Included files are found beside the file that names them; their texts
    // are kept for the source lines of the diagnostics.
    std::map<std::string, SourceText> texts;
    // Points at the caller's text instead of copying it, which holds because texts dies with this
    // call.
    texts.emplace(path, SourceText(&text));
    compiler::ReadFile read = [&texts](const std::string &name, const std::string &from, std::string &out) {
        fs::path p(name);
        // The name "lib/a.bas" in "games/main.bas" opens "games/lib/a.bas"; an absolute name is
        // used as it is.
        if (p.is_relative()) p = fs::path(from).parent_path() / p;
        std::string why;
        // A binary file fails here just as a missing one does, so its bytes are not kept for
        // diagnostics.
        if (!read_file(p.string(), out, why) || looks_binary(out)) return false;
        // Kept under the name as the source gave it, not under the path that was opened; the
        // lookup by d.file below uses these keys.
        texts.insert_or_assign(name, SourceText(out));
        return true;
    };
    std::vector<compiler::Diagnostic> diagnostics;
    bool ok = compiler::compile(path, text, read, image, diagnostics);
    for (const compiler::Diagnostic &d : diagnostics) {
        auto t = texts.find(d.file);
        // Works on a copy, because message and help may quote the source and have to be made
        // printable first.
        compiler::Diagnostic shown = d;
        shown.message = printable(d.message, 400);
        shown.help = printable(d.help, 400);
        std::string line = t == texts.end() ? std::string() : printable(t->second.line(d.line), 400);
        // Printed whether or not the compile succeeded, so warnings reach the user too.
        err << compiler::format(shown, line);
    }
    // The line table refers to source files by index, so the list must not stay empty.
    if (ok && image.files.empty()) image.files.push_back(path);
    return ok ? LoadResult::OK : LoadResult::BAD_PROGRAM;
}
#endif

}  // namespace

bool have_compiler() {
#if defined(QUORB_HOST_COMPILER)
    return true;
#else
    return false;
#endif
}

LoadResult load_program(const std::string &path, ProgramImage &image, std::ostream &err, ProgramKind *kind) {
    // A path can hold control bytes too, so messages use this form while the file is opened by the
    // real path.
    const std::string name = printable(path);
    std::string bytes, why;
    if (!read_file(path, bytes, why)) {
        err << name << ": " << why << '\n';
        return LoadResult::BAD_FILE;
    }
    if (bytes.empty()) {
        err << name << ": the file is empty: there is no program in it\n";
        return LoadResult::BAD_PROGRAM;
    }
    const auto *data = reinterpret_cast<const uint8_t *>(bytes.data());
    // Comes before the tests of extension and binary content: a compiled program would fail the
    // second and may have any extension.
    if (is_program_file(data, bytes.size())) {
        if (kind) *kind = ProgramKind::COMPILED;
        std::string error;
        if (!read_program(data, bytes.size(), image, error)) {
            // This message needs no printable(): read_program() builds it from fixed words and
            // numbers only.
            err << name << ": not a compiled program this runner can run: " << error << '\n';
            return LoadResult::BAD_PROGRAM;
        }
        return LoadResult::OK;
    }
    const std::string ext = lower_extension(path);
    if (ext != ".bas" && ext != ".qasm") {
        err << name << ": not a program this runner knows: give a BASIC source (.bas), a text program (.qasm) "
            << "or a compiled program (made by quorb build)\n";
        // Both cases get the same message, but binary content counts as a bad program and other
        // text as a file of unknown kind.
        return looks_binary(bytes) ? LoadResult::BAD_PROGRAM : LoadResult::BAD_FILE;
    }
    if (looks_binary(bytes)) {
        err << name << ": holds binary data, not program text\n";
        return LoadResult::BAD_PROGRAM;
    }
    if (blank(bytes)) {
        err << name << ": the file is empty (blank lines only): there is no program in it\n";
        return LoadResult::BAD_PROGRAM;
    }
    if (ext == ".qasm") {
        if (kind) *kind = ProgramKind::TEXT;
        std::string error;
        if (!assemble(bytes, image, error)) {
            err << name << ": " << printable(error, 400) << '\n';
            return LoadResult::BAD_PROGRAM;
        }
        // Replaces whatever file list the image has with the one source there is.
        image.files = {path};
        return LoadResult::OK;
    }
#if defined(QUORB_HOST_COMPILER)
    // Set before compiling, so the caller learns the kind even when the compile fails.
    if (kind) *kind = classic::is_line_numbered(bytes) ? ProgramKind::CLASSIC : ProgramKind::SOURCE;
    return compile_source(path, bytes, image, err);
#else
    err << name << ": this build of quorb has no BASIC compiler; it runs .qasm and compiled programs\n";
    return LoadResult::BAD_FILE;
#endif
}

}  // namespace quorb::host
