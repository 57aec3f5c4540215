// quorb_host: assembles a text program, runs it on the VM in budgeted
// slices and reports what happened.
#include <fstream>
#include <iostream>
#include <sstream>

#include "assembler.h"
#include "runner.h"

int main(int argc, char **argv) {
    if (argc != 2) {
        std::cerr << "usage: quorb_host PROGRAM.qasm\n";
        return 2;
    }
    std::ifstream file(argv[1], std::ios::binary);
    if (!file) {
        std::cerr << argv[1] << ": cannot open\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();

    quorb::host::Assembly program;
    std::string error;
    if (!quorb::host::assemble(text.str(), program, error)) {
        std::cerr << argv[1] << ": " << error << '\n';
        return 1;
    }
    std::cout << argv[1] << ": " << program.code.size() << " code words, " << program.int_names.size()
              << " integer and " << program.float_names.size() << " float variables, stack "
              << program.stack_capacity << ", slices of " << program.slice_budget << " cycles\n";

    quorb::host::RunReport rep = quorb::host::run(program, std::cout);
    std::cout << "-- " << rep.slices << " slices, " << rep.cycles << " cycles, " << rep.host_instructions
              << " host instructions";
    if (!rep.error.empty()) {
        std::cout << "\n";
        std::cerr << argv[1] << ": stopped: " << rep.error << '\n';
        return 1;
    }
    std::cout << (rep.ended ? ", ended\n" : "\n");
    return 0;
}
