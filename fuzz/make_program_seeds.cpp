// Seeds for fuzz_program_file: the sample text programs assembled and
// written as compiled program files.
//   make_program_seeds OUT_FOLDER SAMPLE.qasm...
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "assembler.h"
#include "program_file.h"

// Exit code 2 means no folder was given, 1 that a sample failed to assemble or a seed was not
// written. Seeds made before a failure stay.
int main(int argc, char **argv) {
    if (argc < 2) return 2;
    int made = 0;
    for (int i = 2; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        quorb::host::Assembly image;
        std::string error;
        if (!quorb::host::assemble(text.str(), image, error)) {
            std::fprintf(stderr, "%s: %s\n", argv[i], error.c_str());
            return 1;
        }
        image.files = {argv[i]};
        std::vector<uint8_t> bytes = quorb::host::write_program(image);
        // Samples start at argv[2], so the first becomes sample1.qrb. The folder must exist
        // already, since a stream creates only the file.
        std::ofstream out(std::string(argv[1]) + "/sample" + std::to_string(i - 1) + ".qrb", std::ios::binary);
        out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // A failed write adds 0, and the loop goes on.
        made += out.good();
    }
    return made == argc - 2 ? 0 : 1;
}
