// A program and the files of its folder as a web page that runs it: the
// runner's page (index.html, its loader, quorb.js and quorb.wasm from the
// web build) and the files, listed in files.json for the loader.
#pragma once

#include <string>

namespace quorb::host {

// Writes the page for program into out_dir (made if missing): the page's
// files from runtime_dir, and every file of the program's folder and its
// subfolders (hidden ones and the output folder left out) under
// out_dir/game/. False with the reason in error when something is missing
// or cannot be written. The web build's runner/ folder (the runner's font)
// goes to out_dir/runner/.
bool package_web(const std::string &program, const std::string &out_dir, const std::string &runtime_dir,
                 std::string &error);

}  // namespace quorb::host
