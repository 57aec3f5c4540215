// The runner's classic instructions (host_ops.h, 3500-3599): the state a
// classic program keeps outside the VM (the console, Data, the loops and
// Gosubs, the arrays, Rnd) and the instructions that use it.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <ostream>
#include <string>
#include <vector>

#include "classic_runtime.h"
#include "quorb_vm.h"

namespace quorb::host {

class ClassicMachine {
public:
    ClassicMachine(std::ostream &out, std::istream &in, bool echo) : console_(out, in, echo) {}

    struct Outcome {
        bool ended = false;  // End of the input, or Stop
        std::string error;   // the classic message, already shown on the console
    };

    static bool handles(int32_t code) { return code >= 3500 && code <= 3599; }

    // Carries out the classic instruction at `at` of program p, whose string
    // variables are the banks `strings`; returns where the program goes on.
    int32_t execute(QuorbProgram *p, const std::vector<int32_t> &strings, int32_t at, Outcome &outcome);

    // The console's line is ended (for output after the program).
    void finish() { console_.flush(); }

private:
    struct Loop {
        int32_t kind, index;  // the counter
        float limit, step;
        int32_t body;
    };
    struct Return {
        int32_t to;
        size_t loops;  // the loops open at the Gosub
    };
    struct Array {
        std::vector<int32_t> bounds;  // upper bounds, from 0
        std::vector<float> f;
        std::vector<int32_t> i;
        std::vector<std::string> s;
    };

    // Operands of the instruction being carried out.
    int32_t word(int32_t at) const { return VM_PeekProgramMemory(p_, at); }
    float number(int32_t at) const;
    int32_t integer(int32_t at) const;
    std::string text(int32_t at) const;
    void put_number(int32_t at, float v) const;
    void put_text(int32_t at, const std::string &s) const;
    classic::Console::Want want(int32_t at) const;
    void put_value(int32_t at, const classic::Console::Value &v) const;

    classic::Error next(int32_t at, int32_t &go);
    classic::Error function(int32_t at);
    classic::Error element(int32_t array_at, int32_t count_at, int32_t &go, Array *&array, size_t &k);
    classic::Error dim(int32_t id, const std::vector<int32_t> &bounds);

    classic::Console console_;
    classic::DataPool data_;
    classic::Random random_;
    std::vector<Loop> loops_;
    std::vector<Return> returns_;
    std::map<int32_t, Array> arrays_;
    QuorbProgram *p_ = nullptr;
    const std::vector<int32_t> *strings_ = nullptr;
};

}  // namespace quorb::host
