/*
 * Reads a glyph table and the grey picture beside it, and cuts each glyph's cell into horizontal
 * runs of ink. load checks the table, then the picture, then the glyphs, building everything in
 * locals; the members change only once nothing can fail any more. width and height measure with
 * the same advances and line height that each_pixel draws with, so a measured box agrees with the
 * pen's movement. default_path only picks a table's path and leaves the loading to its caller.
 */
#include "font.h"

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include "sound_output.h"

namespace quorb::host {
namespace {

// Binary mode keeps the picture's bytes as they are on systems that translate line ends. An empty
// file still counts as read; the parsers turn it down.
bool read_file(const std::string &path, std::string &bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// A binary PGM (P5, maxval 255): its size and pixels.
struct Grey {
    int32_t width = 0, height = 0;
    std::string pixels;
};

bool parse_pgm(const std::string &f, Grey &out, std::string &why) {
    size_t at = 0;
    // A '#' comment runs to the end of its line and may stand before any of the header's numbers.
    auto skip_space = [&] {
        while (at < f.size()) {
            if (f[at] == '#') {
                while (at < f.size() && f[at] != '\n') ++at;
            } else if (f[at] == ' ' || f[at] == '\t' || f[at] == '\r' || f[at] == '\n') {
                ++at;
            } else {
                break;
            }
        }
    };
    // The loop stops once n passes 65536, so a long row of digits cannot overflow n. 65536 is
    // accepted, 65537 is not.
    auto number = [&](int32_t &v) {
        skip_space();
        if (at >= f.size() || f[at] < '0' || f[at] > '9') return false;
        int64_t n = 0;
        while (at < f.size() && f[at] >= '0' && f[at] <= '9' && n <= 65536) n = n * 10 + (f[at++] - '0');
        if (n > 65536) return false;
        v = static_cast<int32_t>(n);
        return true;
    };
    int32_t maxval = 0;
    if (f.size() < 2 || f[0] != 'P' || f[1] != '5') return why = "not a binary PGM picture", false;
    at = 2;
    if (!number(out.width) || !number(out.height) || !number(maxval) || maxval != 255 || out.width < 1 ||
        out.height < 1)
        return why = "its PGM header is not one of 1 to 65536 pixels a side, 255 levels", false;
    if (at >= f.size()) return why = "its pixels are missing", false;
    // Exactly one byte, not skip_space: a first pixel of value 10 or 32 would look like white
    // space and be lost.
    ++at;  // the one white-space byte before the pixels
    const size_t count = size_t(out.width) * size_t(out.height);
    // at is at most the file's size here, so the subtraction cannot wrap. Bytes after the pixels
    // are ignored.
    if (f.size() - at < count) return why = "its pixels run past the end of the file", false;
    out.pixels = f.substr(at, count);
    return true;
}

}  // namespace

bool Font::load(const std::string &table_path, std::string &why) {
    auto bad = [&](const std::string &what) {
        why = "the font " + table_path + " cannot be used: " + what;
        return false;
    };
    std::string text;
    if (!read_file(table_path, text)) return bad("it cannot be read");
    std::istringstream lines(text);
    std::string line, picture;
    int32_t line_height = 0, fallback = -1, version = 0, number = 0;
    std::vector<std::vector<int32_t>> glyph_rows;
    bool first = true;
    while (std::getline(lines, line)) {
        ++number;
        // Lets a table with CR LF line ends read like one with plain LF.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        std::istringstream words(line);
        std::string key;
        words >> key;
        std::vector<int32_t> values;
        std::string rest;
        auto at = " (line " + std::to_string(number) + ")";
        if (first && key != "quorb-font") return bad("it is not a font table");
        first = false;
        if (key == "picture") {
            if (!(words >> picture) || (words >> rest)) return bad("a bad picture line" + at);
            continue;
        }
        long long v;
        // Stops at the first word that is not a number. On "glyph 65 wide" it stops short of the
        // line's end, which the eof test below reports.
        while (words >> v) {
            if (v < 0 || v > 65536) return bad("a number out of range" + at);
            values.push_back(static_cast<int32_t>(v));
        }
        if (!words.eof()) return bad("a word that is not a number" + at);
        // A known key with the wrong count of values falls through to the last else. When a
        // single-value line is repeated, the later one wins.
        if (key == "quorb-font" && values.size() == 1) version = values[0];
        else if (key == "line-height" && values.size() == 1) line_height = values[0];
        else if (key == "fallback" && values.size() == 1) fallback = values[0];
        else if (key == "glyph" && values.size() == 6) glyph_rows.push_back(values);
        else return bad("a line it does not know" + at);
    }
    // The starting values (0, -1, an empty name) fail these checks, so a missing line is caught
    // the same way as a bad one.
    if (version != 1) return bad("it is not a version 1 font table");
    if (line_height < 1 || line_height > 256) return bad("its line height is not 1 to 256");
    if (picture.empty()) return bad("it names no picture");
    if (fallback < 0 || fallback > 255) return bad("its fallback character is not 0 to 255");

    // The picture is beside the table.
    size_t slash = table_path.find_last_of("/\\");
    // A table "font/a.txt" naming "a.pgm" gives "font/a.pgm"; a table path without a slash gives
    // the bare name.
    std::string picture_path = (slash == std::string::npos ? "" : table_path.substr(0, slash + 1)) + picture;
    std::string bytes;
    Grey grey;
    std::string pgm_why;
    if (!read_file(picture_path, bytes)) return bad("its picture " + picture_path + " cannot be read");
    if (!parse_pgm(bytes, grey, pgm_why)) return bad("its picture " + picture_path + ": " + pgm_why);

    Glyph glyphs[256];
    for (const auto &g : glyph_rows) {
        const int32_t c = g[0], x = g[1], y = g[2], w = g[3], h = g[4], advance = g[5];
        const std::string which = " (character " + std::to_string(c) + ")";
        if (c > 255) return bad("a glyph for a character above 255" + which);
        if (glyphs[c].present) return bad("two glyphs for one character" + which);
        if (w > 256 || h > 256 || advance > 256) return bad("a glyph larger than 256 pixels" + which);
        // The sums cannot overflow, as no value is above 65536. In a picture 100 wide, x = 92 with
        // w = 8 just fits. An empty cell passes too and yields a glyph with an advance but no
        // runs.
        if (x + w > grey.width || y + h > grey.height) return bad("a glyph outside the picture" + which);
        Glyph &out = glyphs[c];
        out.present = true;
        out.advance = advance;
        for (int32_t row = 0; row < h; ++row) {
            const char *p = grey.pixels.data() + size_t(y + row) * size_t(grey.width) + size_t(x);
            for (int32_t col = 0; col < w;) {
                // The cast matters where char is signed: a pixel of 200 would otherwise be
                // negative and not count as ink.
                if (static_cast<uint8_t>(p[col]) <= 127) {
                    ++col;
                    continue;
                }
                int32_t start = col;
                while (col < w && static_cast<uint8_t>(p[col]) > 127) ++col;
                // A row of 0, 0, 200, 200, 90, 255 gives two runs: start 2 length 2, and start 5
                // length 1.
                out.runs.push_back(Run{start, row, col - start});
            }
        }
    }
    // glyph() hands out the fallback without a further test, so it has to be present.
    if (!glyphs[fallback].present) return bad("it has no glyph for its fallback character");
    line_height_ = line_height;
    fallback_ = static_cast<uint8_t>(fallback);
    // All 256 entries are replaced, so characters that only the previous font had do not linger.
    for (int c = 0; c < 256; ++c) glyphs_[c] = std::move(glyphs[c]);
    return true;
}

int32_t Font::width(const char *text, int32_t length) const {
    int64_t widest = 0, line = 0;
    for (int32_t k = 0; k < length; ++k) {
        auto c = static_cast<uint8_t>(text[k]);
        if (c == '\n') {
            line = 0;
            continue;
        }
        line += glyph(c).advance;
        // Updated at each character, so the last line counts without a closing '\n'.
        if (line > widest) widest = line;
    }
    return static_cast<int32_t>(std::min<int64_t>(widest, INT32_MAX));
}

int32_t Font::height(const char *text, int32_t length) const {
    if (length <= 0) return 0;
    // One line more than there are '\n': "a\n" is two lines, 32 pixels at a line height of 16.
    int64_t lines = 1;
    for (int32_t k = 0; k < length; ++k) lines += text[k] == '\n';
    return static_cast<int32_t>(std::min<int64_t>(lines * line_height_, INT32_MAX));
}

std::string Font::default_path() {
    // An empty variable counts as unset. A set one is returned without checking that the file
    // exists.
    if (const char *env = std::getenv("QUORB_FONT"); env && *env) return env;
    // File names are appended directly, so the folder must end in a separator or be empty.
    const std::string folder = runner_folder();
    const std::string beside = folder + "font/quorb_font.txt";
    const std::string installed = folder + "../share/quorb/font/quorb_font.txt";
    if (std::FILE *f = std::fopen(beside.c_str(), "rb")) {
        std::fclose(f);
        return beside;
    }
    if (std::FILE *f = std::fopen(installed.c_str(), "rb")) {
        std::fclose(f);
        return installed;
    }
    return beside;
}

}  // namespace quorb::host
