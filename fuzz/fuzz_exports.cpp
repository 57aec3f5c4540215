// The export surface of both libraries: random sequences of calls with random
// integers for handles, bank numbers, channels, levels, sizes and coordinates,
// made as a host makes them. The fuzzer never passes a raw pointer it does not
// own: records the libraries made (programs, lists, caches, descriptors,
// sprite draw modes) are passed back as they came, and memory the host lends
// (pixel buffers, text, raw blocks) is allocated at exactly the size the call
// may touch, so that AddressSanitizer catches any access outside it.
//
// Adding an export: put it in its library's list (include/quorb_vm.h,
// include/quorb_olvane.h) and it is fuzzed here with no further change when
// its parameters are integers, colours, floats or records the library made
// (Gen<> below). A parameter of another pointer type fails to compile here
// until the export gets a driver of its own: a specialisation of drive<>
// below that lends it memory of the right size. So does an integer that is
// really an address, or an index the caller must keep in range: such an
// export needs its driver too (add it beside the others of its family).
#include <fuzzer/FuzzedDataProvider.h>
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "fuzz_library.h"
#include "quorb_olvane.h"
#include "quorb_vm.h"
#include "standin/standin.h"

namespace {

namespace si = quorb::standin;

// A pixel buffer the host lends the graphics library: exactly pitch × height
// bytes; a negative pitch starts at the last row.
struct Buffer {
    std::vector<uint8_t> bytes;
    int32_t width = 0, height = 0, pitch = 0, format = 0;
    uint8_t *origin = nullptr;
    void make(int32_t w, int32_t h, int32_t extra, bool upside_down, int32_t fmt) {
        width = w;
        height = h;
        format = fmt;
        const int32_t row = w * 4 + extra;
        bytes.assign(static_cast<size_t>(row) * static_cast<size_t>(h), 0x5A);
        pitch = upside_down ? -row : row;
        origin = bytes.data() + (upside_down ? static_cast<size_t>(row) * static_cast<size_t>(h - 1) : 0);
    }
};

struct Program {
    QuorbProgram *p;
    int32_t code, stack, ints, floats;
};

struct Desc {
    OlvaneSurfaceDesc *d;
    int32_t width, height;
};

struct Block {  // Quorb_AllocMem
    int32_t address, size;
};

struct State {
    FuzzedDataProvider *in = nullptr;
    std::vector<int32_t> seen;  // results worth passing back (handles)
    std::vector<Program> programs;
    std::vector<int32_t *> lists;
    std::vector<std::pair<QuorbStringCacheEntry *, int32_t>> caches;
    std::vector<Desc> descs;
    std::vector<OlvaneSpriteDrawMode *> modes;
    std::vector<Block> blocks;
    std::vector<int32_t> images, channels;
    Buffer buffers[3];
    int32_t dest = 0, src = 1, blend = 2;
    int32_t dest_format = 4, src_format = 4, blend_format = 4;
    int32_t vp[4] = {0, 0, 0, 0};
    int32_t screen = 0;
    bool wrote_files = false;
    bool trace = false;
};

State S;

FuzzedDataProvider &in() { return *S.in; }

template <class T>
T pick(const std::vector<T> &v) {
    return v[in().ConsumeIntegralInRange<size_t>(0, v.size() - 1)];
}

// ---- Arguments by type -----------------------------------------------------

int32_t any_int() {
    static constexpr int32_t kEdges[] = {INT_MIN, INT_MAX, -1, 0, 1, 2, 3, 4, 5, 8, 9, 15, 16, 255, 256,
                                         0x7FFF, 0x8000, 0xFFFF, 0x10000, 1 << 24, 1 << 30, -65536};
    switch (in().ConsumeIntegralInRange<int>(0, 15)) {
        case 0: case 1: case 2: case 3: case 4:
            return in().ConsumeIntegralInRange<int32_t>(-4, 70);
        case 5: case 6:
            return in().ConsumeIntegralInRange<int32_t>(-700, 700);
        case 7: case 8: case 9:
            return S.seen.empty() ? 1 : pick(S.seen);
        case 10:
            return kEdges[in().ConsumeIntegralInRange<size_t>(0, std::size(kEdges) - 1)];
        case 11:
            return in().ConsumeIntegral<int32_t>();
        default:
            return in().ConsumeIntegralInRange<int32_t>(0, 1100);
    }
}

float any_float() {
    static constexpr float kValues[] = {0.0f, 1.0f, -1.0f, 0.5f, 2.5f, -100.0f, 360.0f, 1e6f, 1e30f, -1e30f,
                                        NAN, INFINITY, -INFINITY, 1e-40f, 3.0e9f};
    if (in().ConsumeBool()) return kValues[in().ConsumeIntegralInRange<size_t>(0, std::size(kValues) - 1)];
    return static_cast<float>(any_int()) / static_cast<float>(in().ConsumeIntegralInRange<int>(1, 64));
}

template <class T>
T pick_or_null(const std::vector<T> &v) {
    return v.empty() || in().ConsumeIntegralInRange<int>(0, 7) == 0 ? T{} : pick(v);
}

template <class T>
struct Gen {
    static_assert(sizeof(T) == 0, "this parameter type lends memory: give the export a driver of its own");
};
template <> struct Gen<int32_t> { static int32_t get() { return any_int(); } };
template <> struct Gen<uint32_t> { static uint32_t get() { return in().ConsumeIntegral<uint32_t>(); } };
template <> struct Gen<float> { static float get() { return any_float(); } };
// A program pointer is the host's to keep valid: never null, never stale.
template <> struct Gen<QuorbProgram *> {
    static QuorbProgram *get() {
        if (S.programs.empty()) {
            QuorbProgram *p = VM_AllocProgram(8, 4, 4, 4);
            if (!p) std::abort();
            S.programs.push_back({p, 8, 4, 4, 4});
        }
        return pick(S.programs).p;
    }
};
template <> struct Gen<int32_t *> { static int32_t *get() { return pick_or_null(S.lists); } };
template <> struct Gen<QuorbStringCacheEntry *> {
    static QuorbStringCacheEntry *get() {
        return S.caches.empty() || in().ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : pick(S.caches).first;
    }
};
template <> struct Gen<OlvaneSurfaceDesc *> {
    static OlvaneSurfaceDesc *get() { return S.descs.empty() || in().ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : pick(S.descs).d; }
};
template <> struct Gen<OlvaneSpriteDrawMode *> { static OlvaneSpriteDrawMode *get() { return pick_or_null(S.modes); } };

template <class T>
T gen() {
    return Gen<T>::get();
}

// Results: handles are passed back later; a pointer into a library record
// is read, as a host reads the record it points at.
template <class R>
void keep(R r) {
    if constexpr (std::is_same_v<R, int32_t>) {
        if (r > 0 && r < (1 << 24)) {
            if (S.seen.size() < 64) S.seen.push_back(r);
            else S.seen[static_cast<size_t>(r) % S.seen.size()] = r;
        }
    } else if constexpr (std::is_pointer_v<R> && !std::is_void_v<std::remove_pointer_t<R>>) {
        if (r) {
            volatile uint8_t first = *reinterpret_cast<const volatile uint8_t *>(r);
            (void)first;
        }
    }
}

template <class R, class... A>
void call_generic(R(QUORB_CALL *fn)(A...)) {
    std::tuple<A...> args{gen<A>()...};  // braces: drawn left to right
    if constexpr (std::is_void_v<R>)
        std::apply(fn, args);
    else
        keep(std::apply(fn, args));
}

template <auto Fn>
void drive() {
    call_generic(Fn);
}

// ---- Helpers for the drivers ---------------------------------------------

// A fresh block of exactly n bytes (at least 1) of random contents.
std::vector<uint8_t> lend(size_t n) {
    std::vector<uint8_t> b = in().ConsumeBytes<uint8_t>(n);
    b.resize(std::max<size_t>(n, 1), static_cast<uint8_t>(n));
    return b;
}

std::string text_arg() {
    return in().ConsumeRandomLengthString(40);
}

// A string handle whose text is a name for the fuzzer's own folder: file
// names with a folder separator are not passed (a host keeps its programs'
// files where it wants them), they become 0.
int32_t file_name() {
    const int32_t h = any_int();
    const std::string t = fuzzing::text_of(h);
    if (t.find('/') != std::string::npos || t.find('\\') != std::string::npos || t.rfind("..", 0) == 0) return 0;
    return h;
}

int32_t channel() {
    return S.channels.empty() || in().ConsumeIntegralInRange<int>(0, 3) == 0 ? any_int() : pick(S.channels);
}

Buffer &buffer(int32_t i) { return S.buffers[i]; }

void apply_buffers() {
    const Buffer &d = buffer(S.dest), &s = buffer(S.src), &b = buffer(S.blend);
    Olvane_SetBuffer(d.origin, d.pitch, S.dest_format);
    Olvane_SetBufferViewPort(S.vp[0], S.vp[1], S.vp[2], S.vp[3]);
    Olvane_SetSrcBuffer(s.origin, s.pitch, S.src_format);
    Olvane_SetSrcBlendBuffer(b.origin, b.pitch, S.blend_format);
}

int32_t format_code() {
    return in().ConsumeIntegralInRange<int>(0, 7) == 0 ? in().ConsumeIntegralInRange<int32_t>(-1, 7)
                                                       : in().ConsumeIntegralInRange<int32_t>(1, 5);
}

// Corners of a rectangle inside w × h (right and bottom exclusive), in any order.
void rect_inside(int32_t w, int32_t h, int32_t out[4]) {
    out[0] = in().ConsumeIntegralInRange<int32_t>(0, w);
    out[1] = in().ConsumeIntegralInRange<int32_t>(0, h);
    out[2] = in().ConsumeIntegralInRange<int32_t>(0, w);
    out[3] = in().ConsumeIntegralInRange<int32_t>(0, h);
}

// A point inside the destination viewport, false when it is empty.
bool point_in_viewport(int32_t &x, int32_t &y) {
    const int32_t l = std::min(S.vp[0], S.vp[2]), r = std::max(S.vp[0], S.vp[2]);
    const int32_t t = std::min(S.vp[1], S.vp[3]), b = std::max(S.vp[1], S.vp[3]);
    if (l >= r || t >= b) return false;
    x = in().ConsumeIntegralInRange<int32_t>(l, r - 1);
    y = in().ConsumeIntegralInRange<int32_t>(t, b - 1);
    return true;
}

template <class T>
void forget(std::vector<T> &v, const T &x) {
    v.erase(std::remove(v.begin(), v.end(), x), v.end());
}

Program *program_arg() {
    return S.programs.empty() ? nullptr : &S.programs[in().ConsumeIntegralInRange<size_t>(0, S.programs.size() - 1)];
}

int32_t index_below(int32_t n) { return n > 0 ? in().ConsumeIntegralInRange<int32_t>(0, n - 1) : 0; }

// ---- Drivers: programs (indexes into a program's tables are trusted) -------

template <> void drive<&VM_AllocProgram>() {
    const int32_t code = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 300);
    const int32_t stack = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 40);
    const int32_t ints = in().ConsumeIntegralInRange<int32_t>(0, 50), floats = in().ConsumeIntegralInRange<int32_t>(0, 50);
    if (QuorbProgram *p = VM_AllocProgram(code, stack, ints, floats)) {
        FUZZ_EXPECT(p->stack_capacity == stack && p->stack_count == 0 && p->code && p->ints && p->floats);
        S.programs.push_back({p, code, stack, ints, floats});
    }
}
template <> void drive<&VM_DeleteProgram>() {
    if (Program *g = program_arg(); g && in().ConsumeBool()) {
        VM_DeleteProgram(g->p);
        S.programs.erase(S.programs.begin() + (g - S.programs.data()));
    } else {
        VM_DeleteProgram(nullptr);
    }
}
template <> void drive<&VM_SetPC>() {
    if (Program *g = program_arg()) FUZZ_EXPECT(VM_SetPC(g->p, index_below(g->code)) == g->p->pc);
}
template <> void drive<&VM_PokeProgramMemory>() {
    if (Program *g = program_arg(); g && g->code > 0) {
        const int32_t at = index_below(g->code), v = any_int();
        VM_PokeProgramMemory(g->p, at, v);
        FUZZ_EXPECT(VM_PeekProgramMemory(g->p, at) == v);
    }
}
template <> void drive<&VM_PeekProgramMemory>() {
    if (Program *g = program_arg(); g && g->code > 0) keep(VM_PeekProgramMemory(g->p, index_below(g->code)));
}
template <> void drive<&VM_PokeIntVariable>() {
    if (Program *g = program_arg(); g && g->ints > 0) {
        const int32_t at = index_below(g->ints), v = any_int();
        VM_PokeIntVariable(g->p, at, v);
        FUZZ_EXPECT(VM_PeekIntVariable(g->p, at) == v);
    }
}
template <> void drive<&VM_PeekIntVariable>() {
    if (Program *g = program_arg(); g && g->ints > 0) keep(VM_PeekIntVariable(g->p, index_below(g->ints)));
}
template <> void drive<&VM_PokeFloatVariable>() {
    if (Program *g = program_arg(); g && g->floats > 0) VM_PokeFloatVariable(g->p, index_below(g->floats), any_float());
}
template <> void drive<&VM_PeekFloatVariable>() {
    if (Program *g = program_arg(); g && g->floats > 0) VM_PeekFloatVariable(g->p, index_below(g->floats));
}
template <> void drive<&VM_Stack_Push_Variable>() {
    // The index names a variable of the kind's table (or a string bank).
    if (Program *g = program_arg(); g && g->ints > 0 && g->floats > 0) {
        static constexpr int32_t kKinds[] = {1069, 1070, 1071, 0, 1, -1};
        const int32_t kind = kKinds[in().ConsumeIntegralInRange<size_t>(0, std::size(kKinds) - 1)];
        const int32_t before = g->p->stack_count;
        VM_Stack_Push_Variable(g->p, kind, index_below(std::min(g->ints, g->floats)));
        FUZZ_EXPECT(g->p->stack_count >= before && g->p->stack_count <= g->stack);
    }
}
template <> void drive<&VM_Stack_Peek>() {
    if (Program *g = program_arg(); g && g->stack > 0) keep(VM_Stack_Peek(g->p, index_below(g->stack * 3)));
}
// Bytecode is trusted (the compiler guarantees every index in it), so random
// words are never run; the interpreter is reached through programs that
// only the host's own tests build.
template <> void drive<&VM_Execute>() {}

// Screen and image records hold the host's and the VM's DirectDraw pointers;
// an image is released with Quorb_ImageDelete (freeing its bank by other
// means keeps its surfaces). So the raw bank commands that write, move,
// copy or free a bank are never pointed at those records: such a handle
// becomes 0.
struct Mouse {
    int32_t bank;
    quorb::dx::IDirectInputDevice *device;
};
std::vector<Mouse> g_mice;  // records whose banks are live
std::vector<quorb::dx::IDirectInputDevice *> g_devices;  // released when the input ends
std::vector<int32_t> g_windows;

bool is_mouse(int32_t h) {
    return h && std::any_of(g_mice.begin(), g_mice.end(), [&](const Mouse &m) { return m.bank == h; });
}
// Mouse records hold the host's device pointer: the same holds for them.
bool is_record(int32_t h) {
    const int32_t type = VM_BankType(h);
    return type == 8 || type == 9 || is_mouse(h);
}
int32_t plain_bank() {
    const int32_t h = any_int();
    return is_record(h) ? 0 : h;
}
void delete_images() {
    for (int32_t image : S.images) Quorb_ImageDelete(image);
    S.images.clear();
}
// Each VM_FreeALLBanks drops every count by one; banks whose count was raised
// (VM_IncBankRef) need as many calls before they go.
void free_all_banks() {
    for (int n = 0; n < 100 && VM_UsedBankQuantity() > 0; ++n) VM_FreeALLBanks();
}
template <> void drive<&VM_Free>() { VM_Free(plain_bank()); }
template <> void drive<&VM_DecBankRef>() { VM_DecBankRef(plain_bank()); }
template <> void drive<&VM_Resize>() { VM_Resize(plain_bank(), any_int()); }
template <> void drive<&VM_SwapBankPtrs>() { VM_SwapBankPtrs(plain_bank(), plain_bank()); }
template <> void drive<&VM_CloneBank>() { keep(VM_CloneBank(plain_bank())); }
template <> void drive<&VM_PokeByte>() { VM_PokeByte(plain_bank(), any_int(), any_int()); }
template <> void drive<&VM_PokeWord>() { VM_PokeWord(plain_bank(), any_int(), any_int()); }
template <> void drive<&VM_PokeInt>() { VM_PokeInt(plain_bank(), any_int(), any_int()); }
template <> void drive<&VM_PokeFloat>() { VM_PokeFloat(plain_bank(), any_int(), any_float()); }
template <> void drive<&VM_PokeBankRef>() { VM_PokeBankRef(plain_bank(), any_int(), any_int()); }
template <> void drive<&VM_ClearBank>() { VM_ClearBank(plain_bank(), any_int()); }
template <> void drive<&VM_FillBank>() { VM_FillBank(plain_bank(), any_int(), any_int(), any_int()); }
template <> void drive<&VM_CopyBankBytes>() {
    keep(VM_CopyBankBytes(any_int(), any_int(), any_int(), plain_bank(), any_int()));
}
template <> void drive<&VM_FreeFromPtr>() {
    const int32_t h = plain_bank();
    keep(VM_FreeFromPtr(in().ConsumeBool() && h ? VM_BankPtr(h) : nullptr));
}
template <> void drive<&VM_FreeALLBanks>() {
    delete_images();
    g_mice.clear();  // their banks go (or stay as plain banks no mouse command gets)
    keep(VM_FreeALLBanks());
}
// Closing keeps the memory of the banks still allocated (a host frees them
// first): the host's shut-down order.
template <> void drive<&VM_CloseMemoryManager>() {
    delete_images();
    g_mice.clear();
    free_all_banks();
    VM_CloseMemoryManager();
}

// ---- Drivers: raw memory the host lends ------------------------------------

template <> void drive<&VM_SortArrayI>() {
    const size_t n = in().ConsumeIntegralInRange<size_t>(1, 64);
    std::vector<int32_t> a(n);
    for (int32_t &v : a) v = in().ConsumeIntegralInRange<int32_t>(-3, 3);
    const int32_t first = index_below(int32_t(n)), last = index_below(int32_t(n));
    VM_SortArrayI(a.data(), first, last);
    for (int32_t i = first; i < last; ++i) FUZZ_EXPECT(a[size_t(i)] <= a[size_t(i) + 1]);
}
template <> void drive<&VM_SortArrayF>() {
    const size_t n = in().ConsumeIntegralInRange<size_t>(1, 64);
    std::vector<float> a(n);
    for (float &v : a) v = any_float();
    VM_SortArrayF(a.data(), index_below(int32_t(n)), index_below(int32_t(n)));
}
template <> void drive<&VM_SortIntList>() {
    const size_t n = in().ConsumeIntegralInRange<size_t>(1, 64);
    std::vector<std::vector<int32_t>> pairs(n, std::vector<int32_t>(2));
    std::vector<int32_t *> list(n);
    for (size_t i = 0; i < n; ++i) pairs[i] = {in().ConsumeIntegralInRange<int32_t>(-3, 3), int32_t(i)}, list[i] = pairs[i].data();
    VM_SortIntList(list.data(), index_below(int32_t(n)), index_below(int32_t(n)));
}
template <> void drive<&LinkList_Create>() {
    if (int32_t *l = LinkList_Create(in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 40)))
        S.lists.push_back(l);
}
template <> void drive<&LinkList_Delete>() {
    int32_t *l = pick_or_null(S.lists);
    FUZZ_EXPECT(LinkList_Delete(l) == nullptr);
    forget(S.lists, l);
}
template <> void drive<&LinkList_Expand>() {
    int32_t *l = pick_or_null(S.lists);
    if (!l) return;
    int32_t *e = LinkList_Expand(l, in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(-2, 40));
    if (e && e != l) std::replace(S.lists.begin(), S.lists.end(), l, e);
}
// The link setters write the links a host gives them; a host that links a
// cycle walks it for ever, so they are not driven with random links.
template <> void drive<&LinkList_SetPreviousLink>() {}
template <> void drive<&LinkList_SetNextLink>() {}
template <> void drive<&LinkList_SetFreeListPointer>() {}
template <> void drive<&Create_VM_StringCache>() {
    const int32_t n = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 20);
    if (QuorbStringCacheEntry *c = Create_VM_StringCache(n)) S.caches.push_back({c, n});
}
template <> void drive<&StringCache_AllocString>() {
    if (S.caches.empty()) return;
    auto [c, n] = pick(S.caches);
    if (n > 0) keep(StringCache_AllocString(c + index_below(n), 0));
}
template <> void drive<&Destory_VM_StringCache>() {
    if (S.caches.empty()) return Destory_VM_StringCache(nullptr);
    const size_t i = in().ConsumeIntegralInRange<size_t>(0, S.caches.size() - 1);
    Destory_VM_StringCache(S.caches[i].first);
    S.caches.erase(S.caches.begin() + long(i));
}
template <> void drive<&Quorb_AllocMem>() {
    const int32_t size = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 512);
    if (const int32_t a = Quorb_AllocMem(size)) {
        FUZZ_EXPECT(Quorb_MemSize(a) == size);
        S.blocks.push_back({a, size});
    }
}
template <> void drive<&Quorb_FreeMem>() {
    if (S.blocks.empty() || in().ConsumeBool()) {
        FUZZ_EXPECT(Quorb_FreeMem(0) == 0);
        return;
    }
    const size_t i = in().ConsumeIntegralInRange<size_t>(0, S.blocks.size() - 1);
    FUZZ_EXPECT(Quorb_FreeMem(S.blocks[i].address) == 0);
    S.blocks.erase(S.blocks.begin() + long(i));
}
template <> void drive<&Quorb_MemSize>() {
    if (!S.blocks.empty()) {
        const Block b = pick(S.blocks);
        FUZZ_EXPECT(Quorb_MemSize(b.address) == b.size);
    }
}
template <> void drive<&Quorb_ResizeMem>() {
    const int32_t size = in().ConsumeIntegralInRange<int32_t>(-1, 600);
    if (S.blocks.empty() || in().ConsumeIntegralInRange<int>(0, 3) == 0) {
        if (const int32_t a = Quorb_ResizeMem(0, size)) S.blocks.push_back({a, size});
        return;
    }
    Block &b = S.blocks[in().ConsumeIntegralInRange<size_t>(0, S.blocks.size() - 1)];
    if (const int32_t a = Quorb_ResizeMem(b.address, size)) b = {a, size};
}
// Raw peeks and pokes at addresses the host owns: a block of exactly the size.
template <class T, auto Fn>
void poke_raw() {
    std::vector<uint8_t> b = lend(sizeof(T));
    Fn(static_cast<int32_t>(reinterpret_cast<uintptr_t>(b.data())), any_int());
}
template <> void drive<&Quorb_PokeINT>() { poke_raw<int32_t, &Quorb_PokeINT>(); }
template <> void drive<&Quorbp_PokeINT>() { poke_raw<int32_t, &Quorbp_PokeINT>(); }
template <> void drive<&Quorb_PokeWord>() { poke_raw<uint16_t, &Quorb_PokeWord>(); }
template <> void drive<&Quorb_PokeByte>() { poke_raw<uint8_t, &Quorb_PokeByte>(); }
template <class T, auto Fn>
void peek_raw() {
    std::vector<uint8_t> b = lend(sizeof(T));
    keep(Fn(static_cast<int32_t>(reinterpret_cast<uintptr_t>(b.data()))));
}
template <> void drive<&Quorb_PeekINT>() { peek_raw<int32_t, &Quorb_PeekINT>(); }
template <> void drive<&Quorb_PeekWord>() { peek_raw<uint16_t, &Quorb_PeekWord>(); }
template <> void drive<&Quorb_PeekByte>() { peek_raw<uint8_t, &Quorb_PeekByte>(); }
template <> void drive<&Quorb_PokeIntRect>() {
    std::vector<uint8_t> b = lend(16);
    Quorb_PokeIntRect(static_cast<int32_t>(reinterpret_cast<uintptr_t>(b.data())), any_int(), any_int(), any_int(), any_int());
}
template <> void drive<&Quorb_CopyMemory>() {
    const size_t n = in().ConsumeIntegralInRange<size_t>(0, 300);
    std::vector<uint8_t> a = lend(n), b = lend(n);
    const auto at = [](std::vector<uint8_t> &v) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(v.data())); };
    FUZZ_EXPECT(Quorb_CopyMemory(at(a), at(b), int32_t(n)) == int32_t(n) || n == 0);
    FUZZ_EXPECT(std::equal(b.begin(), b.begin() + long(n), a.begin()));
}

// ---- Drivers: strings on host memory ---------------------------------------

template <> void drive<&VM_NewStrFromPtr>() {
    const std::string t = text_arg();
    keep(VM_NewStrFromPtr(in().ConsumeBool() ? t.c_str() : nullptr));
}
template <> void drive<&VM_StrLenNullTerm>() {
    const std::string t = text_arg();
    FUZZ_EXPECT(VM_StrLenNullTerm(t.c_str()) == int32_t(std::strlen(t.c_str())));
}
template <auto Fn>
void copy_out() {
    // Up to count characters from start land in dest: dest has room for count.
    const int32_t h = any_int(), start = any_int(), count = in().ConsumeIntegralInRange<int32_t>(-2, 300);
    std::vector<uint8_t> dest = lend(size_t(std::max(count, 0)));
    Fn(h, start, count, dest.data());
}
template <> void drive<&VM_StrCopyChrsToPtr>() { copy_out<&VM_StrCopyChrsToPtr>(); }
template <> void drive<&VM_StrMoveChrsToPtr>() { copy_out<&VM_StrMoveChrsToPtr>(); }
template <> void drive<&VM_PeekMemToStr>() {
    const int32_t h = any_int();
    std::string t = text_arg();
    const int32_t length = in().ConsumeIntegralInRange<int32_t>(0, int32_t(t.size()));
    keep(VM_PeekMemToStr(h, t.c_str(), length));  // length 0 reads up to the zero byte
}
template <> void drive<&VM_PokeStrToMem>() {
    const int32_t h = any_int(), length = in().ConsumeIntegralInRange<int32_t>(-2, 300);
    std::vector<uint8_t> dest = lend(size_t(std::max(length, 0)));
    VM_PokeStrToMem(h, dest.data(), length);
}
template <auto Fn>
void on_text() {
    std::string t = text_arg();
    const int32_t count = in().ConsumeIntegralInRange<int32_t>(-2, int32_t(t.size()));
    std::vector<char> b(t.begin(), t.end());
    b.resize(std::max<size_t>(b.size(), 1));
    Fn(b.data(), count);
}
template <> void drive<&VM_StrUpperPtr>() { on_text<&VM_StrUpperPtr>(); }
template <> void drive<&VM_StrLowerPtr>() { on_text<&VM_StrLowerPtr>(); }
template <> void drive<&VM_StrAutoCapsPtr>() { on_text<&VM_StrAutoCapsPtr>(); }
template <> void drive<&VM_StrFlipPtr>() { on_text<&VM_StrFlipPtr>(); }
template <> void drive<&VM_StrBinPtrL>() {
    std::vector<char> b(34);
    VM_StrBinPtrL(in().ConsumeBool() ? b.data() : nullptr, any_int());
}
template <> void drive<&VM_StrHexPtrL>() {
    std::vector<char> b(10);
    VM_StrHexPtrL(in().ConsumeBool() ? b.data() : nullptr, any_int());
}

// ---- Drivers: files (names stay in the fuzzer's folder) --------------------

template <auto Fn>
void open_file() {
    if (const int32_t ch = Fn(file_name())) S.channels.push_back(ch);
    S.wrote_files = true;
}
template <> void drive<&VM_FileOpen>() { open_file<&VM_FileOpen>(); }
template <> void drive<&VM_FileRead>() { open_file<&VM_FileRead>(); }
template <> void drive<&VM_FileWrite>() { open_file<&VM_FileWrite>(); }
template <> void drive<&VM_FileSize>() { keep(VM_FileSize(file_name())); }
template <> void drive<&VM_FileExist>() { keep(VM_FileExist(file_name())); }
template <> void drive<&VM_Image_Load>() {
    if (const int32_t image = VM_Image_Load(file_name()); image > 0) S.images.push_back(image), keep(image);
}
template <> void drive<&VM_FileClose>() {
    const int32_t ch = channel();
    keep(VM_FileClose(ch));
    forget(S.channels, ch);
}
// Offsets far past the end make sparse files; positions stay below 1 MB.
int32_t file_pos() { return in().ConsumeIntegralInRange<int>(0, 3) == 0 ? -1 : in().ConsumeIntegralInRange<int32_t>(-3, 1 << 20); }
template <> void drive<&VM_FileSetPos>() { VM_FileSetPos(channel(), file_pos()); }
template <> void drive<&VM_FileReadMem>() {
    const int32_t ch = channel(), pos = file_pos(), count = in().ConsumeIntegralInRange<int32_t>(-2, 300);
    std::vector<uint8_t> dest = lend(size_t(std::max(count, 0)));
    const int32_t n = VM_FileReadMem(ch, pos, in().ConsumeIntegralInRange<int>(0, 7) ? dest.data() : nullptr, count);
    FUZZ_EXPECT(n >= 0 && n <= std::max(count, 0));
}
template <> void drive<&VM_FileWriteMem>() {
    const int32_t ch = channel(), pos = file_pos();
    std::vector<uint8_t> src = lend(in().ConsumeIntegralInRange<size_t>(0, 300));
    const size_t a = in().ConsumeIntegralInRange<size_t>(0, src.size()), b = in().ConsumeIntegralInRange<size_t>(0, src.size());
    keep(VM_FileWriteMem(ch, pos, src.data() + a, src.data() + b));
}
template <auto Fn>
void at_file_pos() {
    keep(Fn(channel(), file_pos()));
}
template <> void drive<&VM_FileReadB>() { at_file_pos<&VM_FileReadB>(); }
template <> void drive<&VM_FileReadW>() { at_file_pos<&VM_FileReadW>(); }
template <> void drive<&VM_FileReadL>() { at_file_pos<&VM_FileReadL>(); }
template <> void drive<&VM_FileReadValueL>() { at_file_pos<&VM_FileReadValueL>(); }
template <> void drive<&VM_FileReadF>() { VM_FileReadF(channel(), file_pos()); }
template <> void drive<&VM_FileReadValueF>() { VM_FileReadValueF(channel(), file_pos()); }
template <auto Fn>
void write_at_file_pos() {
    Fn(channel(), file_pos(), any_int());
}
template <> void drive<&VM_FileWriteB>() { write_at_file_pos<&VM_FileWriteB>(); }
template <> void drive<&VM_FileWriteW>() { write_at_file_pos<&VM_FileWriteW>(); }
template <> void drive<&VM_FileWriteL>() { write_at_file_pos<&VM_FileWriteL>(); }
template <> void drive<&VM_FileWriteStr>() { write_at_file_pos<&VM_FileWriteStr>(); }
template <> void drive<&VM_FileWriteF>() { VM_FileWriteF(channel(), file_pos(), any_float()); }
template <> void drive<&VM_FileReadStr>() { VM_FileReadStr(channel(), file_pos(), any_int()); }
template <> void drive<&VM_FileReadStr_OLD>() { VM_FileReadStr_OLD(channel(), file_pos(), any_int()); }
template <> void drive<&VM_FileReadCHR>() { VM_FileReadCHR(channel(), file_pos(), any_int(), in().ConsumeIntegralInRange<int32_t>(-2, 300)); }
template <> void drive<&VM_FileWriteCHR>() { VM_FileWriteCHR(channel(), file_pos(), any_int(), any_int()); }
template <> void drive<&VM_FileEOF>() { keep(VM_FileEOF(channel())); }
template <> void drive<&VM_FilePos>() { keep(VM_FilePos(channel())); }
// The process's current folder is the host's: never changed from here.
template <> void drive<&VM_CHDIR>() {}

// ---- Drivers: images the host keeps ----------------------------------------

// The effects' work is linear in an image's pixels, so a slow input on a huge
// image is no finding: a picture the library could make keeps to
// kImagePixels. Sides past what any bank could hold (and the ones below 1)
// stay as drawn, for the library's size checks.
constexpr int64_t kImagePixels = int64_t(1) << 18;  // 512 x 512
void bound_image(int32_t &w, int32_t &h) {
    const int64_t pixels = int64_t(w) * h;
    if (w < 1 || h < 1 || pixels <= kImagePixels || pixels > INT32_MAX) return;
    w = int32_t(std::min<int64_t>(w, kImagePixels));
    h = int32_t(std::min<int64_t>(h, kImagePixels / w));
}

template <auto Fn>
void make_image() {
    if (const int32_t image = Fn(any_int()); image > 0) S.images.push_back(image), keep(image);
}
template <> void drive<&Quorb_ImageClone>() { make_image<&Quorb_ImageClone>(); }
template <> void drive<&Quorb_ImageClone_ORIGINAL>() { make_image<&Quorb_ImageClone_ORIGINAL>(); }
template <> void drive<&Quorb_ImageCreate>() {
    const int32_t screen = in().ConsumeBool() ? S.screen : any_int();
    int32_t w = any_int(), h = any_int();
    bound_image(w, h);
    const int32_t image = Quorb_ImageCreate(screen, w, h, in().ConsumeBool() ? 32 : any_int(), any_int());
    if (image > 0) S.images.push_back(image), keep(image);
}
// The new size follows the library's rule (floor of the side when absolute,
// else side x factor truncated, each side at most 4000); one past
// kImagePixels is asked for as the bounded absolute size instead.
template <> void drive<&Quorb_ImageScale>() {
    const int32_t image = any_int(), absolute = any_int();
    float fx = any_float(), fy = any_float();
    auto extent = [absolute](int32_t side, float f) -> int32_t {
        const float e = absolute ? std::floor(f) : std::trunc(float(side) * f);
        return !(e >= 1) ? 0 : e > 4000 ? 4000 : int32_t(e);
    };
    int32_t w = extent(Quorb_SurfaceWidth(image), fx), h = extent(Quorb_SurfaceHeight(image), fy);
    if (int64_t(w) * h > kImagePixels) {
        bound_image(w, h);
        keep(Quorb_ImageScale(image, float(w), float(h), 1));
        return;
    }
    keep(Quorb_ImageScale(image, fx, fy, absolute));
}
template <> void drive<&Quorb_ImageBltRect>() {
    int32_t rect[4] = {any_int(), any_int(), any_int(), any_int()};
    keep(Quorb_ImageBltRect(any_int(), in().ConsumeIntegralInRange<int>(0, 7) ? rect : nullptr, any_int(), any_int(), any_int()));
}
// These draw into the graphics library's current buffer without a viewport
// test: the caller keeps the point inside.
template <> void drive<&Quorb_FastDot>() {
    if (int32_t x, y; point_in_viewport(x, y)) Quorb_FastDot(x, y, any_int(), any_int());
}
template <> void drive<&Quorb_FastPoint>() {
    if (int32_t x, y; point_in_viewport(x, y)) keep(Quorb_FastPoint(x, y));
}
template <> void drive<&Quorb_Dot2>() {
    // Tested against the current surface's viewport, drawn in the library's
    // buffer: the host locks the surface and points the library at it first.
    const int32_t cur = Quorb_GetCurrentSurface();
    const QuorbLockRecord *lock = Quorb_GetLockBufferPtr(cur);
    if (!lock) return;
    const bool here = !lock->locked;
    if (here && !Quorb_LockSurface(cur)) return;
    Quorb_FastDot_SetCurrentBuffer();
    for (int n = in().ConsumeIntegralInRange<int>(1, 4); n > 0; --n) Quorb_Dot2(any_int(), any_int(), any_int(), any_int());
    if (here) Quorb_UnLockSurface(cur);
}

// ---- Drivers: the graphics library's buffers and descriptors ---------------

template <> void drive<&Olvane_SetBuffer>() {
    S.dest = in().ConsumeIntegralInRange<int32_t>(0, 2);
    S.dest_format = format_code();
    rect_inside(buffer(S.dest).width, buffer(S.dest).height, S.vp);
    const Buffer &d = buffer(S.dest);
    FUZZ_EXPECT(Olvane_SetBuffer(d.origin, d.pitch, S.dest_format) == d.origin);
    Olvane_SetBufferViewPort(S.vp[0], S.vp[1], S.vp[2], S.vp[3]);
}
template <> void drive<&Olvane_SetSrcBuffer>() {
    S.src = in().ConsumeIntegralInRange<int32_t>(0, 2);
    S.src_format = format_code();
    FUZZ_EXPECT(Olvane_SetSrcBuffer(buffer(S.src).origin, buffer(S.src).pitch, S.src_format) == buffer(S.src).origin);
}
template <> void drive<&Olvane_SetSrcBlendBuffer>() {
    S.blend = in().ConsumeIntegralInRange<int32_t>(0, 2);
    S.blend_format = format_code();
    Olvane_SetSrcBlendBuffer(buffer(S.blend).origin, buffer(S.blend).pitch, S.blend_format);
}
template <> void drive<&Olvane_SetBufferViewPort>() {
    rect_inside(buffer(S.dest).width, buffer(S.dest).height, S.vp);
    FUZZ_EXPECT(Olvane_SetBufferViewPort(S.vp[0], S.vp[1], S.vp[2], S.vp[3]) == std::min(S.vp[0], S.vp[2]));
}
template <> void drive<&Olvane_AllocSurfaceDesc>() {
    const Buffer &b = buffer(in().ConsumeIntegralInRange<int32_t>(0, 2));
    const int32_t w = in().ConsumeIntegralInRange<int32_t>(0, b.width), h = in().ConsumeIntegralInRange<int32_t>(0, b.height);
    if (OlvaneSurfaceDesc *d = Olvane_AllocSurfaceDesc(format_code(), b.origin, b.pitch, w, h)) {
        FUZZ_EXPECT(d->vp_right == w && d->vp_bottom == h && d->pixels == b.origin);
        S.descs.push_back({d, w, h});
    }
}
template <> void drive<&Olvane_FreeSurfaceDesc>() {
    if (S.descs.empty()) return;
    const size_t i = in().ConsumeIntegralInRange<size_t>(0, S.descs.size() - 1);
    FUZZ_EXPECT(Olvane_FreeSurfaceDesc(S.descs[i].d) == 1);
    S.descs.erase(S.descs.begin() + long(i));
}
template <> void drive<&Olvane_SetSurfaceDescVP>() {
    if (S.descs.empty()) {
        FUZZ_EXPECT(Olvane_SetSurfaceDescVP(nullptr, 1, 2, 3, 4) == nullptr);
        return;
    }
    const Desc d = pick(S.descs);
    int32_t r[4];
    rect_inside(d.width, d.height, r);
    FUZZ_EXPECT(Olvane_SetSurfaceDescVP(d.d, r[0], r[1], r[2], r[3]) == d.d);
}
template <> void drive<&Olvane_PokeSurfaceNC>() {
    if (S.descs.empty()) return;
    const Desc d = pick(S.descs);
    if (d.width > 0 && d.height > 0)
        Olvane_PokeSurfaceNC(d.d, index_below(d.width), index_below(d.height), gen<uint32_t>());
}
// The descriptor's viewport is not consulted: the row segment is the caller's
// to keep inside the buffer, and out holds x2 - x1 colours.
template <> void drive<&Olvane_PeekPixelStrip>() {
    if (S.descs.empty() || in().ConsumeIntegralInRange<int>(0, 7) == 0) {
        uint32_t out[4];
        Olvane_PeekPixelStrip(nullptr, 0, 4, 0, out);
        return;
    }
    const Desc d = pick(S.descs);
    if (d.height < 1) return;
    const int32_t x1 = in().ConsumeIntegralInRange<int32_t>(0, d.width), x2 = in().ConsumeIntegralInRange<int32_t>(0, d.width);
    std::vector<uint32_t> out(static_cast<size_t>(std::max(x2 - x1, 1)));
    Olvane_PeekPixelStrip(d.d, x1, x2, index_below(d.height), in().ConsumeIntegralInRange<int>(0, 7) ? out.data() : nullptr);
}
template <> void drive<&Olvane_FastDot>() {
    if (int32_t x, y; point_in_viewport(x, y)) Olvane_FastDot(x, y, gen<uint32_t>(), any_int());
}
template <> void drive<&Olvane_FastPoint>() {
    if (int32_t x, y; point_in_viewport(x, y)) keep(int32_t(Olvane_FastPoint(x, y)));
}
template <> void drive<&Olvane_FastPoint_JT>() {
    if (int32_t x, y; point_in_viewport(x, y)) keep(int32_t(Olvane_FastPoint_JT(x, y)));
}
// The pixel writer, the strip writer and the line writers do not clip: the
// caller passes points inside the viewport (a line between two such points
// stays inside).
template <> void drive<&Olvane_DrawPixel>() {
    if (int32_t x, y; point_in_viewport(x, y)) Olvane_DrawPixel(x, y, gen<uint32_t>(), any_int());
}
template <> void drive<&Olvane_DrawStrip>() {
    int32_t x1, x2, y;
    if (!point_in_viewport(x1, y) || !point_in_viewport(x2, y)) return;
    // x2 is exclusive: it may reach the viewport's right edge.
    if (in().ConsumeBool()) x2 = std::max(S.vp[0], S.vp[2]);
    Olvane_DrawStrip(y, x1, x2, gen<uint32_t>(), any_int());
}
template <auto Fn>
void line_inside() {
    int32_t x1, y1, x2, y2;
    if (point_in_viewport(x1, y1) && point_in_viewport(x2, y2)) Fn(x1, y1, x2, y2, gen<uint32_t>(), any_int());
}
template <> void drive<&Olvane_WriteLine>() { line_inside<&Olvane_WriteLine>(); }
template <> void drive<&Olvane_WriteDrawModeLine>() { line_inside<&Olvane_WriteDrawModeLine>(); }
template <> void drive<&Olvane_WriteLine_32Bit>() { line_inside<&Olvane_WriteLine_32Bit>(); }
template <> void drive<&Olvane_OpenEllipseFX>() {
    // inside = 0: the library clips; otherwise the caller has put the box inside.
    int32_t x, y;
    if (in().ConsumeBool()) return Olvane_OpenEllipseFX(any_int(), any_int(), any_int(), any_int(), gen<uint32_t>(), any_int(), 0);
    if (!point_in_viewport(x, y)) return;
    const int32_t l = std::min(S.vp[0], S.vp[2]), r = std::max(S.vp[0], S.vp[2]);
    const int32_t t = std::min(S.vp[1], S.vp[3]), b = std::max(S.vp[1], S.vp[3]);
    const int32_t rx = in().ConsumeIntegralInRange<int32_t>(0, std::min(x - l, r - 1 - x));
    const int32_t ry = in().ConsumeIntegralInRange<int32_t>(0, std::min(y - t, b - 1 - y));
    Olvane_OpenEllipseFX(x, y, rx, ry, gen<uint32_t>(), any_int(), 1);
}
template <> void drive<&Olvane_FilledEllipseNC>() {
    // Unclipped: the whole ellipse inside the viewport.
    int32_t x, y;
    if (!point_in_viewport(x, y)) return;
    const int32_t l = std::min(S.vp[0], S.vp[2]), r = std::max(S.vp[0], S.vp[2]);
    const int32_t t = std::min(S.vp[1], S.vp[3]), b = std::max(S.vp[1], S.vp[3]);
    const int32_t rx = in().ConsumeIntegralInRange<int32_t>(0, std::min(x - l, r - 1 - x));
    const int32_t ry = in().ConsumeIntegralInRange<int32_t>(0, std::min(y - t, b - 1 - y));
    Olvane_FilledEllipseNC(x, y, rx, ry, gen<uint32_t>(), any_int());
}
// Texel coordinates of strips and source rectangles of blits are trusted:
// inside the source buffer (all three buffers have one size).
int32_t texel(int32_t n) { return in().ConsumeIntegralInRange<int32_t>(0, std::max(n - 1, 0) << 16); }
template <> void drive<&Olvane_HoriTextureStrip>() {
    const int32_t w = buffer(S.src).width, h = buffer(S.src).height;
    Olvane_HoriTextureStrip(any_int(), texel(w), texel(h), any_int(), texel(w), texel(h), any_int());
}
template <> void drive<&Olvane_VertTextureStrip>() {
    const int32_t w = buffer(S.src).width, h = buffer(S.src).height;
    Olvane_VertTextureStrip(any_int(), texel(w), texel(h), any_int(), texel(w), texel(h), any_int());
}
template <> void drive<&Olvane_Blit>() {
    int32_t s[4];
    rect_inside(buffer(S.src).width, buffer(S.src).height, s);
    Olvane_Blit(s[0], s[1], s[2], s[3], any_int(), any_int(), gen<uint32_t>(), any_int());
}
template <> void drive<&Olvane_BlitFX>() {
    int32_t s[4];
    rect_inside(buffer(S.src).width, buffer(S.src).height, s);
    Olvane_BlitFX(s[0], s[1], s[2], s[3], any_int(), any_int(), any_int(), gen<uint32_t>(), any_int(), gen<uint32_t>(),
                  any_int(), any_int());
}
// Effect lines: null stands for the library's own texel line.
template <> void drive<&TPD_AddTexelEffect>() {
    keep(TPD_AddTexelEffect(gen<OlvaneSpriteDrawMode *>(), any_int(), nullptr, nullptr, any_int(), any_int(), any_int(), any_int()));
}
template <> void drive<&TPD_Alloc>() {
    if (OlvaneSpriteDrawMode *m = TPD_Alloc()) S.modes.push_back(m);
}
template <> void drive<&TPD_BuildSpriteDrawMode>() {
    if (OlvaneSpriteDrawMode *m = TPD_BuildSpriteDrawMode(any_int(), gen<uint32_t>(), gen<uint32_t>(), any_int())) S.modes.push_back(m);
}
template <> void drive<&TPD_Free>() {
    OlvaneSpriteDrawMode *m = pick_or_null(S.modes);
    keep(TPD_Free(m));
    forget(S.modes, m);
}
// Raw memory by element size: blocks of exactly the bytes the call may touch.
int32_t element_bytes(int32_t code) {
    static constexpr int32_t kBytes[] = {1, 1, 2, 3, 4, 0, 0, 0};  // code 0: bytes
    return kBytes[code & 7];
}
int32_t address(std::vector<uint8_t> &b, size_t offset = 0) {
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(b.data() + offset));
}
template <> void drive<&CopyMemory>() {
    const size_t n = in().ConsumeIntegralInRange<size_t>(0, 300);
    std::vector<uint8_t> a = lend(n), b = lend(n);
    CopyMemory(address(a), address(b), int32_t(n));
    FUZZ_EXPECT(std::equal(b.begin(), b.begin() + long(n), a.begin()));
}
template <> void drive<&FillMemory>() {
    const int32_t size = in().ConsumeIntegralInRange<int32_t>(0, 9), count = in().ConsumeIntegralInRange<int32_t>(-2, 200);
    std::vector<uint8_t> b = lend(size_t(std::max(count, 0)) * size_t(element_bytes(size)));
    FillMemory(address(b), count, any_int(), size);
}
template <> void drive<&FillMemoryEx>() {
    const int32_t size = in().ConsumeIntegralInRange<int32_t>(0, 9), count = in().ConsumeIntegralInRange<int32_t>(-2, 60);
    const int32_t stride = in().ConsumeIntegralInRange<int32_t>(-5, 5), e = element_bytes(size);
    const size_t reach = count > 0 ? size_t(count - 1) * size_t(std::abs(stride)) * size_t(e) : 0;
    std::vector<uint8_t> b = lend(reach + size_t(e ? e : 1));
    FillMemoryEx(address(b, stride < 0 ? reach : 0), stride, count, any_int(), size);
}
template <> void drive<&Olvane_FindRunLength>() {
    static constexpr int32_t kSizes[] = {1, 2, 4, 3, 0};
    const int32_t size = kSizes[in().ConsumeIntegralInRange<size_t>(0, 4)], maximum = in().ConsumeIntegralInRange<int32_t>(-2, 100);
    const int32_t e = size == 3 || size == 0 ? 4 : size;
    std::vector<uint8_t> b(size_t(std::max(maximum, 1)) * size_t(e), uint8_t(in().ConsumeBool() ? 0xFF : 0));
    const bool back = in().ConsumeBool();
    const int32_t n = Olvane_FindRunLength(address(b, back ? b.size() - size_t(e) : 0), back ? -1 : 1, maximum, size, any_int());
    FUZZ_EXPECT(n >= 0 && n <= std::max(maximum, 0));
}

// ---- Drivers: windows, mouse and keyboard ----------------------------------

// The records are banks the host fills: window records name a window of the
// stand-in table (any bank is a safe window argument, the handle in it is
// looked up), mouse records hold the host's device pointer, so a mouse
// command gets one of the records made here, or a handle that is no bank
// large enough to be one.
// The records are banks the host fills: window records name a window of the
// stand-in table (any bank is a safe window argument, the handle in it is
// looked up), mouse records hold the host's device pointer, so a mouse
// command gets one of the records made here, or a handle that is no bank
// large enough to be one.
int32_t mouse_bank() {
    if (!g_mice.empty() && in().ConsumeIntegralInRange<int>(0, 7)) return pick(g_mice).bank;
    const int32_t h = any_int();
    return VM_BankSize(h) >= int32_t(sizeof(QuorbMouseRecord)) ? 0 : h;
}
void make_window_and_mouse() {
    if (const int32_t window = si::create_window(any_int(), any_int(), in().ConsumeIntegralInRange<int32_t>(0, 2000),
                                                 in().ConsumeIntegralInRange<int32_t>(0, 2000),
                                                 in().ConsumeBool() ? "fuzz" : nullptr, 0)) {
        g_windows.push_back(window);
        const int32_t bank = VM_Alloc(int32_t(sizeof(QuorbWindowRecord)) + in().ConsumeIntegralInRange<int32_t>(-1, 8));
        if (bank && si::fill_window_record(VM_BankPtr(bank), window)) S.seen.push_back(bank);
        S.seen.push_back(window);
    }
    if (in().ConsumeBool()) si::set_full_screen_size(any_int(), any_int());
    quorb::dx::IDirectInputDevice *device = si::create_mouse();
    if (!device) return;
    g_devices.push_back(device);
    const int32_t bank = VM_Alloc(int32_t(sizeof(QuorbMouseRecord)));
    auto *r = static_cast<QuorbMouseRecord *>(VM_BankPtr(bank));
    if (!r) return;
    r->width = any_int(), r->height = any_int();
    r->device_present = in().ConsumeIntegralInRange<int>(0, 3) != 0;
    r->device = device;
    r->hold = in().ConsumeIntegralInRange<int>(0, 3) == 0;
    for (int n = in().ConsumeIntegralInRange<int>(0, 4); n > 0; --n) {
        if (in().ConsumeIntegralInRange<int>(0, 3) == 0) {
            static constexpr quorb::dx::HResult kErrors[] = {quorb::dx::DIERR_INPUTLOST, quorb::dx::DIERR_NOTACQUIRED,
                                                             quorb::dx::DIERR_INVALIDPARAM};
            si::mouse_push_error(device, kErrors[in().ConsumeIntegralInRange<size_t>(0, 2)]);
        } else {
            quorb::dx::DIMOUSESTATE st{any_int(), any_int(), any_int(), {}};
            for (uint8_t &b : st.buttons) b = in().ConsumeIntegral<uint8_t>();
            si::mouse_push_state(device, st);
        }
    }
    if (in().ConsumeBool()) si::mouse_add_motion(device, any_int(), any_int(), any_int());
    g_mice.push_back({bank, device});
}
void release_windows_and_mice() {
    for (quorb::dx::IDirectInputDevice *d : g_devices) d->Release();
    for (int32_t w : g_windows) si::destroy_window(w);
    g_mice.clear(), g_devices.clear(), g_windows.clear();
}
template <auto Fn>
void mouse_command() {
    keep(Fn(mouse_bank()));
}
template <> void drive<&Quorb_MouseAquire>() { mouse_command<&Quorb_MouseAquire>(); }
template <> void drive<&Quorb_MouseUpdateInputState>() { mouse_command<&Quorb_MouseUpdateInputState>(); }
template <> void drive<&Quorb_MouseButton>() { mouse_command<&Quorb_MouseButton>(); }
template <> void drive<&Quorb_MouseX>() { mouse_command<&Quorb_MouseX>(); }
template <> void drive<&Quorb_MouseY>() { mouse_command<&Quorb_MouseY>(); }
template <> void drive<&Quorb_MouseZ>() { mouse_command<&Quorb_MouseZ>(); }
template <> void drive<&Quorb_MouseMoveX>() { mouse_command<&Quorb_MouseMoveX>(); }
template <> void drive<&Quorb_MouseMoveY>() { mouse_command<&Quorb_MouseMoveY>(); }
template <> void drive<&Quorb_MouseMoveZ>() { mouse_command<&Quorb_MouseMoveZ>(); }
template <> void drive<&Quorb_SetKeyboardState>() {
    // The state is size bytes of the host's (or none).
    const int32_t size = in().ConsumeIntegralInRange<int>(0, 7) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(0, 300);
    if (in().ConsumeIntegralInRange<int>(0, 7) == 0) {
        FUZZ_EXPECT(Quorb_SetKeyboardState(nullptr, size) == 0);
        return;
    }
    const size_t n = size_t(std::clamp(size, 0, 4096));
    std::vector<uint8_t> state = lend(n);
    const int32_t taken = Quorb_SetKeyboardState(state.data(), int32_t(n));
    FUZZ_EXPECT(taken >= 0 && taken <= std::min<int32_t>(int32_t(n), 256));
    const int32_t key = Quorb_KeyStateFKEYS();
    FUZZ_EXPECT(key >= 0 && key <= 12);
}

// ---- Drivers: maps, segments and meshes -------------------------------------

void segment(float s[4]) {
    for (int k = 0; k < 4; ++k) s[k] = in().ConsumeBool() ? float(in().ConsumeIntegralInRange<int32_t>(-8, 8)) : any_float();
}
template <> void drive<&Math_LinesHit>() {
    float a[4], b[4];
    segment(a), segment(b);
    const int32_t hit = Math_LinesHit(a, b);
    FUZZ_EXPECT(hit == 0 || hit == 1);
}
template <> void drive<&Math_LinesIntersect>() {
    float a[4], b[4], point[2] = {-7.0f, -7.0f};
    segment(a), segment(b);
    const int32_t hit = Math_LinesIntersect(a, b, point);
    FUZZ_EXPECT(hit == 1 || (hit == 0 && point[0] == -7.0f && point[1] == -7.0f));
    FUZZ_EXPECT(hit == Math_LinesHit(a, b));
}
// A mesh as a host fills it: a record bank, a vertex bank and a face bank
// (counts and indexes random: the VM cuts them to the banks).
int32_t make_mesh() {
    const int32_t vertices = in().ConsumeIntegralInRange<int32_t>(0, 12), faces = in().ConsumeIntegralInRange<int32_t>(0, 6);
    const int32_t mesh = VM_Alloc(int32_t(sizeof(QuorbMeshRecord)));
    const int32_t vb = VM_Alloc(vertices * int32_t(sizeof(QuorbMeshVertex)));
    const int32_t fb = VM_Alloc(faces * int32_t(sizeof(QuorbMeshFace)));
    auto *r = static_cast<QuorbMeshRecord *>(VM_BankPtr(mesh));
    if (!r) return 0;  // no memory, or the manager closed
    r->vertex_count = in().ConsumeIntegralInRange<int>(0, 7) == 0 ? any_int() : vertices;
    r->vertex_bank = vb;
    r->face_count = in().ConsumeIntegralInRange<int>(0, 7) == 0 ? any_int() : faces;
    r->face_bank = fb;
    r->cull = in().ConsumeBool();
    if (auto *v = static_cast<QuorbMeshVertex *>(VM_BankPtr(vb)))
        for (int32_t i = 0; i < vertices; ++i)
            v[i] = {any_float(), any_float(), float(in().ConsumeIntegralInRange<int32_t>(-20, 400)), {any_int(), any_int(), any_int()}};
    if (auto *f = static_cast<QuorbMeshFace *>(VM_BankPtr(fb)))
        for (int32_t i = 0; i < faces; ++i) {
            f[i].corners = in().ConsumeIntegralInRange<int>(0, 7) == 0 ? any_int() : in().ConsumeIntegralInRange<int32_t>(3, 4);
            for (auto &c : f[i].corner)
                c = {in().ConsumeIntegralInRange<int>(0, 7) == 0 ? any_int() : index_below(vertices), any_float(), any_float(),
                     gen<uint32_t>(), 0};
        }
    S.seen.push_back(mesh);
    return mesh;
}
int32_t mesh_arg() { return in().ConsumeIntegralInRange<int>(0, 3) ? make_mesh() : any_int(); }
QuorbCamera camera() {
    QuorbCamera c{};
    c.x = any_float(), c.y = any_float(), c.z = any_float();
    c.angle_x = any_float(), c.angle_y = any_float(), c.angle_z = any_float();
    c.mode = in().ConsumeIntegralInRange<int32_t>(-1, 2);
    c.plane_rotation_off = in().ConsumeBool();
    c.scale_x = any_float(), c.scale_y = any_float(), c.centre_x = any_float(), c.centre_y = any_float();
    return c;
}
template <> void drive<&VM_MeshProjectVertex>() {
    const int32_t mesh = mesh_arg();
    const QuorbCamera c = camera();
    keep(VM_MeshProjectVertex(mesh, &c, any_int()));
}
template <> void drive<&VM_MeshTranslateToVertexCache>() {
    const int32_t mesh = mesh_arg();
    const QuorbCamera c = camera();
    const int32_t n = VM_MeshTranslateToVertexCache(mesh, in().ConsumeIntegralInRange<int>(0, 7) ? &c : nullptr);
    FUZZ_EXPECT(n >= 0 && n % 3 == 0 && n <= QUORB_MESH_MAX_TRIANGLE_VERTICES);
}

// ---- Drivers: rectangle effects ----------------------------------------------

template <> void drive<&Olvane_MirrorRect>() {
    // Cut to the destination viewport by the library.
    const int32_t rect[4] = {any_int(), any_int(), any_int(), any_int()};
    Olvane_MirrorRect(in().ConsumeIntegralInRange<int>(0, 7) ? rect : nullptr, any_int(), any_int());
}
template <> void drive<&Olvane_CopyRect_MoveMapBlk>() {
    // row holds x2 - x1 words.
    const int32_t x1 = in().ConsumeIntegralInRange<int32_t>(-60, 100), x2 = in().ConsumeIntegralInRange<int32_t>(-60, 100);
    std::vector<uint32_t> row(size_t(std::max(x2 - x1, 1)));
    const int32_t y1 = any_int(), y2 = any_int();
    OlvaneSurfaceDesc *src = gen<OlvaneSurfaceDesc *>(), *dst = gen<OlvaneSurfaceDesc *>();
    const int32_t met = Olvane_CopyRect_MoveMapBlk(src, x1, y1, x2, y2, dst, any_int(), any_int(),
                                                   in().ConsumeIntegralInRange<int>(0, 7) ? row.data() : nullptr,
                                                   gen<uint32_t>());
    FUZZ_EXPECT(met == 0 || met == 1);
}

int32_t address_of(const void *p) { return static_cast<int32_t>(reinterpret_cast<uintptr_t>(p)); }

// ---- Drivers: span buffers, collision and shapes ------------------------------

// Buffers the builders filled, each of the size the header's formulas give,
// for the comparisons; the textured ones read the source buffer they were
// built over (all three buffers live as long as the input).
std::vector<std::vector<int32_t>> g_filled, g_textured;
constexpr int32_t kShapeRows = 48;  // above every buffer height: covers any viewport
std::vector<int32_t> g_shape_table(1 + kShapeRows);
std::vector<uint8_t> g_shape_pool;
bool g_shape_set = false;

void keep_span(std::vector<std::vector<int32_t>> &pool, std::vector<int32_t> &&b) {
    if (pool.size() < 8) pool.push_back(std::move(b));
    else pool[in().ConsumeIntegralInRange<size_t>(0, pool.size() - 1)] = std::move(b);
}
int32_t span_coord() {
    return in().ConsumeIntegralInRange<int>(0, 15) == 0 ? in().ConsumeIntegralInRange<int32_t>(-32768, 32767)
                                                        : in().ConsumeIntegralInRange<int32_t>(-30, 70);
}
// A collision vertex buffer of 32 words; y within a few thousand rows of 0
// (the buffers are sized from it), u and v inside the source buffer.
std::vector<int32_t> vertex_buffer(int32_t &count) {
    std::vector<int32_t> v(32);
    count = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? in().ConsumeIntegralInRange<int32_t>(-2, 10)
                                                         : in().ConsumeIntegralInRange<int32_t>(1, 8);
    const Buffer &src = buffer(S.src);
    for (int k = 0; k < 8; ++k) {
        v[size_t(k)] = span_coord();
        v[size_t(8 + k)] = in().ConsumeIntegralInRange<int>(0, 31) == 0 ? in().ConsumeIntegralInRange<int32_t>(-3000, 3000)
                                                                        : in().ConsumeIntegralInRange<int32_t>(-30, 70);
        v[size_t(16 + k)] = in().ConsumeIntegralInRange<int32_t>(-4, src.width - 1);
        v[size_t(24 + k)] = in().ConsumeIntegralInRange<int32_t>(-4, src.height - 1);
    }
    return v;
}
int64_t y_extent(const std::vector<int32_t> &v, int32_t count) {
    if (count < 1 || count > OLVANE_SPAN_MAX_VERTICES) return -1;
    const auto y = v.begin() + 8;
    return int64_t(*std::max_element(y, y + count)) - *std::min_element(y, y + count);
}
template <> void drive<&CreateSpanCollision_Polygon>() {
    int32_t count;
    const std::vector<int32_t> v = vertex_buffer(count);
    std::vector<int32_t> f(size_t(3 + 3 * std::max<int64_t>(y_extent(v, count), 0)), 0x5A5A5A5A);
    CreateSpanCollision_Polygon(in().ConsumeIntegralInRange<int>(0, 15) ? v.data() : nullptr, count, f.data());
    FUZZ_EXPECT(f[0] >= 0 && 3 + 3 * int64_t(f[0]) <= int64_t(f.size()));
    keep_span(g_filled, std::move(f));
}
template <> void drive<&CreateSpanCollision_Rect>() {
    const int32_t x1 = span_coord(), y1 = span_coord(), x2 = span_coord(), y2 = span_coord();
    std::vector<int32_t> f(size_t(3 + 3 * std::abs(int64_t(y2) - y1)));
    CreateSpanCollision_Rect(f.data(), x1, y1, x2, y2);
    keep_span(g_filled, std::move(f));
}
template <> void drive<&CreateSpanCollision_Line>() {
    const int32_t x1 = span_coord(), y1 = span_coord(), x2 = span_coord(), y2 = span_coord();
    std::vector<int32_t> f(size_t(3 + 3 * (std::abs(int64_t(y2) - y1) + 1)));
    CreateSpanCollision_Line(f.data(), x1, y1, x2, y2);
    keep_span(g_filled, std::move(f));
}
template <> void drive<&CreateSpanCollision_Ellipse>() {
    const int32_t cx = span_coord(), cy = span_coord();
    const int32_t rx = in().ConsumeIntegralInRange<int32_t>(-3, 60), ry = in().ConsumeIntegralInRange<int32_t>(-3, 60);
    std::vector<int32_t> f(size_t(3 + 3 * std::max(0, 2 * ry - 1)));
    CreateSpanCollision_Ellipse(f.data(), cx, cy, rx, ry);
    keep_span(g_filled, std::move(f));
}
template <> void drive<&Olvane_SpanBufferCollisionPolygon>() {
    int32_t count;
    const std::vector<int32_t> v = vertex_buffer(count);
    const int64_t extent = y_extent(v, count);
    std::vector<int32_t> t(size_t(6 + 7 * (extent < 0 ? 1 : extent + 1)), 0x5A5A5A5A);
    Olvane_SpanBufferCollisionPolygon(in().ConsumeIntegralInRange<int>(0, 15) ? v.data() : nullptr, count, t.data(),
                                      gen<uint32_t>());
    keep_span(g_textured, std::move(t));
}
const int32_t *span_arg(const std::vector<std::vector<int32_t>> &pool) {
    if (pool.empty() || in().ConsumeIntegralInRange<int>(0, 15) == 0) return nullptr;
    return pool[in().ConsumeIntegralInRange<size_t>(0, pool.size() - 1)].data();
}
template <auto Fn>
void compare(const std::vector<std::vector<int32_t>> &a, const std::vector<std::vector<int32_t>> &b) {
    const int32_t *x = span_arg(a), *y = span_arg(b);
    const int32_t hit = Fn(x, y);
    FUZZ_EXPECT(hit == 0 || hit == 1);
}
template <> void drive<&Olvane_CompareTexturedSpans>() { compare<&Olvane_CompareTexturedSpans>(g_textured, g_textured); }
template <> void drive<&Olvane_CompareFilledToTexturedSpans>() {
    compare<&Olvane_CompareFilledToTexturedSpans>(g_filled, g_textured);
}
template <> void drive<&Olvane_CompareFilledSpans>() { compare<&Olvane_CompareFilledSpans>(g_filled, g_filled); }
template <> void drive<&Olvane_DrawSpansEdges>() { Olvane_DrawSpansEdges(span_arg(g_textured)); }

// Shapes: the fuzzer's row table of 1 + kShapeRows words and a node pool;
// an edge or crossing is added only while the pool has room for what it may
// store (a host sizes its pool for its shapes).
void reset_shape_table() {
    std::fill(g_shape_table.begin(), g_shape_table.end(), 0);
    g_shape_table[0] = in().ConsumeIntegralInRange<int>(0, 15) == 0 ? in().ConsumeIntegralInRange<int32_t>(-24, 24) : 12;
}
template <> void drive<&Shape_Set_Buffers>() {
    if (in().ConsumeIntegralInRange<int>(0, 7) == 0) {
        FUZZ_EXPECT(Shape_Set_Buffers(nullptr, nullptr) == nullptr);
        g_shape_set = false;
        return;
    }
    g_shape_pool.assign(size_t(12 * in().ConsumeIntegralInRange<int32_t>(1, 200)), 0);
    reset_shape_table();
    FUZZ_EXPECT(Shape_Set_Buffers(g_shape_table.data(), g_shape_pool.data()) == g_shape_table.data());
    g_shape_set = true;
}
int64_t shape_room() {
    if (!g_shape_set) return INT64_MAX;  // nothing is stored
    return (int64_t(g_shape_pool.size()) - std::max(g_shape_table[0], 0)) / 12;
}
template <> void drive<&Shape_AddVert>() {
    if (shape_room() >= 1) Shape_AddVert(any_float(), in().ConsumeIntegralInRange<int32_t>(-3, kShapeRows - 1));
}
template <> void drive<&Shape_BufferEdge>() {
    const int32_t top = in().ConsumeIntegralInRange<int32_t>(-20, kShapeRows), bottom = in().ConsumeIntegralInRange<int32_t>(-20, kShapeRows);
    if (shape_room() < int64_t(std::max(bottom, 0)) - std::max(top, 0)) return;
    auto y = [] { return in().ConsumeBool() ? float(in().ConsumeIntegralInRange<int32_t>(-30, 70)) : any_float(); };
    Shape_BufferEdge(any_float(), y(), any_float(), y(), top, bottom);
}
template <> void drive<&CreateSpanCollision_ShapeSpanBuffer>() {
    // Crossings stored so far bound the rows: (free offset - 12) / 12.
    const int32_t top = in().ConsumeIntegralInRange<int32_t>(-5, kShapeRows), bottom = in().ConsumeIntegralInRange<int32_t>(-5, kShapeRows);
    const int64_t crossings = g_shape_set ? std::max<int64_t>(g_shape_table[0] - 12, 0) / 12 : 0;
    std::vector<int32_t> f(size_t(3 + 3 * (crossings / 2)));
    keep(CreateSpanCollision_ShapeSpanBuffer(f.data(), any_int(), top, any_int(), bottom,
                                             g_shape_set && in().ConsumeIntegralInRange<int>(0, 7) ? g_shape_table.data() : nullptr, 0));
    keep_span(g_filled, std::move(f));
}
template <> void drive<&Olvane_Draw_Shape_Span_Buffer>() {
    Olvane_Draw_Shape_Span_Buffer(g_shape_set && in().ConsumeIntegralInRange<int>(0, 7) ? g_shape_table.data() + 1 : nullptr,
                                  any_int(), gen<uint32_t>(), any_int());
}
// The VM's form takes the heads as an address and draws on the current
// surface: heads for rows 0 .. its viewport's bottom - 1, the shape's rows
// first (a host's table covers the surfaces it draws on).
template <> void drive<&Quorb_DrawShape>() {
    const QuorbViewport *v = Quorb_SurfaceGetViewportPtr(Quorb_GetCurrentSurface());
    std::vector<int32_t> heads(size_t(std::clamp(v ? v->bottom : 0, kShapeRows, 1 << 16)), 0);
    std::copy(g_shape_table.begin() + 1, g_shape_table.end(), heads.begin());
    const bool none = !g_shape_set || in().ConsumeIntegralInRange<int>(0, 7) == 0;
    Quorb_DrawShape(none ? 0 : address_of(heads.data()), any_int(), any_int(), any_int());
}
void reset_spans() {
    g_filled.clear(), g_textured.clear();
    Shape_Set_Buffers(nullptr, nullptr);
    g_shape_set = false;
}

// ---- Drivers: vertex lists and the fast calculator ---------------------------

// Vertex arrays of count vertices stride bytes apart, exactly as long as the
// last vertex reaches; strides from the vertex size up.
struct Vertices {
    std::vector<uint8_t> bytes;
    int32_t stride;
};
Vertices vertex_array(int32_t count, int32_t size) {
    const int32_t stride = size + 4 * in().ConsumeIntegralInRange<int32_t>(0, 3);
    Vertices v{std::vector<uint8_t>(size_t(std::max(count - 1, 0)) * size_t(stride) + size_t(size)), stride};
    for (size_t i = 0; i + 4 <= v.bytes.size(); i += 4) {
        const float f = any_float();
        std::memcpy(&v.bytes[i], &f, 4);
    }
    return v;
}
int32_t vertex_count() {
    return in().ConsumeIntegralInRange<int>(0, 15) == 0 ? in().ConsumeIntegralInRange<int32_t>(-3, 0)
                                                        : in().ConsumeIntegralInRange<int32_t>(1, 40);
}
OlvaneTransform transform() {
    OlvaneTransform t{};
    t.x = any_float(), t.y = any_float(), t.z = any_float();
    t.angle_x = any_float(), t.angle_y = any_float(), t.angle_z = any_float();
    t.scale_x = any_float(), t.scale_y = any_float(), t.scale_z = any_float();
    t.order = in().ConsumeIntegralInRange<int32_t>(-1, 2), t.output = in().ConsumeIntegralInRange<int32_t>(-1, 2);
    t.project_x = any_float(), t.project_y = any_float();
    return t;
}
template <> void drive<&Rotate2DVertexList>() {
    const int32_t n = vertex_count();
    Vertices s = vertex_array(n, 8), d = vertex_array(n, 8);
    Rotate2DVertexList(s.bytes.data(), s.stride, d.bytes.data(), d.stride, any_float(), any_float(), any_float(),
                       any_float(), any_float(), n - 1);
}
template <auto Fn>
void rotate_xyz() {
    const int32_t n = vertex_count();
    Vertices s = vertex_array(n, 12), d = vertex_array(n, 12);
    // In place as well: the same array and stride.
    void *out = in().ConsumeBool() ? static_cast<void *>(s.bytes.data()) : d.bytes.data();
    Fn(s.bytes.data(), s.stride, out, out == s.bytes.data() ? s.stride : d.stride, any_float(), any_float(), any_float(),
       any_float(), any_float(), any_float(), n);
}
template <> void drive<&RotateVertexListXYZ>() { rotate_xyz<&RotateVertexListXYZ>(); }
template <> void drive<&RotateVertexListZYX>() { rotate_xyz<&RotateVertexListZYX>(); }
template <> void drive<&RotateVertexList>() {
    const OlvaneTransform t = transform();
    const int32_t n = vertex_count();
    // Output 1 writes five floats per vertex, every other value three at most.
    Vertices s = vertex_array(n, 12), d = vertex_array(n, t.output == 1 ? 20 : 12);
    RotateVertexList(in().ConsumeIntegralInRange<int>(0, 15) ? &t : nullptr, s.bytes.data(), s.stride, d.bytes.data(),
                     d.stride, n);
}
template <> void drive<&RotateVertexListToCamera>() {
    const OlvaneTransform c = transform(), o = transform();
    const int32_t n = vertex_count();
    Vertices s = vertex_array(n, 12), d = vertex_array(n, 20);
    RotateVertexListToCamera(&c, &o, s.bytes.data(), s.stride, d.bytes.data(), d.stride, n);
}
template <> void drive<&SceneVert_iXYcombined>() {
    int32_t record[5] = {9, 9, 9, 9, 9};
    const int32_t a = any_int(), b = any_int();
    FUZZ_EXPECT(SceneVert_iXYcombined(record, a, b) == record && record[0] == a && record[3] == a && record[1] == b &&
                record[4] == b && record[2] == 9);
    FUZZ_EXPECT(SceneVert_iXYcombined(nullptr, a, b) == nullptr);
}
// A program as the compiler makes it: word 0 a variable, then per step a
// code and (for a code with an operand) a variable; unknown codes take one
// word. Variable indexes are the caller's to keep in range.
template <> void drive<&Quorb_FastCalc>() {
    const int32_t vars = in().ConsumeIntegralInRange<int32_t>(1, 12), steps = in().ConsumeIntegralInRange<int32_t>(0, 24);
    std::vector<float> v(static_cast<size_t>(vars));
    for (float &f : v) f = any_float();
    static constexpr int32_t kCodes[] = {1, 2, 3, 4, 5, 6, 10, 21, 22, 23, 24, 31, 32, 33, 34, 41, 42, 43, 44,
                                         51, 52, 53, 54, 61, 62, 63, 64, 0, 7, 11, 70, -1};
    std::vector<int32_t> program{index_below(vars)};
    for (int32_t k = 0; k < steps; ++k) {
        const int32_t c = kCodes[in().ConsumeIntegralInRange<size_t>(0, std::size(kCodes) - 1)];
        program.push_back(c);
        if (c == 5 || c == 6 || c == 10 || (c > 0 && c % 10 >= 1 && c % 10 <= 4 && c / 10 != 1 && c / 10 <= 6))
            program.push_back(index_below(vars));
    }
    Quorb_FastCalc(v.data(), program.data(), steps);
    FUZZ_EXPECT(Quorb_FastCalc(nullptr, program.data(), steps) == 0.0f);
}

struct Entry {
    const char *name;
    void (*run)();
};
#define FUZZ_ENTRY(ret, name, bytes, params) {#name, &drive<&name>},
constexpr Entry kVm[] = {QUORB_VM_EXPORTS(FUZZ_ENTRY)};
constexpr Entry kGfx[] = {QUORB_OLVANE_EXPORTS(FUZZ_ENTRY)};
#undef FUZZ_ENTRY

// QUORB_FUZZ_ONLY=prefix,prefix,... limits the calls to the exports whose
// names start with one of them (a family run); the host's set-up and
// close-down stay as they are.
std::vector<const Entry *> g_vm_entries, g_gfx_entries;
void choose_entries() {
    const char *only = std::getenv("QUORB_FUZZ_ONLY");
    std::vector<std::string> prefixes;
    for (std::string rest = only ? only : ""; !rest.empty();) {
        const size_t comma = rest.find(',');
        if (comma) prefixes.push_back(rest.substr(0, comma));
        rest = comma == std::string::npos ? "" : rest.substr(comma + 1);
    }
    auto wanted = [&](const char *name) {
        return prefixes.empty() || std::any_of(prefixes.begin(), prefixes.end(),
                                               [&](const std::string &p) { return std::strncmp(name, p.c_str(), p.size()) == 0; });
    };
    for (const Entry &e : kVm)
        if (wanted(e.name)) g_vm_entries.push_back(&e);
    for (const Entry &e : kGfx)
        if (wanted(e.name)) g_gfx_entries.push_back(&e);
    if (g_vm_entries.empty() && g_gfx_entries.empty()) {
        std::fprintf(stderr, "QUORB_FUZZ_ONLY names no export\n");
        std::abort();
    }
}

si::Screen g_screen{};
int32_t g_baseline_objects = 0;

void remove_files() {
    if (DIR *d = opendir(".")) {
        while (dirent *e = readdir(d))
            if (std::strcmp(e->d_name, ".") && std::strcmp(e->d_name, "..")) unlink(e->d_name);
        closedir(d);
    }
}

std::string g_folder;

void start_up() {
    // Files the programs write land in a folder of the fuzzer's own, removed
    // with what is left in it at exit.
    const char *tmp = std::getenv("TMPDIR");
    g_folder = std::string(tmp && *tmp ? tmp : "/tmp") + "/quorb_fuzz_exports_XXXXXX";
    if (!mkdtemp(g_folder.data()) || chdir(g_folder.c_str()) != 0) std::abort();
    std::atexit([] {
        remove_files();
        rmdir(g_folder.c_str());
    });
    if (Olvane_Init_Lib() != 1) std::abort();
    if (!si::open_screen(4, 96, 64, &g_screen)) std::abort();
    g_baseline_objects = si::live_objects();
    S.trace = std::getenv("QUORB_FUZZ_TRACE") != nullptr;
    choose_entries();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    static const bool started = (start_up(), true);
    (void)started;
    FuzzedDataProvider provider(data, size);
    S.in = &provider;

    // The host's start-up: memory manager, its screen current, its buffers.
    Quorb_Randomize(1);
    Olvane_SetInkAlpha(255);
    Olvane_SetMMXState(in().ConsumeBool());
    FUZZ_EXPECT(VM_OpenMemoryManager(in().ConsumeIntegralInRange<int32_t>(1, 300)) != 0);
    S.screen = VM_TypedAlloc(static_cast<int32_t>(sizeof(QuorbScreenRecord)), 8, 0);
    FUZZ_EXPECT(S.screen > 0 && si::fill_screen_record(VM_BankPtr(S.screen), g_screen));
    Quorb_SetCurrentSurface(S.screen);
    S.seen.assign(1, S.screen);
    const int32_t w = in().ConsumeIntegralInRange<int32_t>(1, 40), h = in().ConsumeIntegralInRange<int32_t>(1, 40);
    for (Buffer &b : S.buffers) b.make(w, h, in().ConsumeIntegralInRange<int32_t>(0, 5), in().ConsumeBool(), 4);
    S.dest = 0, S.src = 1, S.blend = 2;
    S.dest_format = S.src_format = S.blend_format = 4;
    S.vp[0] = S.vp[1] = 0, S.vp[2] = w, S.vp[3] = h;
    apply_buffers();
    reset_spans();
    make_window_and_mouse();

    for (int calls = 0; calls < 64 && provider.remaining_bytes() > 0; ++calls) {
        const bool vm = g_gfx_entries.empty() || (!g_vm_entries.empty() && in().ConsumeBool());
        const std::vector<const Entry *> &from = vm ? g_vm_entries : g_gfx_entries;
        const Entry &e = *from[in().ConsumeIntegralInRange<size_t>(0, from.size() - 1)];
        if (S.trace) std::fprintf(stderr, "%s\n", e.name);
        e.run();
        // The VM's drawing commands point the library at their own surfaces;
        // the host points it back at its buffers before it draws itself.
        if (vm) apply_buffers();
    }

    // The host's close-down: what it made, it gives back.
    for (int32_t ch : S.channels) VM_FileClose(ch);
    for (int32_t image : S.images) Quorb_ImageDelete(image);
    for (const Program &g : S.programs) VM_DeleteProgram(g.p);
    for (int32_t *l : S.lists) LinkList_Delete(l);
    for (auto &c : S.caches) Destory_VM_StringCache(c.first);
    for (const Desc &d : S.descs) Olvane_FreeSurfaceDesc(d.d);
    for (OlvaneSpriteDrawMode *m : S.modes) TPD_Free(m);
    for (const Block &b : S.blocks) Quorb_FreeMem(b.address);
    S.channels.clear(), S.images.clear(), S.programs.clear(), S.lists.clear(), S.caches.clear();
    S.descs.clear(), S.modes.clear(), S.blocks.clear();
    Quorb_SetCurrentSurface(0);
    Quorb_UnLockSurface(S.screen);
    // A screen bank freed while locked leaves the display locked.
    if (si::surface_locked(g_screen.display)) g_screen.display->Unlock(nullptr);
    g_mice.clear();
    free_all_banks();
    VM_CloseMemoryManager();
    release_windows_and_mice();
    reset_spans();
    if (S.wrote_files) remove_files(), S.wrote_files = false;
    // Every DirectDraw object the VM made for the images is released again.
    FUZZ_EXPECT_EQ(si::live_objects(), g_baseline_objects);
    return 0;
}
