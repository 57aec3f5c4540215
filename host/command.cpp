/*
 * Carries out the quorb command line. command_main picks a subcommand; each one reads its
 * arguments with read_command_line, loads the program with load_program, and returns an exit
 * status, turning a failed load into one with load_status. Only run executes the program: it moves
 * to the program's folder for the length of the run, with WorkIn to bring the old folder back, and
 * CrashGuard stands around the call to run() alone. build writes the loaded image out, check stops
 * after loading, and web loads only to find errors before it packages the page.
 */
#include "command.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "crash_guard.h"
#include "png_writer.h"
#include "printable.h"
#include "program_file.h"
#include "program_source.h"
#include "runner.h"
#include "web_package.h"

#ifndef QUORB_VERSION
#define QUORB_VERSION "unknown"
#endif
#ifndef QUORB_WEB_RUNTIME_DIR
// web_command falls back on this folder when neither --runtime nor the environment variable
// QUORB_WEB_RUNTIME names one.
#define QUORB_WEB_RUNTIME_DIR ""
#endif

namespace quorb::host {
namespace {

namespace fs = std::filesystem;

// Goes to out with status 0 when help is asked for, and to err with EXIT_USAGE when there are no
// arguments. The exit statuses in its last lines must stay in step with ExitStatus in command.h.
constexpr const char *kHelp =
    "usage: quorb run FILE [--png OUT.png] [--frames N] [--trace] [--record REC | --replay REC]\n"
    "                      [--show-fps]\n"
    "       quorb build FILE -o OUT\n"
    "       quorb check FILE\n"
    "       quorb web FILE -o DIR [--runtime PAGE_DIR]\n"
    "       quorb --help | --version\n"
    "\n"
    "FILE is a BASIC source (.bas), a text program (.qasm) or a compiled program\n"
    "(made by quorb build, whatever its name).\n"
    "\n"
    "  run     compile or assemble FILE and run it: in a window where there is a\n"
    "          display, headless with --png\n"
    "          --png OUT.png  run headless; write the screen at the end to OUT.png\n"
    "          --frames N     stop after N frames\n"
    "          --trace        print one line per VM slice\n"
    "          --record REC   write each frame's mouse, keyboard and window events to REC\n"
    "          --replay REC   feed the program the events of REC instead of the user's\n"
    "          --show-fps     show the frame rate after the window's title\n"
    "          --echo         (line-numbered programs) write the lines Input reads to the output\n"
    "  build   compile FILE and write the compiled program to OUT\n"
    "  check   print FILE's diagnostics only\n"
    "  web     write a web page that runs FILE into DIR, with every file of FILE's\n"
    "          folder; put DIR on a web server. The runner's page comes from the\n"
    "          web build (or --runtime PAGE_DIR, or $QUORB_WEB_RUNTIME)\n"
    "\n"
    "Exit status: 0 done (or clean); 1 the program has errors, is not a program,\n"
    "or stopped on a run-time error; 2 a bad command line or a file that cannot\n"
    "be read or written; 3 the program crashed; 130 the run was interrupted (Ctrl-C).\n"
    "The manual: docs/quorb.md.\n";

// Prints a command-line error and hands back EXIT_USAGE, so that a caller can write "return
// usage(...)". With command "run" a message starts "quorb run: "; with an empty command it starts
// "quorb: ".
struct Usage {
    std::ostream &err;
    std::string command;
    int operator()(const std::string &message) const {
        err << "quorb" << (command.empty() ? "" : " " + command) << ": " << message << "\n"
            << "Try 'quorb --help'.\n";
        return EXIT_USAGE;
    }
};

std::string in_quotes(const std::string &s) { return "'" + printable(s, 80) + "'"; }

// A lone "-" is not an option, so read_command_line takes it as the program file.
bool is_option(const std::string &a) { return a.size() > 1 && a[0] == '-'; }

// One option of a subcommand: a flag, or one that takes a value (which may
// not be empty).
struct Option {
    // Exactly one of value and flag is set. read_command_line tests value first and otherwise
    // writes through flag, so an entry with both null would crash it.
    const char *name, *alias;  // alias may be null
    std::string *value;        // null for a flag
    bool *flag;
    const char *needs;  // the usage message when the value is missing
};

// A subcommand's command line: its options and the one program file. The
// usage message for what is wrong, or "".
std::string read_command_line(const std::vector<std::string> &args, const std::vector<Option> &options,
                              std::string &path) {
    // Options and the program file may come in any order. An option given twice keeps its last
    // value, and a second program file is an error.
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string &a = args[i];
        const Option *o = nullptr;
        for (const Option &c : options)
            if (a == c.name || (c.alias && a == c.alias)) o = &c;
        if (o && o->value) {
            // The next argument is taken as the value whatever it looks like: "--png --trace"
            // names a picture "--trace". Only a missing or empty one is refused.
            if (i + 1 >= args.size() || args[i + 1].empty()) return o->needs;
            *o->value = args[++i];
        } else if (o) {
            *o->flag = true;
        } else if (is_option(a)) {
            // Tested after the table, so that known options are never reported here, and before
            // the path, so that a mistyped option is not taken for the program file.
            return "unknown option " + in_quotes(a);
        } else if (path.empty()) {
            path = a;
        } else {
            return "one program at a time (" + in_quotes(a) + " is one too many)";
        }
    }
    return path.empty() ? "no program file given" : "";
}

// A picture can go to path: its folder exists, and a file can be made there.
// Checked before the run, so that a long run is not lost at its end.
bool picture_path_ok(const std::string &path, std::string &why) {
    fs::path p(path);
    std::error_code ec;
    fs::path folder = p.parent_path();
    // An empty folder means a bare file name such as "out.png", which goes into the current folder
    // and needs no check.
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        why = "its folder " + in_quotes(folder.string()) + " does not exist";
        return false;
    }
    if (fs::is_directory(p, ec)) {
        why = "is a folder";
        return false;
    }
    // Must be asked before the probe, which creates the file when it is missing; afterwards the
    // answer would be yes either way.
    bool existed = fs::exists(p, ec);
    {
        // The inner block closes the stream before the remove below, since Windows does not delete
        // a file that is still open in this way.
        std::ofstream probe(path, std::ios::binary | std::ios::app);  // leaves a file that is there as it is
        if (!probe) {
            why = "cannot be written";
            return false;
        }
    }
    // Takes away only the empty file the probe made. A picture that was there before stays until
    // the run has a new one to write.
    if (!existed) fs::remove(p, ec);
    return true;
}

// The folder the command was started in comes back at the end of a run.
struct WorkIn {
    explicit WorkIn(fs::path p) : folder(std::move(p)) {}
    ~WorkIn() {
        // The error code keeps current_path from throwing out of the destructor; a folder that
        // cannot be returned to is passed over.
        std::error_code ec;
        if (!folder.empty()) fs::current_path(folder, ec);
    }
    fs::path folder;
};

// For failed loads only: OK would come out as EXIT_PROGRAM, so callers test for it first. A file
// that cannot be read gives 2, other failures give 1.
int load_status(LoadResult r) { return r == LoadResult::BAD_FILE ? EXIT_USAGE : EXIT_PROGRAM; }

// The source position of a code offset, for messages: "file:line" or the
// program's name.
std::string where(const ProgramImage &image, const std::string &name, int32_t offset) {
    // A negative offset means no position is known. The file index is checked against the image's
    // list as well, so an entry without a usable file falls back to the program's name, without a
    // line.
    const LineEntry *e = offset >= 0 ? find_line(image, offset) : nullptr;
    if (!e || e->file < 0 || static_cast<size_t>(e->file) >= image.files.size()) return printable(name);
    return printable(image.files[static_cast<size_t>(e->file)]) + ":" + std::to_string(e->line);
}

int run_command(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    Usage usage{err, "run"};
    RunOptions options;
    // --frames is read as text first, so that a malformed number can be quoted in the message.
    std::string path, picture, frames;
    const std::string bad = read_command_line(args, {
        {"--trace", nullptr, nullptr, &options.trace, ""},
        {"--echo", nullptr, nullptr, &options.echo_input, ""},
        {"--show-fps", nullptr, nullptr, &options.show_rate, ""},
        {"--record", nullptr, &options.record, nullptr, "--record needs the recording's file"},
        {"--replay", nullptr, &options.replay, nullptr, "--replay needs the recording's file"},
        {"--png", nullptr, &picture, nullptr, "--png needs the picture file to write"},
        {"--frames", nullptr, &frames, nullptr, "--frames needs a number of frames"},
    }, path);
    if (!bad.empty()) return usage(bad);
    if (!frames.empty()) {
        int32_t n = 0;
        auto r = std::from_chars(frames.data(), frames.data() + frames.size(), n);
        // The whole text must be the number: "10x" stops at the x and is refused, "3000000000"
        // does not fit an int32_t and sets ec, and "0" and "-3" fail the last test. from_chars
        // takes no leading "+" or space either.
        if (r.ec != std::errc() || r.ptr != frames.data() + frames.size() || n < 1)
            return usage("--frames needs a whole number above 0, not " + in_quotes(frames));
        options.frames = n;
    }
    if (!options.record.empty() && !options.replay.empty()) return usage("--record and --replay exclude each other");
    if (!picture.empty()) {
        std::string why;
        if (!picture_path_ok(picture, why)) {
            err << printable(picture) << ": cannot write the picture there: " << why << '\n';
            return EXIT_USAGE;
        }
    }

    ProgramImage program;
    ProgramKind kind = ProgramKind::SOURCE;
    // Done while the working folder is still the one the command was given in, because path may be
    // relative to it.
    LoadResult loaded = load_program(path, program, err, &kind);
    if (loaded != LoadResult::OK) return load_status(loaded);
    // A line-numbered program's output is its own: what it prints, what it
    // reads from standard input, and its error in the classic words.
    const bool classic = kind == ProgramKind::CLASSIC;
    if (classic) {
        options.windowed = false;
        std::error_code ec;
        // Declared before the folder changes, as it must capture the old one; it is restored on
        // each return from this block.
        WorkIn here(fs::current_path(ec));
        if (fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::current_path(folder, ec);
        RunReport rep;
        {
            // The inner block takes the handlers down as soon as the run is over, and before
            // program, which the guard points to, goes away.
            CrashGuard guard(program, path);
            rep = run(program, out, options);
        }
        out << std::flush;
        // An error outranks an interruption: EXIT_INTERRUPTED is returned only when the run
        // reported no error.
        if (rep.error.empty()) return rep.interrupted ? EXIT_INTERRUPTED : EXIT_OK;
        // error_shown keeps the message from being printed a second time; the status is
        // EXIT_PROGRAM either way.
        if (!rep.error_shown) err << where(program, path, rep.error_at) << ": stopped: " << printable(rep.error, 400) << '\n';
        return EXIT_PROGRAM;
    }
    out << printable(path) << ": " << program.code.size() << " code words, " << program.int_names.size()
        << " integer, " << program.float_names.size() << " float and " << program.string_names.size()
        << " string variables, stack " << program.stack_capacity << ", slices of " << program.slice_budget
        << " cycles\n";

    // Naming a picture is what makes a run headless; without --png a window is asked for.
    options.windowed = picture.empty();
    // The program finds the files it reads beside itself; the picture goes
    // where the command line said (or PROGRAM.png here, when a windowed run
    // finds no display).
    std::error_code ec;
    std::string written;
    // Made absolute before the folder changes below. "quorb run demos/ball.bas" therefore writes
    // ball.png, when it has to, into the folder the command was given in and not into demos.
    if (picture.empty()) {
        written = fs::path(path).stem().string() + ".png";
        written = fs::absolute(written, ec).string();
    } else {
        written = fs::absolute(picture, ec).string();
    }
    // Recordings are named from where the command was given.
    for (std::string *f : {&options.record, &options.replay})
        if (!f->empty()) *f = fs::absolute(*f, ec).string();
    fs::path folder = fs::path(path).parent_path();
    WorkIn here(fs::current_path(ec));
    if (!folder.empty()) fs::current_path(folder, ec);
    // ec holds the result of the last call that took it: the move into the program's folder, or,
    // when path has no folder part, the reading of the current one.
    if (ec) {
        err << printable(path) << ": cannot work in its folder: " << ec.message() << '\n';
        return EXIT_USAGE;
    }
    options.title = fs::path(path).filename().string();

    RunReport rep;
    {
        CrashGuard guard(program, path);
        rep = run(program, out, options);
    }
    out << "-- " << rep.slices << " slices, " << rep.cycles << " cycles, " << rep.host_instructions
        << " host instructions, " << rep.banks_in_use << " banks";
    if (!rep.error.empty()) {
        // Ends the summary line and flushes it, so that the error on err comes after it where both
        // go to one terminal.
        out << "\n" << std::flush;
        // The language's run-time errors name their line themselves.
        const std::string at = where(program, path, rep.error_at);
        // A test for "starts with". If at is "ball.bas:12", an error beginning "ball.bas:12:" is
        // printed as it is; another gets that position and "stopped:" put before it.
        if (rep.error.rfind(at + ":", 0) == 0) err << printable(rep.error, 400) << '\n';
        else err << at << ": stopped: " << printable(rep.error, 400) << '\n';
        return EXIT_PROGRAM;
    }
    if (rep.frames) out << ", " << rep.frames << " frames";
    out << (rep.ended ? ", ended" : "") << (rep.stopped.empty() ? "" : ", stopped: " + rep.stopped) << "\n";
    if (rep.drew && !rep.graphics_bound)
        err << printable(path) << ": the VM found no graphics library; the drawing commands drew nothing\n";
    // Reached by a headless run, and by a windowed one whose screen was never shown. A picture
    // that cannot be written gives EXIT_USAGE even though the program itself ran to its end.
    if (rep.drew && !rep.shown) {
        std::string error;
        if (!write_png(written, rep.screen, error)) {
            err << printable(written) << ": " << error << '\n';
            return EXIT_USAGE;
        }
        out << "-- screen " << rep.screen.width << " x " << rep.screen.height << " written to " << written << '\n';
    } else if (!picture.empty() && !rep.drew) {
        out << std::flush;
        err << printable(path) << ": the program drew nothing, so no picture was written to " << printable(picture)
            << '\n';
    }
    return rep.interrupted ? EXIT_INTERRUPTED : EXIT_OK;
}

int build_command(const std::vector<std::string> &args, std::ostream &, std::ostream &err) {
    Usage usage{err, "build"};
    std::string path, output;
    const std::string bad =
        read_command_line(args, {{"--output", "-o", &output, nullptr, "-o needs the file to write"}}, path);
    if (!bad.empty()) return usage(bad);
    if (output.empty()) return usage("no output file given (-o OUT)");
    std::error_code ec;
    // Compares the files themselves and not their spelling, so "./a.qo" and "a.qo" count as one.
    // When the output does not exist yet the call reports an error and false, and the build goes
    // on.
    if (fs::equivalent(path, output, ec)) return usage("the output would overwrite the program itself");
    fs::path folder = fs::path(output).parent_path();
    if (!folder.empty() && !fs::is_directory(folder, ec)) {
        err << printable(output) << ": cannot write there: its folder " << in_quotes(folder.string())
            << " does not exist\n";
        return EXIT_USAGE;
    }

    ProgramImage program;
    // Loaded before the output is opened, because opening truncates: a program with errors leaves
    // an earlier build untouched.
    LoadResult loaded = load_program(path, program, err);
    if (loaded != LoadResult::OK) return load_status(loaded);
    std::vector<uint8_t> bytes = write_program(program);
    std::ofstream file(output, std::ios::binary | std::ios::trunc);
    if (file) file.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the stream's buffer, so a full disk may show only here. The test for failure
    // has to come after it.
    if (file) file.close();
    if (!file) {
        err << printable(output) << ": cannot be written\n";
        std::error_code ignored;
        fs::remove(output, ignored);  // nothing half written stays
        return EXIT_USAGE;
    }
    return EXIT_OK;
}

int check_command(const std::vector<std::string> &args, std::ostream &, std::ostream &err) {
    Usage usage{err, "check"};
    std::string path;
    // No options at all, so anything that starts with "-" and has more after it is refused as
    // unknown.
    const std::string bad = read_command_line(args, {}, path);
    if (!bad.empty()) return usage(bad);
    ProgramImage program;
    // The diagnostics are what load_program writes to err; the image it fills is dropped.
    LoadResult loaded = load_program(path, program, err);
    return loaded == LoadResult::OK ? EXIT_OK : load_status(loaded);
}

int web_command(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    Usage usage{err, "web"};
    std::string path, output, runtime;
    const std::string bad = read_command_line(args, {
        {"--output", "-o", &output, nullptr, "-o needs the folder to write the page into"},
        {"--runtime", nullptr, &runtime, nullptr, "--runtime needs the runner's page folder"},
    }, path);
    if (!bad.empty()) return usage(bad);
    if (output.empty()) return usage("no output folder given (-o DIR)");
    // A program with errors makes no page: the errors are said here, where
    // they can be fixed.
    ProgramImage program;
    // The image is not used further: package_web is given the path and not the loaded program.
    LoadResult loaded = load_program(path, program, err);
    if (loaded != LoadResult::OK) return load_status(loaded);
    if (runtime.empty()) {
        // --runtime comes first, then the environment, then the folder built in. A variable that
        // is set but empty counts as not set.
        const char *env = std::getenv("QUORB_WEB_RUNTIME");
        runtime = env && *env ? env : QUORB_WEB_RUNTIME_DIR;
    }
    if (runtime.empty()) {
        err << "quorb web: no runner's page known to this build: give --runtime PAGE_DIR\n";
        return EXIT_USAGE;
    }
    std::string why;
    if (!package_web(path, output, runtime, why)) {
        err << "quorb web: " << printable(why, 400) << '\n';
        return EXIT_USAGE;
    }
    out << printable(path) << ": page written to " << printable((fs::path(output) / "index.html").string()) << '\n';
    return EXIT_OK;
}

}  // namespace

int command_main(const std::vector<std::string> &args, std::ostream &out, std::ostream &err) {
    if (args.empty()) {
        err << kHelp;
        return EXIT_USAGE;
    }
    const std::string &first = args[0];
    std::vector<std::string> rest(args.begin() + 1, args.end());
    // Looks through all the arguments before any subcommand runs, so "quorb run ball.bas --help"
    // prints the help and starts nothing.
    for (const std::string &a : args)
        if (a == "--help" || a == "-h" || a == "help") {
            out << kHelp;
            return EXIT_OK;
        }
    if (first == "--version" || first == "version") {
        out << "quorb " << QUORB_VERSION << (have_compiler() ? "" : " (without the BASIC compiler)") << '\n';
        return EXIT_OK;
    }
    if (first == "run") return run_command(rest, out, err);
    if (first == "build") return build_command(rest, out, err);
    if (first == "check") return check_command(rest, out, err);
    if (first == "web") return web_command(rest, out, err);
    // The demo host's form, quorb [--trace] [--frames N] [--png P] PROGRAM,
    // is a run.
    std::string ext = fs::path(first).extension().string();
    // Passes args and not rest, since here the first word is itself an option or the program. A
    // program with another extension needs "run" written out.
    if (is_option(first) || ext == ".qasm" || ext == ".bas") return run_command(args, out, err);
    return Usage{err, ""}("unknown command " + in_quotes(first) + " (run, build, check or web)");
}

}  // namespace quorb::host
