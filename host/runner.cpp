#include "runner.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <vector>

#include "quorb_bytecode.h"
#include "classic_ops.h"
#include "common/float_chars.h"
#include "crash_guard.h"
#include "devices.h"
#include "exports.h"
#include "host_ops.h"
#include "language_ops.h"
#include "media.h"
#include "presenter.h"
#include "printable.h"
#include "stage.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

namespace op = quorb::op;

// Handles of the bank table at start; the VM grows it when needed.
constexpr int32_t kBankTableSize = 1024;

std::string number(float f) {
    char buf[32];
    auto r = float_to_chars(buf, buf + sizeof buf, f);
    return std::string(buf, r.ptr);
}

// The VM's float-to-integer rule: toward zero, the low 32 bits of the 64-bit
// truncation, 0 from magnitude 2^63 up (and for NaN).
int32_t truncate(float f) {
    if (!(std::fabs(f) < 9223372036854775808.0f)) return 0;
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(static_cast<int64_t>(f))));
}

// The libraries as a host brings them up: the graphics tables first, then the
// bank table (which binds the graphics library); closed in reverse.
struct Libraries {
    bool graphics_bound;
    Libraries() {
        Olvane_Init_Lib();
        graphics_bound = VM_OpenMemoryManager(kBankTableSize) == 1;
    }
    ~Libraries() {
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }
    Libraries(const Libraries &) = delete;
    Libraries &operator=(const Libraries &) = delete;
};

class Runner {
public:
    Runner(const Assembly &a, std::ostream &out, const RunOptions &options)
        : a_(a), out_(out), trace_(options.trace), options_(options), stage_(options, out),
          language_(a, out, options.input ? *options.input : std::cin) {}

    RunReport go() {
        RunReport rep;
        if (!begin(rep)) return rep;
        while (advance(rep)) {
        }
        end(rep, true);
        return rep;
    }

    // Libraries, stage and program up; false (with the error in rep) when
    // something cannot be made.
    bool begin(RunReport &rep) {
        rep.graphics_bound = libraries_.graphics_bound;
        if (!stage_.open(a_, rep.error)) return false;
        if (!make_strings()) {
            rep.error = "out of memory for the string banks";
            return false;
        }
        auto count = [](size_t n) { return static_cast<int32_t>(n > 0 ? n : 1); };
        p_ = VM_AllocProgram(static_cast<int32_t>(a_.code.size()), a_.stack_capacity, count(a_.int_names.size()),
                             count(a_.float_names.size()));
        if (!p_) {
            rep.error = "out of memory";
            return false;
        }
        language_.bind(p_, &strings_);
        for (size_t i = 0; i < a_.code.size(); ++i) VM_PokeProgramMemory(p_, static_cast<int32_t>(i), a_.code[i]);
        for (size_t i = 0; i < a_.int_init.size(); ++i) VM_PokeIntVariable(p_, static_cast<int32_t>(i), a_.int_init[i]);
        for (size_t i = 0; i < a_.float_init.size(); ++i)
            VM_PokeFloatVariable(p_, static_cast<int32_t>(i), a_.float_init[i]);
        return true;
    }

    // One slice and the host instruction it stopped at; false once the run
    // is over (ended, stopped, on an error, or its frames done).
    bool advance(RunReport &rep) {
        if (!p_ || !rep.error.empty() || rep.ended || frames_done(rep) || stage_.stopping()) return false;
        if (options_.slice_limit > 0 && rep.slices >= options_.slice_limit) {
            rep.error = "the run reached its limit of " + std::to_string(options_.slice_limit) + " slices";
            return false;
        }
        int32_t &at = at_pc_;
        int32_t from = at;
        run_spot_at(at, 1);  // where a fault report says the program was
        at = VM_Execute(p_, at, a_.slice_budget > 0 ? a_.slice_budget : 1);
        ++rep.slices;
        rep.cycles += p_->executed_cycles;  // the record's fields: no call per host instruction
        if (trace_)
            out_ << "[slice " << rep.slices << ": " << from << " -> " << at << ", state "
                 << VM_GetLastExecutionState(p_) << ", " << VM_GetExecutedCycles(p_) << " cycles, stack "
                 << VM_GetStackCurrentSize(p_) << "]\n";
        stage_.between_slices();
        if (p_->last_state == 1) return true;  // budget used
        ++rep.host_instructions;
        run_spot_at(at, 0);
        // The language's run time first: array and record access is the
        // hot path of compiled programs.
        if (LanguageOps::owns(p_->code[at])) {
            at = language_.step(at, rep.error);
            if (!rep.error.empty()) rep.error_at = run_spot().offset;
            return true;
        }
        at = host_instruction(at, rep);
        if (!rep.error.empty()) rep.error_at = run_spot().offset;
        return true;
    }

    // The picture of the screen, the last picture held in the window (with
    // hold_window) until it is closed, the program freed.
    void end(RunReport &rep, bool hold_window) {
        if (rep.error.empty()) rep.error = stage_.error();
        rep.banks_in_use = VM_UsedBankQuantity();
        rep.drew = drew_;
        if (drew_ && !display_.snapshot(rep.screen) && rep.error.empty()) rep.error = "cannot read the screen";
        // A still picture, or a run cut short by the frame limit, stays up
        // until the window is closed; a program that ran its frames to its
        // own end is done.
        bool hold = hold_window && (rep.frames == 0 || !rep.ended);
        if (drew_ && rep.error.empty() && hold) stage_.hold();
        rep.shown = stage_.shown();
        rep.stopped = stage_.stop_reason();
        rep.interrupted = stage_.interrupted();
        if (!stage_.finish() && rep.error.empty()) rep.error = stage_.error();
        if (p_) VM_DeleteProgram(p_);
        p_ = nullptr;
    }

    // What a stepped run needs between its frames.
    Stage &stage() { return stage_; }
    const Display &display() const { return display_; }

private:
    // One string bank per string variable (empty) and per string constant
    // (its text). False when memory runs out.
    bool make_strings() {
        for (const std::string &text : a_.string_init) {
            int32_t h = text.empty() ? VM_NewQuorbStr(0) : VM_NewStrFromPtr(text.c_str());
            if (!VM_BankExist(h)) return false;
            strings_.push_back(h);
        }
        return true;
    }

    int32_t word(int32_t at) const {
        return static_cast<uint32_t>(at) < a_.code.size() ? p_->code[at] : VM_PeekProgramMemory(p_, at);
    }

    bool frames_done(const RunReport &rep) const { return options_.frames > 0 && rep.frames >= options_.frames; }

    // The window, opened on first use; false for a headless run.
    bool show() { return stage_.show(); }

    // FRAME: the screen goes to the window, the input to the program, then
    // the frame's wait.
    void frame(RunReport &rep) {
        ++rep.frames;
        drew_ = true;
        if (options_.watch) options_.watch(rep.frames, display_);
        if (options_.script) stage_.feed(options_.script(rep.frames));
        stage_.frame();
    }

    // The operands of a device instruction.
    class DeviceOperands final : public Operands {
    public:
        explicit DeviceOperands(const Runner &r) : r_(r) {}
        int32_t integer(int32_t k) const override { return r_.int_at(k); }
        void put_integer(int32_t k, int32_t v) const override { r_.put_int(k, v); }
        void put_text(int32_t k, const std::string &text) const override {
            const int32_t d = r_.str(k);
            if (text.empty()) return VM_StrLeft(d, d, 0);
            const int32_t h = VM_NewStrFromPtr(text.c_str());
            if (!VM_BankExist(h)) return;
            VM_CopyStrToStr(d, h);
            VM_Free(h);
        }

    private:
        const Runner &r_;
    };

    int32_t device_instruction(int32_t code, RunReport &rep) {
        int32_t n = stage_.instruction(code, DeviceOperands(*this));
        if (n < 0) return unknown(code, rep);
        if (code == HOST_OPEN_SCREEN) drew_ = true;
        return stage_.error().empty() ? after(n) : at_;
    }

    // The operands of an INVOKE, read by the VM's value rules.
    class InvokeArguments final : public Arguments {
    public:
        explicit InvokeArguments(const Runner &r) : r_(r) {}
        int32_t integer(int32_t k) const override {
            return r_.kind(k) == op::KIND_STRING ? r_.str(k) : r_.int_at(k);
        }
        float real(int32_t k) const override { return r_.float_at(k); }
        void *address(int32_t k) const override {
            if (r_.kind(k) == op::KIND_STRING) return const_cast<char *>(VM_StrFirstChrPtr(r_.str(k)));
            return reinterpret_cast<void *>(static_cast<uintptr_t>(static_cast<uint32_t>(r_.int_at(k))));
        }

    private:
        const Runner &r_;
    };

    int32_t invoke_export(int32_t at, RunReport &rep) {
        int32_t index = word(at + 1), dest_kind = word(at + 2), dest_index = word(at + 3), n = word(at + 4);
        at_ = at + 4;  // operand k at at + 5 + 2k
        Result r;
        if (!invoke(index, InvokeArguments(*this), r)) {
            rep.error = "INVOKE of an unknown export at " + std::to_string(at);
            return at;
        }
        // Any export may draw: the run ends with a picture.
        drew_ = true;
        if (dest_kind == op::KIND_INT || dest_kind == op::KIND_FLOAT) {
            bool is_float = r.type == ValueType::FLOAT;
            if (dest_kind == op::KIND_INT)
                VM_PokeIntVariable(p_, dest_index, is_float ? truncate(r.f) : r.i);
            else
                VM_PokeFloatVariable(p_, dest_index, is_float ? r.f : static_cast<float>(r.i));
        }
        return after(n);
    }

    // Operand k of the instruction at at_: a (kind, index) pair.
    int32_t kind(int32_t k) const { return word(at_ + 1 + 2 * k); }
    int32_t index(int32_t k) const { return word(at_ + 2 + 2 * k); }
    int32_t str(int32_t k) const { return strings_.at(static_cast<size_t>(index(k))); }
    // Numbers are read and written by the VM's value rules.
    int32_t int_at(int32_t k) const {
        return kind(k) == op::KIND_INT ? VM_PeekIntVariable(p_, index(k)) : truncate(VM_PeekFloatVariable(p_, index(k)));
    }
    float float_at(int32_t k) const {
        return kind(k) == op::KIND_INT ? static_cast<float>(VM_PeekIntVariable(p_, index(k)))
                                       : VM_PeekFloatVariable(p_, index(k));
    }
    void put_int(int32_t k, int32_t v) const {
        if (kind(k) == op::KIND_INT) VM_PokeIntVariable(p_, index(k), v);
        else VM_PokeFloatVariable(p_, index(k), static_cast<float>(v));
    }
    void put_float(int32_t k, float v) const {
        if (kind(k) == op::KIND_INT) VM_PokeIntVariable(p_, index(k), truncate(v));
        else VM_PokeFloatVariable(p_, index(k), v);
    }
    // Where the instruction after one of n operands starts.
    int32_t after(int32_t n) const { return at_ + 1 + 2 * n; }

    void print_item(int32_t k) const {
        switch (kind(k)) {
        case op::KIND_INT: out_ << VM_PeekIntVariable(p_, index(k)); break;
        case op::KIND_STRING: {
            int32_t h = str(k);
            if (const char *c = VM_StrFirstChrPtr(h)) out_.write(c, VM_StrLen(h));
            break;
        }
        default: out_ << number(VM_PeekFloatVariable(p_, index(k)));
        }
    }

    // Carries out the instruction at `at`; returns where to resume.
    int32_t host_instruction(int32_t at, RunReport &rep) {
        int32_t code = word(at);
        at_ = at;
        switch (code) {
        case HOST_PRINT: {
            // PRINT n, then n pairs: the count word shifts the pairs by one.
            ++at_;
            int32_t n = word(at + 1);
            for (int32_t i = 0; i < n; ++i) {
                if (i) out_ << ' ';
                print_item(i);
            }
            out_ << '\n';
            return after(n);
        }
        case HOST_END:
            rep.ended = true;
            return at;
        case op::MOVE:  // a string move: the VM leaves strings to the host
            if (kind(0) != op::KIND_STRING || kind(1) != op::KIND_STRING) {
                rep.error = "MOVE between a string and a number at " + std::to_string(at);
                return at;
            }
            VM_CopyStrToStr(str(0), str(1));
            return after(2);
        case HOST_CONCAT: VM_AddStrings(str(0), str(1), str(2)); return after(3);
        case HOST_STR:
            if (kind(1) == op::KIND_INT) VM_StrStringL(str(0), int_at(1));
            else VM_StrStringF(str(0), float_at(1));
            return after(2);
        case HOST_VAL:
            if (kind(0) == op::KIND_INT) put_int(0, VM_StrValL(str(1)));
            else put_float(0, VM_StrValF(str(1)));
            return after(2);
        case HOST_LEFT: VM_StrLeft(str(1), str(0), int_at(2)); return after(3);
        case HOST_RIGHT: VM_StrRight(str(1), str(0), int_at(2)); return after(3);
        case HOST_MID: {
            // A negative count is outside what the VM takes: it means nothing.
            int32_t count = int_at(3);
            VM_StrMid(str(1), str(0), int_at(2), count < 0 ? 0 : count);
            return after(4);
        }
        case HOST_UPPER: VM_StrUpper(str(1), str(0)); return after(2);
        case HOST_LOWER: VM_StrLower(str(1), str(0)); return after(2);
        case HOST_LEN: put_int(0, VM_StrLen(str(1))); return after(2);
        case HOST_INSTR: put_int(0, VM_StrInstring(str(1), str(2), int_at(3), 0)); return after(4);
        case HOST_HEX: VM_StrHexL(str(0), int_at(1)); return after(2);
        case HOST_DIGITS: VM_StrDigitsL(str(0), int_at(1), int_at(2)); return after(3);
        case HOST_STR_EQ: put_int(0, VM_StrCmpEqual(str(1), str(2))); return after(3);
        case HOST_FRAME: frame(rep); return at + 1;
        case HOST_WINDOW: show(); put_int(0, devices_.window()); return after(1);
        case HOST_MOUSE: show(); put_int(0, devices_.mouse()); return after(1);
        case HOST_LOAD_IMAGE: {
            int32_t image = display_.load_image(str(1));
            if (!image) picture_not_loaded(str(1));
            put_int(0, image);
            return after(2);
        }
        case HOST_INVOKE: return invoke_export(at, rep);
        default:
            if (code >= 3600 && code <= 3699) return device_instruction(code, rep);
            if (ClassicMachine::handles(code)) return classic(at, rep);
            if (LanguageOps::owns(code)) return language_.step(at, rep.error);
            return drawing(code, rep);
        }
    }

    // The drawing instructions; everything else is an error.
    int32_t drawing(int32_t code, RunReport &rep) {
        auto i = [this](int32_t k) { return int_at(k); };
        switch (code) {
        case HOST_SCREEN: put_int(0, display_.screen()); return after(1);
        case HOST_SURFACE: Quorb_SetCurrentSurface(i(0)); return after(1);
        case HOST_IMAGE: put_int(0, display_.create_image(i(1), i(2), i(3))); return after(4);
        case HOST_DELETE_IMAGE: display_.delete_image(i(0)); return after(1);
        case HOST_MASK: Quorb_ImageMaskColour(i(0), i(1)); return after(2);
        case HOST_VIEWPORT: Quorb_SurfaceSetViewport(i(0), i(1), i(2), i(3), i(4)); return after(5);
        case HOST_INK: Olvane_SetInkAlpha(i(0)); return after(1);
        default:
            if (code >= Media::kFirst && code <= Media::kLast) return media(code, rep);
            if (code >= HOST_FADE && code <= HOST_SCROLL) return effect(code, rep);
            if (code < HOST_CLS || code > HOST_BLIT) return unknown(code, rep);
        }
        drew_ = true;
        switch (code) {
        case HOST_CLS: Quorb_Cls(i(0)); return after(1);
        case HOST_DOT: Quorb_Dot(i(0), i(1), i(2), i(3)); return after(4);
        case HOST_BOX: Quorb_Box(i(0), i(1), i(2), i(3), i(4), i(5)); return after(6);
        case HOST_SHADE_BOX:
            // The command's draw mode and alpha are not passed on to the library.
            Quorb_ShadeBox(i(0), i(1), i(2), i(3), i(4), i(5), i(6), i(7), 0, 0);
            return after(8);
        case HOST_LINE:
            Quorb_Line(float_at(0), float_at(1), float_at(2), float_at(3), i(4), i(5));
            return after(6);
        case HOST_CIRCLE: Quorb_Circle(i(0), i(1), i(2), i(3), i(4)); return after(5);
        case HOST_ELLIPSE: Quorb_Ellipse(i(0), i(1), i(2), i(3), i(4), i(5)); return after(6);
        case HOST_BLIT: Quorb_ImageBlt(i(0), i(1), i(2), i(3)); return after(4);
        default: return unknown(code, rep);
        }
    }

    // The image effects.
    int32_t effect(int32_t code, RunReport &rep) {
        auto i = [this](int32_t k) { return int_at(k); };
        drew_ = true;
        switch (code) {
        case HOST_FADE: Quorb_ImageFade(i(0), i(1)); return after(2);
        case HOST_GREY: Quorb_ImageGreyScale(i(0)); return after(1);
        case HOST_MIRROR: Quorb_ImageMirror(i(0), i(1), i(2)); return after(3);
        case HOST_BLUR: Quorb_ImageBlur(i(0), float_at(1)); return after(2);
        case HOST_LIGHT: Quorb_ImageLight(i(0), i(1), i(2), float_at(3), float_at(4)); return after(5);
        case HOST_SCALE: put_int(0, Quorb_ImageScale(i(1), float_at(2), float_at(3), i(4))); return after(5);
        case HOST_SCROLL: Quorb_ImageScroll(i(0), i(1), i(2), i(3)); return after(4);
        default: return unknown(code, rep);
        }
    }

    // Text and sound (media.cpp).
    class MediaArguments final : public MediaOperands {
    public:
        explicit MediaArguments(const Runner &r) : r_(r) {}
        int32_t integer(int32_t k) const override { return r_.int_at(k); }
        int32_t string(int32_t k) const override { return r_.str(k); }
        void set_integer(int32_t k, int32_t v) const override { r_.put_int(k, v); }

    private:
        const Runner &r_;
    };

    int32_t media(int32_t code, RunReport &rep) {
        std::string error;
        int32_t n = media_.run(code, MediaArguments(*this), out_, error, drew_);
        if (n < 0) return unknown(code, rep);
        if (!error.empty()) {
            rep.error = error;
            return at_;
        }
        return after(n);
    }

    // The handle stays 0 for the program to see; the user sees which file.
    static void picture_not_loaded(int32_t name) {
        const char *c = VM_StrFirstChrPtr(name);
        std::string file = c ? std::string(c, static_cast<size_t>(VM_StrLen(name))) : std::string();
        std::FILE *f = std::fopen(file.c_str(), "rb");
        if (f) std::fclose(f);
        std::cerr << "picture file \"" << printable(file) << "\" not loaded: "
                  << (f ? "not a picture the loader reads (BMP, TGA, PNG)" : "no such file") << std::endl;
    }

    // A classic line-numbered program's instructions, on the state they keep.
    int32_t classic(int32_t at, RunReport &rep) {
        if (!classic_)
            classic_ = std::make_unique<ClassicMachine>(out_, options_.input ? *options_.input : std::cin,
                                                        options_.echo_input);
        ClassicMachine::Outcome o;
        int32_t next = classic_->execute(p_, strings_, at, o);
        if (o.ended) rep.ended = true;
        if (!o.error.empty()) {
            rep.error = o.error;
            rep.error_shown = true;
        }
        return next;
    }

    int32_t unknown(int32_t code, RunReport &rep) const {
        rep.error = (code == op::RETURN || code == op::RETURN_VALUES)
                        ? "return with no return location on the stack at " + std::to_string(at_)
                        : "unknown instruction " + std::to_string(code) + " at " + std::to_string(at_);
        return at_;
    }

    const Assembly &a_;
    std::ostream &out_;
    bool trace_;
    const RunOptions &options_;
    std::unique_ptr<ClassicMachine> classic_;
    std::vector<int32_t> strings_;  // bank handle of each host string
    QuorbProgram *p_ = nullptr;
    int32_t at_pc_ = 0;  // where the next slice starts
    int32_t at_ = 0;  // the host instruction being carried out
    // The display goes before the libraries close: its images and stand-in
    // objects are released while the banks that hold them still exist.
    Libraries libraries_;
    Stage stage_;
    Display &display_ = stage_.display();
    Devices &devices_ = stage_.devices();
    Media media_;
    LanguageOps language_;
    bool drew_ = false;
};

}  // namespace

RunReport run(const Assembly &program, std::ostream &out, const RunOptions &options) {
    return Runner(program, out, options).go();
}

struct SteppedRun::State {
    Assembly program;
    RunOptions options;
    RunReport report;
    Runner runner;
    bool running = false;
    State(const Assembly &a, std::ostream &out, const RunOptions &o)
        : program(a), options(o), runner(program, out, options) {}
};

SteppedRun::SteppedRun(const Assembly &program, std::ostream &out, const RunOptions &options)
    : s_(std::make_unique<State>(program, out, options)) {
    s_->options.windowed = false;
    s_->options.frames = 0;
    s_->running = s_->runner.begin(s_->report);
}

SteppedRun::~SteppedRun() {
    if (s_->running) s_->runner.end(s_->report, false);
}

bool SteppedRun::step(const Input &input) {
    if (!s_->running) return false;
    // Taken at the frame's FRAME, as a script's input is on a native run.
    s_->runner.stage().feed(input);
    const int64_t frames = s_->report.frames;
    while (s_->report.frames == frames && s_->runner.advance(s_->report)) {
    }
    if (s_->report.frames == frames) {
        s_->running = false;
        s_->runner.end(s_->report, false);
    }
    return s_->running;
}

bool SteppedRun::running() const { return s_->running; }
const RunReport &SteppedRun::report() const { return s_->report; }
const Display &SteppedRun::display() const { return s_->runner.display(); }

}  // namespace quorb::host
