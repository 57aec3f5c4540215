// quorb_host: assembles a text program, runs it on the VM in budgeted
// slices and reports what happened. A program that draws is shown in a
// window; with --png (or without a display) the run is headless and leaves
// a picture of the screen in a PNG file.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "assembler.h"
#include "compiler/classic/classic.h"
#include "png_writer.h"
#include "runner.h"

namespace {

int usage() {
    std::cerr << "usage: quorb_host [--trace] [--frames N] [--png PICTURE.png] PROGRAM.qasm\n"
                 "       quorb_host [--echo] PROGRAM.bas   (a line-numbered program: Input from standard input;\n"
                 "                                          --echo writes the lines read to the output)\n";
    return 2;
}

// PROGRAM.qasm gives PROGRAM.png in the current folder.
std::string default_picture(const std::string &program) {
    size_t slash = program.find_last_of("/\\");
    std::string name = program.substr(slash == std::string::npos ? 0 : slash + 1);
    size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name.resize(dot);
    return name + ".png";
}

// A classic line-numbered program: the diagnostics on standard error, then
// a run that reads standard input and writes only what the program prints.
// 0 when it ran to its end, 1 on a compile or run-time error.
int run_classic(const std::string &path, const std::string &text, bool echo) {
    quorb::ProgramImage image;
    std::vector<quorb::compiler::Diagnostic> diagnostics;
    auto no_files = [](const std::string &, const std::string &, std::string &) { return false; };
    bool ok = quorb::compiler::compile(path, text, no_files, image, diagnostics);
    std::vector<std::string> lines;
    std::istringstream split(text);
    for (std::string l; std::getline(split, l);) lines.push_back(l);
    for (const auto &d : diagnostics) {
        size_t at = static_cast<size_t>(d.line - 1);
        std::string source = at < lines.size() ? lines[at] : std::string();
        if (!source.empty() && source.back() == '\r') source.pop_back();
        std::cerr << quorb::compiler::format(d, source);
    }
    if (!ok) return 1;
    quorb::host::RunOptions options;
    options.input = &std::cin;
    options.echo_input = echo;
    quorb::host::RunReport rep = quorb::host::run(image, std::cout, options);
    std::cout.flush();
    if (!rep.error.empty()) {
        if (!rep.error_shown) std::cerr << path << ": stopped: " << rep.error << '\n';
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char **argv) {
    quorb::host::RunOptions options;
    std::string path, picture;
    bool echo = false;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--trace") options.trace = true;
        else if (arg == "--echo") echo = true;
        else if (arg == "--png" && i + 1 < argc) picture = argv[++i];
        else if (arg == "--frames" && i + 1 < argc && (options.frames = std::atoi(argv[++i])) > 0) continue;
        else if (path.empty() && !arg.empty() && arg[0] != '-') path = arg;
        else return usage();
    }
    if (path.empty()) return usage();
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << path << ": cannot open\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    if (quorb::classic::is_line_numbered(text.str())) return run_classic(path, text.str(), echo);

    quorb::host::Assembly program;
    std::string error;
    if (!quorb::host::assemble(text.str(), program, error)) {
        std::cerr << path << ": " << error << '\n';
        return 1;
    }
    std::cout << path << ": " << program.code.size() << " code words, " << program.int_names.size()
              << " integer, " << program.float_names.size() << " float and " << program.string_names.size()
              << " string variables, stack " << program.stack_capacity << ", slices of " << program.slice_budget
              << " cycles\n";

    options.windowed = picture.empty();
    // The program finds the files it reads beside itself; the picture goes
    // where the command line said.
    std::error_code ec;
    const std::string written =
        std::filesystem::absolute(picture.empty() ? default_picture(path) : picture, ec).string();
    std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty()) std::filesystem::current_path(folder, ec);
    if (ec) {
        std::cerr << path << ": cannot work in its folder: " << ec.message() << '\n';
        return 2;
    }
    size_t slash = path.find_last_of("/\\");
    options.title = path.substr(slash == std::string::npos ? 0 : slash + 1);
    quorb::host::RunReport rep = quorb::host::run(program, std::cout, options);
    std::cout << "-- " << rep.slices << " slices, " << rep.cycles << " cycles, " << rep.host_instructions
              << " host instructions, " << rep.banks_in_use << " banks";
    if (!rep.error.empty()) {
        std::cout << "\n";
        std::cerr << path << ": stopped: " << rep.error << '\n';
        return 1;
    }
    if (rep.frames) std::cout << ", " << rep.frames << " frames";
    std::cout << (rep.ended ? ", ended\n" : "\n");
    if (rep.drew && !rep.graphics_bound)
        std::cerr << path << ": the VM found no graphics library; the drawing commands drew nothing\n";
    if (rep.drew && !rep.shown) {
        if (!quorb::host::write_png(written, rep.screen, error)) {
            std::cerr << written << ": " << error << '\n';
            return 1;
        }
        std::cout << "-- screen " << rep.screen.width << " x " << rep.screen.height << " written to " << written
                  << '\n';
    }
    return 0;
}
