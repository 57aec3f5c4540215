// quorb: runs, builds and checks programs (command.cpp).
#include <iostream>

#include "command.h"

int main(int argc, char **argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    return quorb::host::command_main(args, std::cout, std::cerr);
}
