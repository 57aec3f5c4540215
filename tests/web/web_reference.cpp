// The native side of the page tests: runs a program headless for a number
// of frames with a script of input, one line per frame, as the page writes
// them (quorb_page_last_input):
//
//     pointer_in x y buttons wheel close_requests typed keys
//
// (buttons: bit k for device button k down; typed: the characters as hex
// bytes; keys: code+ or code- for each press and release, comma-separated;
// "-" for none), through the same stepped run the page uses, and writes the
// display after the last frame as "width height\n" and its RGB rows.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "program_source.h"
#include "runner.h"

namespace {

bool parse(const std::string &line, quorb::host::Input &in) {
    std::istringstream s(line);
    int pointer_in = 0, buttons = 0;
    std::string typed, keys;
    if (!(s >> pointer_in >> in.pointer_x >> in.pointer_y >> buttons >> in.move_wheel >> in.close_requests >> typed >>
          keys))
        return false;
    in.pointer_in = pointer_in != 0;
    for (int k = 0; k < 4; ++k) in.buttons[k] = buttons & (1 << k) ? 128 : 0;
    if (typed != "-") {
        if (typed.size() % 2) return false;
        for (size_t i = 0; i < typed.size(); i += 2)
            in.typed += static_cast<char>(std::stoi(typed.substr(i, 2), nullptr, 16));
    }
    if (keys != "-") {
        std::istringstream list(keys);
        std::string key;
        while (std::getline(list, key, ',')) {
            if (key.size() < 2 || (key.back() != '+' && key.back() != '-')) return false;
            in.keys.push_back({static_cast<uint8_t>(std::atoi(key.c_str())), key.back() == '+'});
        }
    }
    return true;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 5) {
        std::cerr << "usage: web_reference PROGRAM FRAMES SCRIPT OUT.rgb\n";
        return 2;
    }
    const std::string program = std::filesystem::absolute(argv[1]).string(), out = std::filesystem::absolute(argv[4]).string();
    const int frames = std::atoi(argv[2]);
    std::ifstream script(argv[3]);
    if (!script) {
        std::cerr << "cannot open the script\n";
        return 2;
    }
    quorb::ProgramImage image;
    if (quorb::host::load_program(program, image, std::cerr) != quorb::host::LoadResult::OK) return 1;
    std::filesystem::current_path(std::filesystem::path(program).parent_path());
    std::ostringstream output;
    quorb::host::SteppedRun run(image, output);
    for (int f = 0; f < frames && run.running(); ++f) {
        quorb::host::Input in;
        std::string line;
        if (!std::getline(script, line) || !parse(line, in)) {
            std::cerr << "script: line " << f + 1 << " missing or unreadable\n";
            return 2;
        }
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
    std::cout << output.str() << "frames " << run.report().frames << '\n';
    return rgb ? 0 : 1;
}
