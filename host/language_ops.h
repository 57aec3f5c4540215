// The language's run time: the runner's instructions 3400-3499 (console,
// data, calls, arrays and records in banks, strings, numbers, files).
#pragma once

#include <cstdint>
#include <istream>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "compiler/image.h"
#include "quorb_vm.h"

namespace quorb::host {

class LanguageOps {
public:
    LanguageOps(const ProgramImage &image, std::ostream &out, std::istream &in) : image_(image), out_(out), in_(in) {}
    ~LanguageOps();
    LanguageOps(const LanguageOps &) = delete;
    LanguageOps &operator=(const LanguageOps &) = delete;

    // The program and the bank of each host string, once they exist.
    void bind(QuorbProgram *program, const std::vector<int32_t> *strings);
    static bool owns(int32_t code) { return code >= 3400 && code < 3500; }
    // Carries out the instruction at `at`; returns where to resume. On a
    // run-time error, `error` names the source file and line and the result
    // is `at`.
    int32_t step(int32_t at, std::string &error) {
        int32_t next = element(at);
        return next >= 0 ? next : general(at, error);
    }

private:
    const ProgramImage &image_;
    std::ostream &out_;
    std::istream &in_;
    QuorbProgram *p_ = nullptr;
    const std::vector<int32_t> *strings_ = nullptr;
    int32_t column_ = 0;
    std::vector<std::string> fields_;
    size_t field_ = 0;
    std::vector<float> spill_floats_;
    std::vector<std::string> spill_strings_;
    size_t spill_string_top_ = 0;
    std::set<int32_t> channels_;
    int32_t blanks_ = 0, space_ = 0;  // the trim set and one space
    int32_t split_count_ = 0;
    std::string text_;

    int32_t fail(int32_t at, std::string &error, const std::string &message) const;
    // The hot path, small enough to cost little on the way in: one element of
    // a one-dimensional number array. -1 where the general path must act.
    int32_t element(int32_t at) const;
    int32_t general(int32_t at, std::string &error);
};

}  // namespace quorb::host
