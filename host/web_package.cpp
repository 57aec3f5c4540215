/*
 * Builds the page folder in one pass: package_web resolves the paths and checks its inputs, copies
 * the page's files, then has copy_tree mirror the program's folder into game/ and, if there is
 * one, the runner folder. The names copy_tree collects on the way become the lists in files.json,
 * so the manifest is written last. The first failure ends the run with a reason and leaves what
 * was already copied in place.
 */
#include "web_package.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

namespace quorb::host {
namespace {

namespace fs = std::filesystem;

// The page's own files, as the web build makes them.
constexpr const char *kPageFiles[] = {"index.html", "quorb_page.js", "quorb.js", "quorb.wasm"};

std::string json_string(const std::string &s) {
    std::string out = "\"";
    for (unsigned char c : s) {
        if (c == '"' || c == '\\') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c < 0x20) {
            static const char hex[] = "0123456789abcdef";
            out += "\\u00";
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out + "\"";
}

bool hidden(const fs::path &p) {
    const std::string name = p.filename().string();
    return !name.empty() && name[0] == '.';
}

// Copies every file under from (hidden ones left out, and anything in skip)
// to the same place under to; their paths relative to from, in order, go to
// files. False with the reason in error.
bool copy_tree(const fs::path &from, const fs::path &to, const fs::path &skip, std::vector<std::string> &files,
               std::string &error);

// Whether inside lies in (or is) folder.
bool within(const fs::path &inside, const fs::path &folder) {
    // Compares whole path components, not characters: /a/web2 is not within /a/web. Nothing is
    // resolved here, so both paths must already be in the same form.
    auto [f, i] = std::mismatch(folder.begin(), folder.end(), inside.begin(), inside.end());
    return f == folder.end();
}

// Replaces to with a copy of from. (Removed first: some C++ libraries'
// overwrite_existing refuses an existing file.)
void copy_over(const fs::path &from, const fs::path &to, std::error_code &ec) {
    // Removing a file that is not there sets no error, so a first run into an empty folder goes on
    // to the copy.
    fs::remove(to, ec);
    if (!ec) fs::copy_file(from, to, ec);
}

}  // namespace

bool package_web(const std::string &program, const std::string &out_dir, const std::string &runtime_dir,
                 std::string &error) {
    std::error_code ec;
    const fs::path source = fs::weakly_canonical(fs::absolute(program, ec), ec);
    if (ec || !fs::is_regular_file(source, ec)) {
        error = program + ": no such program";
        return false;
    }
    // Checked before any folder is created, so an incomplete runtime_dir leaves no output behind.
    for (const char *file : kPageFiles)
        if (!fs::is_regular_file(fs::path(runtime_dir) / file, ec)) {
            error = (fs::path(runtime_dir) / file).string() + ": missing (build the web-wasm32 preset first)";
            return false;
        }
    const fs::path folder = source.parent_path();
    const fs::path out = fs::weakly_canonical(fs::absolute(out_dir, ec), ec);
    const fs::path game = out / "game";
    fs::create_directories(game, ec);
    if (ec) {
        error = out_dir + ": " + ec.message();
        return false;
    }
    for (const char *file : kPageFiles) {
        copy_over(fs::path(runtime_dir) / file, out / file, ec);
        if (ec) {
            error = (out / file).string() + ": " + ec.message();
            return false;
        }
    }

    // The program's folder, and the runner's own files (its font) where the
    // web build has them.
    std::vector<std::string> files, runner;
    // The output folder may lie inside the program's folder; passing it as skip keeps the walk
    // from copying its own output into game/.
    if (!copy_tree(folder, game, out, files, error)) return false;
    const fs::path runner_dir = fs::path(runtime_dir) / "runner";
    if (fs::is_directory(runner_dir, ec) && !copy_tree(runner_dir, out / "runner", out, runner, error)) return false;

    auto list = [](std::ostream &o, const std::vector<std::string> &names) {
        o << "[";
        for (size_t i = 0; i < names.size(); ++i) o << (i ? ",\n    " : "\n    ") << json_string(names[i]);
        o << "\n  ]";
    };
    std::ofstream manifest(out / "files.json", std::ios::binary | std::ios::trunc);
    manifest << "{\n  \"program\": " << json_string(source.filename().string()) << ",\n  \"files\": ";
    list(manifest, files);
    // With no runner files the key is left out altogether, not written as an empty list.
    if (!runner.empty()) {
        manifest << ",\n  \"runner\": ";
        list(manifest, runner);
    }
    manifest << "\n}\n";
    // A failed open or write leaves the stream in a failed state, so this one test after the flush
    // covers them all.
    if (!manifest.flush()) {
        error = (out / "files.json").string() + ": cannot write";
        return false;
    }
    return true;
}

namespace {

bool copy_tree(const fs::path &from, const fs::path &to, const fs::path &skip, std::vector<std::string> &files,
               std::string &error) {
    std::error_code ec;
    fs::recursive_directory_iterator it(from, fs::directory_options::skip_permission_denied, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::path p = it->path();
        if (hidden(p) || within(p, skip)) {
            // Without this the walk would still enter the folder, and .git/config would be copied
            // since its own name has no dot.
            if (it->is_directory(ec)) it.disable_recursion_pending();
            continue;
        }
        if (!it->is_regular_file(ec)) continue;
        const fs::path relative = p.lexically_relative(from);
        // Folders are made only for a file about to be copied, so empty ones do not appear in the
        // output.
        fs::create_directories((to / relative).parent_path(), ec);
        copy_over(p, to / relative, ec);
        if (ec) {
            error = (to / relative).string() + ": " + ec.message();
            return false;
        }
        // Forward slashes on every system: img\a.png is listed as img/a.png.
        files.push_back(relative.generic_string());
    }
    if (ec) {
        error = from.string() + ": " + ec.message();
        return false;
    }
    // Directory order is unspecified; sorting gives the same list for the same files.
    std::sort(files.begin(), files.end());
    return true;
}

}  // namespace
}  // namespace quorb::host
