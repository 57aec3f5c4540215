/*
 * Collects exported names from a file read whole into memory. read_export_names() picks the ELF or
 * the PE reader by the first bytes, and both fetch their fields through Bytes, which answers zero
 * or an empty string for reads past the end. Numbers are copied as they lie, so the file's byte
 * order must match the machine's.
 */
#include "support/export_table.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <vector>

namespace quorb::test {

namespace {

struct Bytes {
    std::vector<unsigned char> data;
    // The room left is subtracted rather than adding at + n, which could wrap for a huge offset;
    // the first test keeps the subtraction from wrapping in turn.
    bool fits(uint64_t at, uint64_t n) const { return at <= data.size() && n <= data.size() - at; }
    uint32_t u32(uint64_t at) const {
        if (!fits(at, 4)) return 0;
        uint32_t v;
        std::memcpy(&v, &data[at], 4);
        return v;
    }
    uint16_t u16(uint64_t at) const {
        if (!fits(at, 2)) return 0;
        uint16_t v;
        std::memcpy(&v, &data[at], 2);
        return v;
    }
    std::string str(uint64_t at) const {
        std::string s;
        while (at < data.size() && data[at]) s += static_cast<char>(data[at++]);
        return s;
    }
};

bool read_elf32(const Bytes &f, std::set<std::string> &names) {
    if (!f.fits(0, 52) || f.data[4] != 1 /* ELFCLASS32 */) return false;
    uint32_t shoff = f.u32(32);
    uint16_t shentsize = f.u16(46), shnum = f.u16(48);
    for (uint16_t i = 0; i < shnum; ++i) {
        uint64_t sh = shoff + uint64_t(i) * shentsize;
        if (!f.fits(sh, 40) || f.u32(sh + 4) != 11 /* SHT_DYNSYM */) continue;
        uint32_t off = f.u32(sh + 16), size = f.u32(sh + 20), link = f.u32(sh + 24);
        uint32_t entsize = f.u32(sh + 36);
        // The link field of a symbol table is the index of the section that holds its strings.
        uint64_t strsh = shoff + uint64_t(link) * shentsize;
        uint32_t stroff = f.u32(strsh + 16);
        // Entry 0 of an ELF symbol table is reserved, so the walk starts at entry 1: with size 48
        // and entsize 16 it visits 16 and 32. The test of entsize prevents an endless loop on
        // zero.
        for (uint32_t s = entsize; entsize && s + entsize <= size; s += entsize) {
            uint64_t sym = off + s;
            unsigned char info = f.fits(sym + 12, 1) ? f.data[sym + 12] : 0;
            uint16_t shndx = f.u16(sym + 14);
            unsigned bind = info >> 4;
            if (shndx == 0 || (bind != 1 && bind != 2)) continue;  // undefined, or local
            names.insert(f.str(stroff + f.u32(sym)));
        }
        return true;
    }
    return false;
}

bool read_pe32(const Bytes &f, std::set<std::string> &names) {
    uint32_t pe = f.u32(0x3C);
    if (f.u32(pe) != 0x00004550) return false;  // "PE\0\0"
    uint16_t sections = f.u16(pe + 6), opt_size = f.u16(pe + 20);
    uint64_t opt = pe + 24;
    if (f.u16(opt) != 0x10B) return false;  // PE32
    uint32_t export_rva = f.u32(opt + 96);
    uint64_t sect = opt + opt_size;
    auto rva_to_offset = [&](uint32_t rva) -> uint64_t {
        for (uint16_t i = 0; i < sections; ++i) {
            uint64_t s = sect + uint64_t(i) * 40;
            uint32_t va = f.u32(s + 12), vsize = f.u32(s + 8), raw = f.u32(s + 20);
            // With va 0x1000 and raw 0x400, the address 0x1010 lies at file offset 0x410.
            if (rva >= va && rva < va + vsize) return raw + (rva - va);
        }
        return UINT64_MAX;
    };
    // A DLL without an export directory is valid and just has no names, whereas a directory that
    // lies in no section is a failure.
    if (export_rva == 0) return true;
    uint64_t dir = rva_to_offset(export_rva);
    if (dir == UINT64_MAX) return false;
    uint32_t count = f.u32(dir + 24);
    uint64_t name_table = rva_to_offset(f.u32(dir + 32));
    for (uint32_t i = 0; i < count; ++i) names.insert(f.str(rva_to_offset(f.u32(name_table + 4 * i))));
    return true;
}

}  // namespace

std::set<std::string> read_export_names(const std::string &path, bool *ok) {
    std::set<std::string> names;
    Bytes f;
    // A file that cannot be opened leaves the data empty, so neither signature matches and good
    // stays false.
    std::ifstream in(path, std::ios::binary);
    f.data.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    bool good = false;
    if (f.fits(0, 4) && std::memcmp(f.data.data(), "\x7f" "ELF", 4) == 0)
        good = read_elf32(f, names);
    else if (f.fits(0, 2) && f.data[0] == 'M' && f.data[1] == 'Z')
        good = read_pe32(f, names);
    if (ok) *ok = good;
    return names;
}

}  // namespace quorb::test
