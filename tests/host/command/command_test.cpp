// The quorb command in process: exit statuses and messages of its usage
// errors and of files that are not programs, build then run, the checks
// made before a run, and the compiled-program container.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <sstream>

#include "assembler.h"
#include "command.h"
#include "crc32.h"
#include "program_file.h"
#include "support/temp_folder.h"

namespace quorb::test {
namespace {

using host::command_main;

// What one in-process call of the command leaves behind. The two streams stay apart, so a test can
// require that one of them is empty.
struct Outcome {
    int status;
    std::string out, err;  // err holds the runner's own messages too
};

// Calls command_main directly, with string streams in place of the terminal. What the runner
// writes straight to std::cerr is caught by lending std::cerr the buffer of err, so both kinds of
// message end up in one string in the order they were written.
Outcome quorb(const std::vector<std::string> &args) {
    std::ostringstream out, err;
    std::streambuf *was = std::cerr.rdbuf(err.rdbuf());
    int status = command_main(args, out, err);
    // std::cerr must get its own buffer back before err is destroyed at the end of this function,
    // or later writes to it would go through a dangling pointer.
    std::cerr.rdbuf(was);
    return {status, out.str(), err.str()};
}

// Binary mode keeps line ends and zero bytes exactly as given. The stream is a temporary, so the
// file is flushed and closed when this statement ends and a command run next sees all of it. An
// existing file is replaced.
void put(const std::string &path, const std::string &bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// Reads the whole file unchanged. A file that cannot be opened gives an empty string, not an
// error, so comparing two absent files with this would succeed.
std::string get(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// No byte of a message may be a control byte (other than the line end) or
// half of a broken UTF-8 sequence: a binary file's bytes never reach the
// terminal raw.
bool clean_text(const std::string &s) {
    // This is stricter than looking for broken sequences: each byte from 0x80 up fails, even in
    // well-formed UTF-8, and so do tab and carriage return. Messages that pass are plain ASCII
    // with line feeds.
    for (unsigned char c : s)
        if ((c < 0x20 && c != '\n') || c == 0x7F || c >= 0x80) return false;
    return true;
}

// googletest builds a new fixture object for every test, so the tests do not share a dir object.
// Paths should be made with at(), which puts them under that folder.
class Command : public ::testing::Test {
protected:
    TempFolder dir{"quorb_command_"};
    std::string at(const std::string &name) const { return dir.path(name); }
};

constexpr const char *kPrinting =
    "        MOVE %i, 1\n"
    "loop:   PRINT \"line\", %i, 2.5\n"
    "        NEXT %i, 3, loop\n"
    "        END\n";

// Writes one file for each kind of input, then runs a table of command lines over them. In the
// table, status 2 goes with a wrong command line or a path that cannot be used, status 1 with a
// program whose contents are refused, and 0 with a program that passes, even with warnings.
TEST_F(Command, UsageAndFileErrorsGiveTheirStatusAndMessage) {
    put(at("good.qasm"), kPrinting);
    put(at("empty.qasm"), "");
    put(at("blank.qasm"), "\n   \n\t\n");
    put(at("bad.qasm"), "PRINT 1\nFROB %x\n");
    put(at("notes.txt"), "hello\n");
    // The literal is split after \x7f because the E that follows is a hex digit and would be taken
    // into the escape. The length 14 is given because the text holds a zero byte, at which a plain
    // C string would end after 7 bytes.
    std::string binary("\x7f" "ELF\x01\x01\x01\x00\x1b[2J\xff\xfe", 14);
    // The products run past 255 and wrap, for example 37 * 7 = 259 becomes byte 3, so the tail
    // mixes control bytes, printable ones and bytes above 0x7F.
    for (int i = 0; i < 64; ++i) binary += static_cast<char>(i * 7);
    put(at("binary.qasm"), binary);
    put(at("escape.qasm"), std::string(40, '\n') + "FROB\x1b[2J\x07\xc3\x28x 1\n");
    // A folder with a program's extension, so the name alone cannot decide that the path is a
    // program.
    std::filesystem::create_directory(at("folder.qasm"));
    put(at("good.bas"), "x = 2\nPrint x * 21\n");
    put(at("bad.bas"), "x = 1\ny = (2 +\nPrint x\nz = 3 *\n");
    put(at("warn.bas"), "Dim unused\nPrint 1\n");
    const std::string good = at("good.qasm");

    struct Case {
        std::vector<std::string> args;
        int status;
        const char *err;  // a part of the message (err), or nullptr: err stays empty
    } cases[] = {
        {{}, 2, "usage: quorb run"},
        {{"frob"}, 2, "unknown command 'frob'"},
        {{"run"}, 2, "no program file given"},
        {{"run", good, good}, 2, "one program at a time"},
        {{"run", good, "--frames", "x"}, 2, "--frames needs a whole number above 0, not 'x'"},
        {{"run", good, "--frames", "-3"}, 2, "above 0"},
        {{"run", good, "--frames"}, 2, "--frames needs a number"},
        {{"run", good, "--pgn", "x.png"}, 2, "unknown option '--pgn'"},
        {{"run", good, "--png"}, 2, "--png needs the picture file"},
        {{"build", good}, 2, "no output file given"},
        {{"build", good, "-o", good}, 2, "overwrite the program itself"},
        {{"check", at("missing.qasm")}, 2, "missing.qasm: no such file"},
        {{"run", at("folder.qasm")}, 2, "is a folder, not a program file"},
        {{"check", at("notes.txt")}, 2, "not a program this runner knows"},
        {{"run", at("empty.qasm")}, 1, "the file is empty"},
        {{"check", at("blank.qasm")}, 1, "the file is empty"},
        {{"run", at("binary.qasm")}, 1, "holds binary data, not program text"},
        {{"check", at("bad.qasm")}, 1, "line 2: unknown instruction: FROB"},
        {{"check", at("escape.qasm")}, 1, "line 41: unknown instruction: FROB\\x1b[2J\\x07\\xc3(x"},
        {{"check", good}, 0, nullptr},
        {{"check", at("good.bas")}, 0, nullptr},
        {{"check", at("warn.bas")}, 0, "warn.bas:1:5: warning:"},
        // several errors in one run, each with its line, column and caret
        {{"check", at("bad.bas")}, 1, "bad.bas:2:9: error:"},
        {{"check", at("bad.bas")}, 1, "bad.bas:4:8: error:"},
        {{"run", at("bad.bas")}, 1, "y = (2 +\n        ^\n"},
        {{"build", at("bad.bas"), "-o", at("bad.qrb")}, 1, "bad.bas:2:9: error:"},
        {{"build", good, "-o", at("no/such/folder/x.qrb")}, 2, "its folder"},
    };
    // The rows share one folder, and each is run from the start on its own, so bad.bas can appear
    // in several rows, each looking for a different part of the same output.
    for (const Case &c : cases) {
        std::string line;
        for (const std::string &a : c.args) line += a + " ";
        SCOPED_TRACE(line);
        Outcome r = quorb(c.args);
        EXPECT_EQ(r.status, c.status);
        if (c.err) {
            // Only a fragment is looked for, since the full message may carry the path of the
            // temporary folder.
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        } else {
            EXPECT_EQ(r.err, "");
        }
        EXPECT_TRUE(clean_text(r.err)) << r.err;
        EXPECT_FALSE(std::filesystem::exists(at("bad.qrb")));  // nothing half done
        // The size is tested first because the first row has no arguments at all, and args[0]
        // would then read outside the vector.
        if (c.args.size() > 1 && c.args[0] == "check") {
            EXPECT_EQ(r.out, "");  // diagnostics only
        }
    }
}

TEST_F(Command, HelpAndVersionGoToStandardOutputWithStatusZero) {
    // The first entry spells out its type because the element type of the list is deduced from it;
    // the bare braces after it are converted to that type. The last entry has no -o and names a
    // file that was not created, so help has to win over those errors.
    for (auto args : {std::vector<std::string>{"--help"}, {"-h"}, {"run", "--help"}, {"build", "x", "--help"}}) {
        Outcome r = quorb(args);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.out.find("usage: quorb run FILE"), std::string::npos);
        EXPECT_NE(r.out.find("Exit status"), std::string::npos);
        EXPECT_EQ(r.err, "");
    }
    Outcome v = quorb({"--version"});
    EXPECT_EQ(v.status, 0);
    // Searching backwards from position 0 can match only at the very start, so this is a "begins
    // with" test that leaves the rest of the version open.
    EXPECT_EQ(v.out.rfind("quorb 0.", 0), 0u) << v.out;
}

// What a program prints, without the command's first line (which names the
// file it ran).
std::string program_output(const std::string &out) { return out.substr(out.find('\n') + 1); }

// quorb web: the page's runner from --runtime, the program checked first (a
// program with errors makes no page), the program's folder in game/.
TEST_F(Command, WebPackagesACheckedProgramAsAPage) {
    const std::string runtime = at("runtime"), game = at("game");
    std::filesystem::create_directories(runtime);
    std::filesystem::create_directories(game);
    // Each runtime file holds its own name as its contents, so a copy in the page can be
    // recognised by reading it.
    for (const char *f : {"index.html", "quorb_page.js", "quorb.js", "quorb.wasm"}) put(runtime + "/" + f, f);
    put(game + "/good.bas", "x = 2\nPrint x * 21\n");
    put(game + "/bad.bas", "x = 1\ny = (2 +\n");
    put(game + "/level.txt", "level");
    struct Case {
        std::vector<std::string> args;
        int status;
        const char *err;
    } cases[] = {
        {{"web", game + "/good.bas"}, 2, "no output folder given (-o DIR)"},
        {{"web", "-o", at("page")}, 2, "no program file given"},
        {{"web", game + "/good.bas", "-o", at("page"), "--runtime"}, 2, "--runtime needs"},
        {{"web", game + "/good.bas", "-o", at("page"), "--frob"}, 2, "unknown option '--frob'"},
        {{"web", game + "/missing.bas", "-o", at("page"), "--runtime", runtime}, 2, "no such file"},
        {{"web", game + "/bad.bas", "-o", at("page"), "--runtime", runtime}, 1, "bad.bas:2:9: error:"},
        {{"web", game + "/good.bas", "-o", at("page"), "--runtime", at("nowhere")}, 2, "index.html: missing"},
    };
    // The refused commands must come before the successful one below: they name the same page
    // folder, and the check that files.json is absent would fail once a page had been written
    // there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.args.size() > 1 ? c.args[1] : c.args[0]);
        Outcome r = quorb(c.args);
        EXPECT_EQ(r.status, c.status);
        EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
        EXPECT_FALSE(std::filesystem::exists(at("page") + "/files.json"));
    }
    Outcome r = quorb({"web", game + "/good.bas", "-o", at("page"), "--runtime", runtime});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("page written to"), std::string::npos) << r.out;
    EXPECT_EQ(get(at("page") + "/quorb.wasm"), "quorb.wasm");
    // level.txt is mentioned neither on the command line nor in the program, so it can reach the
    // page only because the program's whole folder is taken along.
    EXPECT_EQ(get(at("page") + "/game/level.txt"), "level");
    const std::string files = get(at("page") + "/files.json");
    EXPECT_NE(files.find("\"program\": \"good.bas\""), std::string::npos) << files;
}

TEST_F(Command, BuildThenRunGivesWhatRunningTheSourceGives) {
    // The final END becomes a clear, a box and a new END, so the program both prints and draws and
    // its picture can be compared as well.
    put(at("prog.qasm"), std::string(kPrinting).replace(std::string(kPrinting).find("END"), 3,
                                                        "CLS 0x102030\n BOX 10, 10, 60, 40, 0xFF8000, 2\n END"));
    Outcome from_source = quorb({"run", at("prog.qasm"), "--png", at("source.png")});
    ASSERT_EQ(from_source.status, 0) << from_source.err;
    Outcome built = quorb({"build", at("prog.qasm"), "-o", at("prog.qrb")});
    ASSERT_EQ(built.status, 0) << built.err;
    EXPECT_EQ(built.err, "");
    // Without its source, whatever its name.
    std::filesystem::remove(at("prog.qasm"));
    Outcome compiled = quorb({"run", at("prog.qrb"), "--png", at("compiled.png")});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    // The first line is dropped because it names prog.qasm in one run and prog.qrb in the other,
    // and the text is cut at "-- screen", so only what comes between is compared.
    EXPECT_EQ(program_output(compiled.out).substr(0, program_output(compiled.out).find("-- screen")),
              program_output(from_source.out).substr(0, program_output(from_source.out).find("-- screen")));
    // Equality alone would also hold if both runs printed nothing; this pins the text of the last
    // pass through the loop.
    EXPECT_NE(compiled.out.find("line 3 2.5"), std::string::npos);
    EXPECT_EQ(get(at("compiled.png")), get(at("source.png")));
    // get gives an empty string for a file that is not there, so the size shows that the equal
    // pictures above really exist.
    EXPECT_GT(get(at("source.png")).size(), 100u);
    EXPECT_EQ(quorb({"check", at("prog.qrb")}).status, 0);
}

TEST_F(Command, ABasicProgramBuiltThenRunGivesWhatItsSourceGives) {
    // Each pass prints the doubled number and a space, and the semicolons keep the line open: 1, 2
    // and 3 give "11 22 33 ". The bare Print then ends the line, which is why the expected text
    // has a space before its line feed.
    put(at("prog.bas"),
        "Function twice$(s$)\n Return s$ + s$\nEnd Function\n"
        "For i = 1 To 3: Print twice$(Str$(i)); \" \";: Next\nPrint\n"
        "Cls &H203040\nCircle 100, 100, 40, &HFF0000, 0\n");
    Outcome source = quorb({"run", at("prog.bas"), "--png", at("source.png")});
    ASSERT_EQ(source.status, 0) << source.err;
    ASSERT_EQ(quorb({"build", at("prog.bas"), "-o", at("prog.qrb")}).status, 0);
    std::filesystem::remove(at("prog.bas"));
    Outcome compiled = quorb({"run", at("prog.qrb"), "--png", at("compiled.png")});
    ASSERT_EQ(compiled.status, 0) << compiled.err;
    EXPECT_NE(source.out.find("11 22 33 \n"), std::string::npos) << source.out;
    auto body = [](const std::string &out) {
        std::string b = program_output(out);
        return b.substr(0, b.find("-- screen"));
    };
    // The expected numbers were looked for in the source run only; this equality carries them over
    // to the compiled run.
    EXPECT_EQ(body(compiled.out), body(source.out));
    EXPECT_EQ(get(at("compiled.png")), get(at("source.png")));
}

TEST_F(Command, ABrokenCompiledFileIsRefused) {
    put(at("prog.qasm"), kPrinting);
    ASSERT_EQ(quorb({"build", at("prog.qasm"), "-o", at("prog.qrb")}).status, 0);
    // All the broken files below are made from this one good file, each with a single kind of
    // damage. The header is 16 bytes long, so 10 bytes end inside it, byte 40 lies in the body
    // covered by the checksum, and byte 4 holds the version.
    const std::string bytes = get(at("prog.qrb"));
    struct Case {
        const char *name;
        std::string bytes;
        const char *err;
    } cases[] = {
        {"cut short", bytes.substr(0, bytes.size() - 5), "cut short"},
        {"inside the header", bytes.substr(0, 10), "ends inside the header"},
        {"a byte changed", std::string(bytes).replace(40, 1, 1, static_cast<char>(bytes[40] ^ 0x10)), "damaged"},
        {"another version", std::string(bytes).replace(4, 1, 1, '\x07'), "version 7"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        put(at("broken.qrb"), c.bytes);
        for (const char *command : {"run", "check"}) {
            Outcome r = quorb({command, at("broken.qrb")});
            EXPECT_EQ(r.status, 1);
            EXPECT_NE(r.err.find("not a compiled program this runner can run"), std::string::npos) << r.err;
            EXPECT_NE(r.err.find(c.err), std::string::npos) << r.err;
            EXPECT_EQ(r.out, "");  // nothing ran
        }
    }
}

TEST_F(Command, ThePictureFolderIsCheckedBeforeTheRun) {
    // The printed word serves as a marker: it would be in the output if the program had started
    // before the path was looked at.
    put(at("prog.qasm"), std::string("PRINT \"ran\"\nCLS 1\nEND\n"));
    Outcome r = quorb({"run", at("prog.qasm"), "--png", at("no/such/folder/out.png")});
    EXPECT_EQ(r.status, 2);
    EXPECT_NE(r.err.find("its folder"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("does not exist"), std::string::npos);
    EXPECT_EQ(r.out.find("ran"), std::string::npos);  // the program never started
    Outcome folder = quorb({"run", at("prog.qasm"), "--png", dir.dir().string()});
    EXPECT_EQ(folder.status, 2);
    EXPECT_NE(folder.err.find("is a folder"), std::string::npos) << folder.err;
}

TEST_F(Command, APngOfAProgramThatNeverDrawsIsNotWrittenAndSaysSo) {
    put(at("prog.qasm"), "PRINT \"no drawing\"\nEND\n");
    Outcome r = quorb({"run", at("prog.qasm"), "--png", at("out.png")});
    // A picture that was asked for but not written is reported on the error stream only; the run
    // itself still counts as a success.
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.err.find("the program drew nothing, so no picture was written to"), std::string::npos) << r.err;
    EXPECT_FALSE(std::filesystem::exists(at("out.png")));
}

TEST_F(Command, APictureFileThatDoesNotLoadIsNamed) {
    put(at("notapicture.png"), "plain text, not a picture");
    // Both loads fail for different reasons, and the program goes on with handle 0 for each, as
    // its PRINT shows. The second file is named without a folder yet must be reported as not a
    // picture, so it has to be found in the folder where the program lies.
    put(at("prog.qasm"),
        "LOAD_IMAGE %a, \"missing.png\"\n"
        "LOAD_IMAGE %b, \"notapicture.png\"\n"
        "PRINT \"handles\", %a, %b\n"
        "END\n");
    Outcome r = quorb({"run", at("prog.qasm"), "--png", at("out.png")});
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_NE(r.out.find("handles 0 0"), std::string::npos) << r.out;
    EXPECT_NE(r.err.find("picture file \"missing.png\" not loaded: no such file"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("picture file \"notapicture.png\" not loaded: not a picture"), std::string::npos);
}

TEST_F(Command, ARunTimeErrorNamesItsSourceLine) {
    put(at("prog.qasm"),
        "PRINT \"before\"\n"
        "\n"
        "RETURN\n");
    Outcome r = quorb({"run", at("prog.qasm")});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("prog.qasm:3: stopped: return with no return location"), std::string::npos) << r.err;
}

// ---- the container ---------------------------------------------------------

ProgramImage sample_image() {
    // A small image that satisfies each rule the reader checks: as many initial values as names in
    // each table, line offsets that rise (0, 5, 6) and stay below the 8 code words, file indexes
    // below 2, and line numbers from 1. A change here must keep to these rules, since the tests
    // below break them one at a time.
    ProgramImage m;
    m.code = {1003, 1069, 0, 1069, 1, 3001, -7, 0x7FFFFFFF};
    m.int_names = {"%i", "=1"};
    m.int_init = {0, 1};
    m.float_names = {"#x"};
    m.float_init = {-2.5f};
    m.string_names = {"$s", "\"hi\""};
    // The explicit length of 3 keeps the zero byte inside the string; text stored up to its first
    // zero would come back as "h".
    m.string_init = {"", std::string("h\0i", 3)};
    m.stack_capacity = 77;
    m.slice_budget = 123;
    m.files = {"main.bas", "lib/inc.bas"};
    m.lines = {{0, 0, 1}, {5, 1, 12}, {6, 0, 4}};
    return m;
}

TEST(ProgramFile, ReadsBackWhatItWrote) {
    ProgramImage m = sample_image();
    std::vector<uint8_t> bytes = host::write_program(m);
    ASSERT_TRUE(host::is_program_file(bytes.data(), bytes.size()));
    ProgramImage back;
    std::string error;
    ASSERT_TRUE(host::read_program(bytes.data(), bytes.size(), back, error)) << error;
    EXPECT_EQ(back.code, m.code);
    EXPECT_EQ(back.int_names, m.int_names);
    EXPECT_EQ(back.int_init, m.int_init);
    EXPECT_EQ(back.float_names, m.float_names);
    EXPECT_EQ(back.float_init, m.float_init);
    EXPECT_EQ(back.string_names, m.string_names);
    EXPECT_EQ(back.string_init, m.string_init);
    EXPECT_EQ(back.stack_capacity, 77);
    EXPECT_EQ(back.slice_budget, 123);
    EXPECT_EQ(back.files, m.files);
    ASSERT_EQ(back.lines.size(), 3u);
    EXPECT_EQ(back.lines[1].offset, 5);
    EXPECT_EQ(back.lines[1].file, 1);
    EXPECT_EQ(back.lines[1].line, 12);
    // Writing the image again must give the same bytes, which also covers the line entries not
    // compared one by one above.
    EXPECT_EQ(host::write_program(back), bytes);
}

TEST(ProgramFile, EveryCutAndEveryChangedByteIsRefused) {
    std::vector<uint8_t> bytes = host::write_program(sample_image());
    ProgramImage out;
    std::string error;
    // Tries every prefix, from no bytes at all to one byte short of the whole. The error is
    // cleared each time so that a message left from the previous round cannot pass for a new one.
    for (size_t n = 0; n < bytes.size(); ++n) {
        error.clear();
        EXPECT_FALSE(host::read_program(bytes.data(), n, out, error)) << n;
        EXPECT_FALSE(error.empty());
    }
    for (size_t i = 0; i < bytes.size(); ++i) {
        std::vector<uint8_t> b = bytes;
        // Flips one bit in each byte in turn, header included. CRC-32 catches every single-bit
        // change in the body, but header bytes need checks of their own, so a header byte the
        // reader ignored would fail here at its index.
        b[i] ^= 0x01;
        error.clear();
        EXPECT_FALSE(host::read_program(b.data(), b.size(), out, error)) << i;
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.code.empty());  // nothing half read
    }
}

// The body with its header made to match again (length and checksum), as a
// file made by hand would be: the structure checks alone must refuse it.
std::vector<uint8_t> resealed(std::vector<uint8_t> b) {
    // Needs at least the 16 header bytes, or the unsigned subtraction wraps. The length goes to
    // bytes 8 to 11 and the checksum to 12 to 15, lowest byte first: a length of 0x123 is stored
    // as 23 01 00 00. The first 8 bytes stay as they were.
    const uint32_t n = static_cast<uint32_t>(b.size() - 16), c = quorb::host::crc32(b.data() + 16, n);
    for (int k = 0; k < 4; ++k) {
        b[8 + k] = static_cast<uint8_t>(n >> (8 * k));
        b[12 + k] = static_cast<uint8_t>(c >> (8 * k));
    }
    return b;
}

// Each change breaks one rule and is then written by write_program, which seals the bad image with
// a matching length and checksum, so only the structure checks can refuse it. The values sit at
// the edge: offset 8 is the first past 8 words, file 2 the first past two files, and the swapped
// offsets 7 and 6 are both in range, leaving only their order wrong.
TEST(ProgramFile, AFileSealedByHandIsStillCheckedPartByPart) {
    struct Case {
        const char *name;
        void (*change)(ProgramImage &);
        const char *error;
    } cases[] = {
        {"no code", [](ProgramImage &m) { m.code.clear(); m.lines.clear(); }, "no code"},
        {"stack", [](ProgramImage &m) { m.stack_capacity = 0; }, "stack capacity"},
        {"slice", [](ProgramImage &m) { m.slice_budget = -1; }, "slice budget"},
        {"ints", [](ProgramImage &m) { m.int_init.push_back(5); }, "integer initial values"},
        {"floats", [](ProgramImage &m) { m.float_init.push_back(1); }, "float initial values"},
        {"strings", [](ProgramImage &m) { m.string_init.pop_back(); }, "string initial values"},
        {"line order", [](ProgramImage &m) { m.lines[1].offset = 7; m.lines[2].offset = 6; }, "out of order"},
        {"line past", [](ProgramImage &m) { m.lines[2].offset = 8; }, "past the code"},
        {"line file", [](ProgramImage &m) { m.lines[0].file = 2; }, "source file"},
        {"line zero", [](ProgramImage &m) { m.lines[0].line = 0; }, "below 1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ProgramImage m = sample_image();
        c.change(m);
        std::vector<uint8_t> b = host::write_program(m);
        ProgramImage out;
        std::string error;
        EXPECT_FALSE(host::read_program(b.data(), b.size(), out, error));
        EXPECT_NE(error.find(c.error), std::string::npos) << error;
    }
    // A count that claims more than the file holds is refused before
    // anything is allocated for it; so are bytes after the last part.
    std::vector<uint8_t> b = host::write_program(sample_image());
    // Stored lowest byte first, this is 0x7FFFFFFF, the largest count that is still positive as a
    // signed number. Offset 24 is 8 bytes into the body, so a change to what is stored ahead of
    // the count must move these indexes too.
    b[24] = 0xFF, b[25] = 0xFF, b[26] = 0xFF, b[27] = 0x7F;  // the code count
    b = resealed(b);
    ProgramImage out;
    std::string error;
    EXPECT_FALSE(host::read_program(b.data(), b.size(), out, error));
    EXPECT_NE(error.find("count of code words"), std::string::npos) << error;
    b = host::write_program(sample_image());
    b.push_back(0);
    // Without new header values the extra byte would be refused for its length or checksum, and
    // the check after the line table would not be reached.
    b = resealed(b);
    EXPECT_FALSE(host::read_program(b.data(), b.size(), out, error));
    EXPECT_NE(error.find("1 bytes follow the line table"), std::string::npos) << error;
}

}  // namespace
}  // namespace quorb::test
