// quorb_host: assembles a text program, runs it on the VM in budgeted
// slices and reports what happened.
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "assembler.h"
#include "runner.h"

int main(int argc, char **argv) {
    bool trace = argc == 3 && std::string(argv[1]) == "--trace";
    if (argc != 2 && !trace) {
        std::cerr << "usage: quorb_host [--trace] PROGRAM.qasm\n";
        return 2;
    }
    const char *path = argv[argc - 1];
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        std::cerr << path << ": cannot open\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();

    quorb::host::Assembly program;
    std::string error;
    if (!quorb::host::assemble(text.str(), program, error)) {
        std::cerr << path << ": " << error << '\n';
        return 1;
    }
    std::cout << path << ": " << program.code.size() << " code words, " << program.int_names.size()
              << " integer, " << program.float_names.size() << " float and "
              << program.string_names.size() << " string variables, stack "
              << program.stack_capacity << ", slices of " << program.slice_budget << " cycles\n";

    quorb::host::RunReport rep = quorb::host::run(program, std::cout, trace);
    std::cout << "-- " << rep.slices << " slices, " << rep.cycles << " cycles, " << rep.host_instructions
              << " host instructions, " << rep.banks_in_use << " banks";
    if (!rep.error.empty()) {
        std::cout << "\n";
        std::cerr << path << ": stopped: " << rep.error << '\n';
        return 1;
    }
    std::cout << (rep.ended ? ", ended\n" : "\n");
    return 0;
}
