// The native side of the page tests: runs a program headless for a number
// of frames with a script of input, one line per frame
//
//     move_x move_y buttons wheel function_keys close_requests
//
// (buttons: bit k for device button k down), through the same stepped run
// the page uses, and writes the display after the last frame as
// "width height\n" and its RGB rows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "assembler.h"
#include "runner.h"

int main(int argc, char **argv) {
    if (argc != 5) {
        std::cerr << "usage: web_reference PROGRAM.qasm FRAMES SCRIPT OUT.rgb\n";
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string(), out = std::filesystem::absolute(argv[4]).string();
    const int frames = std::atoi(argv[2]);
    std::ifstream file(program, std::ios::binary), script(argv[3]);
    if (!file || !script) {
        std::cerr << "cannot open the program or the script\n";
        return 2;
    }
    std::stringstream text;
    text << file.rdbuf();
    quorb::host::Assembly assembly;
    std::string error;
    if (!quorb::host::assemble(text.str(), assembly, error)) {
        std::cerr << program << ": " << error << '\n';
        return 1;
    }
    std::filesystem::current_path(std::filesystem::path(program).parent_path());
    quorb::host::SteppedRun run(assembly, std::cout);
    for (int f = 0; f < frames && run.running(); ++f) {
        quorb::host::Input in;
        int buttons = 0, keys = 0;
        if (!(script >> in.move_x >> in.move_y >> buttons >> in.move_wheel >> keys >> in.close_requests)) {
            std::cerr << "script: line " << f + 1 << " missing\n";
            return 2;
        }
        for (int k = 0; k < 4; ++k) in.buttons[k] = buttons & (1 << k) ? 128 : 0;
        in.function_keys = static_cast<uint16_t>(keys);
        run.step(in);
    }
    if (!run.report().error.empty()) {
        std::cerr << "stopped: " << run.report().error << '\n';
        return 1;
    }
    quorb::host::Picture picture;
    if (!run.display().snapshot(picture)) {
        std::cerr << "cannot read the screen\n";
        return 1;
    }
    std::ofstream rgb(out, std::ios::binary);
    rgb << picture.width << ' ' << picture.height << '\n';
    rgb.write(reinterpret_cast<const char *>(picture.rgb.data()), static_cast<std::streamsize>(picture.rgb.size()));
    std::cout << "frames " << run.report().frames << '\n';
    return rgb ? 0 : 1;
}
