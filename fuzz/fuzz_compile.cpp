// The compiler on random text: a program or diagnostics, never a crash or a
// hang. Diagnostics point into the text; an accepted program is whole and
// runs on the VM (through the runner, headless) within a budget of slices.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "compiler/compiler.h"
#include "fuzz_library.h"
#include "runner.h"

namespace {

std::string g_folder;

void start_up() {
    // Files the programs write land in a folder of the fuzzer's own.
    const char *tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorb_fuzz_compile_XXXXXX";
    if (!mkdtemp(g_folder.data()) || chdir(g_folder.c_str()) != 0) std::abort();
    std::atexit([] {
        if (std::system(("rm -rf '" + g_folder + "'").c_str()) != 0) return;
    });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = (start_up(), true);
    (void)started;
    const std::string text(reinterpret_cast<const char *>(data), size);
    long lines = 1;
    for (char c : text) lines += c == '\n';
    // An Include of any name reads a small library, so that includes are fuzzed too.
    auto read = [](const std::string &path, const std::string &, std::string &out) {
        if (path.size() > 64) return false;
        out = "Function inc(n)\n Return n + 1\nEnd Function\n";
        return true;
    };
    quorb::ProgramImage image;
    std::vector<quorb::compiler::Diagnostic> diagnostics;
    bool ok = quorb::compiler::compile("fuzz.bas", text, read, image, diagnostics);
    bool errors = false;
    for (const auto &d : diagnostics) {
        FUZZ_EXPECT(!d.message.empty());
        FUZZ_EXPECT(d.line >= 1 && d.column >= 1);
        if (d.file == "fuzz.bas") FUZZ_EXPECT(d.line <= lines);
        errors |= d.severity == quorb::compiler::Diagnostic::Severity::ERROR;
        FUZZ_EXPECT(!quorb::compiler::format(d, "").empty());
    }
    FUZZ_EXPECT(ok == !errors);
    if (!ok) return 0;
    FUZZ_EXPECT(!image.code.empty());
    FUZZ_EXPECT(image.int_names.size() == image.int_init.size());
    FUZZ_EXPECT(image.float_names.size() == image.float_init.size());
    FUZZ_EXPECT(image.string_names.size() == image.string_init.size());
    std::ostringstream out;
    std::istringstream in("1, 2, 3\n");
    quorb::host::RunOptions options;
    options.input = &in;
    // About 4 * 10^7 counted instructions, whatever the program's slice.
    options.slice_limit = std::max<int32_t>(1, 40000000 / std::max<int32_t>(1, image.slice_budget));
    quorb::host::RunReport report = quorb::host::run(image, out, options);
    // A run ends, stops on a run-time error naming its line, or runs out of slices.
    FUZZ_EXPECT(report.ended || !report.error.empty());
    if (report.error.find("run-time error") != std::string::npos) FUZZ_EXPECT(report.error.rfind("fuzz.bas:", 0) == 0 || report.error.rfind("run-time", 0) == 0);
    // Nothing the compiler makes is an instruction the runner does not know.
    FUZZ_EXPECT(report.error.find("unknown instruction") == std::string::npos);
    return 0;
}
