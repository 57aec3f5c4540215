// quorb_fontgen FONT.psf OUT: makes the runner's font from a console font
// (PSF version 1 or 2, uncompressed): OUT.pgm, a picture of the glyphs in
// rows of 16 cells (255 ink, 0 paper), and OUT.txt, the glyph table the
// runner reads (see host/font.h). The characters are the string bytes 32 to
// 126 and 160 to 255, read as Latin-1; each is the font's glyph for that
// code point (through its Unicode table, or the glyph of that index when the
// font has none). A character the font lacks is left out; '?' must be there,
// since it stands for every character that is missing.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

namespace {

struct Psf {
    uint32_t width = 0, height = 0, count = 0, bytes_per_glyph = 0;
    const uint8_t *glyphs = nullptr;
    std::map<uint32_t, uint32_t> glyph_of;  // code point -> glyph index
    bool unicode = false;
};

bool fail(const std::string &why) {
    std::cerr << "quorb_fontgen: " << why << '\n';
    return false;
}

uint32_t le32(const uint8_t *p) {
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

// Reads one UTF-8 sequence at p (before end); 0 past the end or for a bad one.
size_t utf8(const uint8_t *p, const uint8_t *end, uint32_t &cp) {
    size_t n = *p < 0x80 ? 1 : (*p & 0xE0) == 0xC0 ? 2 : (*p & 0xF0) == 0xE0 ? 3 : (*p & 0xF8) == 0xF0 ? 4 : 0;
    if (n == 0 || static_cast<size_t>(end - p) < n) return 0;
    cp = n == 1 ? *p : *p & (0x7F >> n);
    for (size_t k = 1; k < n; ++k) {
        if ((p[k] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (p[k] & 0x3F);
    }
    return n;
}

bool read_psf(const std::vector<uint8_t> &f, Psf &psf) {
    const uint8_t *end = f.data() + f.size();
    const uint8_t *table = nullptr;
    if (f.size() >= 4 && f[0] == 0x36 && f[1] == 0x04) {
        uint8_t mode = f[2];
        psf.width = 8;
        psf.height = f[3];
        psf.count = (mode & 1) ? 512 : 256;
        psf.bytes_per_glyph = psf.height;
        psf.glyphs = f.data() + 4;
        psf.unicode = (mode & 6) != 0;
    } else if (f.size() >= 32 && le32(f.data()) == 0x864AB572) {
        uint32_t header = le32(&f[8]), flags = le32(&f[12]);
        psf.count = le32(&f[16]);
        psf.bytes_per_glyph = le32(&f[20]);
        psf.height = le32(&f[24]);
        psf.width = le32(&f[28]);
        if (header < 32 || header > f.size()) return fail("its header size is wrong");
        psf.glyphs = f.data() + header;
        psf.unicode = (flags & 1) != 0;
    } else {
        return fail("not a PSF font");
    }
    if (psf.width < 1 || psf.width > 64 || psf.height < 1 || psf.height > 64 || psf.count < 1 ||
        psf.count > 65536)
        return fail("its glyph size or count is out of range");
    if (psf.bytes_per_glyph != (psf.width + 7) / 8 * psf.height) return fail("its glyph byte count is wrong");
    uint64_t glyph_bytes = uint64_t(psf.count) * psf.bytes_per_glyph;
    if (glyph_bytes > static_cast<uint64_t>(end - psf.glyphs)) return fail("its glyphs run past the end of the file");
    table = psf.glyphs + glyph_bytes;
    if (!psf.unicode) return true;
    const bool v1 = f[0] == 0x36;
    const uint8_t *p = table;
    for (uint32_t g = 0; g < psf.count; ++g) {
        bool in_sequence = false;  // after the start of a sequence: combined forms, skipped
        for (;;) {
            if (v1) {
                if (end - p < 2) return fail("its Unicode table runs past the end of the file");
                uint32_t v = static_cast<uint32_t>(p[0] | p[1] << 8);
                p += 2;
                if (v == 0xFFFF) break;
                if (v == 0xFFFE) in_sequence = true;
                else if (!in_sequence) psf.glyph_of.emplace(v, g);
            } else {
                if (p >= end) return fail("its Unicode table runs past the end of the file");
                if (*p == 0xFF) {
                    ++p;
                    break;
                }
                if (*p == 0xFE) {
                    ++p;
                    in_sequence = true;
                    continue;
                }
                uint32_t cp = 0;
                size_t n = utf8(p, end, cp);
                if (n == 0) return fail("its Unicode table has a bad UTF-8 sequence");
                p += n;
                if (!in_sequence) psf.glyph_of.emplace(cp, g);
            }
        }
    }
    return true;
}

bool write_all(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) return fail("cannot write " + path);
    return true;
}

// The file name part of a path, for the table's picture line.
std::string base_name(const std::string &path) {
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::cerr << "usage: quorb_fontgen FONT.psf OUT   (writes OUT.pgm and OUT.txt)\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) return fail(std::string("cannot read ") + argv[1]), 1;
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    Psf psf;
    if (!read_psf(file, psf)) return 1;

    std::vector<std::pair<uint32_t, uint32_t>> chars;  // string byte, glyph index
    for (uint32_t c = 32; c < 256; ++c) {
        if (c > 126 && c < 160) continue;
        uint32_t g = c;
        if (psf.unicode) {
            auto it = psf.glyph_of.find(c);
            if (it == psf.glyph_of.end()) continue;
            g = it->second;
        } else if (g >= psf.count) {
            continue;
        }
        chars.emplace_back(c, g);
    }
    bool have_fallback = false;
    for (auto &ch : chars) have_fallback = have_fallback || ch.first == '?';
    if (!have_fallback) return fail("the font has no '?'"), 1;

    const uint32_t columns = 16, rows = static_cast<uint32_t>((chars.size() + columns - 1) / columns);
    const uint32_t w = columns * psf.width, h = rows * psf.height;
    std::vector<uint8_t> pixels(size_t(w) * h, 0);
    std::string table = "quorb-font 1\npicture " + base_name(argv[2]) + ".pgm\nline-height " +
                        std::to_string(psf.height) + "\nfallback 63\n";
    const uint32_t row_bytes = (psf.width + 7) / 8;
    for (size_t k = 0; k < chars.size(); ++k) {
        uint32_t x0 = static_cast<uint32_t>(k % columns) * psf.width, y0 = static_cast<uint32_t>(k / columns) * psf.height;
        const uint8_t *glyph = psf.glyphs + size_t(chars[k].second) * psf.bytes_per_glyph;
        for (uint32_t y = 0; y < psf.height; ++y)
            for (uint32_t x = 0; x < psf.width; ++x)
                if (glyph[y * row_bytes + x / 8] & (0x80 >> (x % 8))) pixels[size_t(y0 + y) * w + x0 + x] = 255;
        table += "glyph " + std::to_string(chars[k].first) + ' ' + std::to_string(x0) + ' ' + std::to_string(y0) +
                 ' ' + std::to_string(psf.width) + ' ' + std::to_string(psf.height) + ' ' +
                 std::to_string(psf.width) + '\n';
    }
    std::string pgm = "P5\n" + std::to_string(w) + ' ' + std::to_string(h) + "\n255\n";
    pgm.append(reinterpret_cast<const char *>(pixels.data()), pixels.size());
    std::string out = argv[2];
    if (!write_all(out + ".pgm", pgm) || !write_all(out + ".txt", table)) return 1;
    std::cout << out << ".pgm, " << out << ".txt: " << chars.size() << " glyphs of " << psf.width << " x "
              << psf.height << '\n';
    return 0;
}
