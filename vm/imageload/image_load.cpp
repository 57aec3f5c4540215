// The picture-file exports: a file channel as the loaders' source, plain
// banks as their memory. The pure decoders live in decode/; this glue is
// kept out of the standalone builds (fuzzing, unit tests, benchmarks).
#include "banks/bank_table.h"
#include "files/channel.h"
#include "imageload/decode/loader.h"
#include "quorb_vm.h"

namespace qi = quorb::imageload;
namespace bk = quorb::banks;
namespace fl = quorb::files;

namespace {

// Reads at the channel's current position and advances it; a short read is
// how the loaders see the end of the file.
class ChannelSource final : public qi::Source {
public:
    explicit ChannelSource(int32_t channel) : channel_(channel) {}
    int32_t read(void *dst, int32_t count) override { return count > 0 ? fl::read(channel_, dst, count) : 0; }
    int32_t tell() override { return fl::tell(channel_); }
    void seek(int32_t pos) override { fl::seek(channel_, pos); }

private:
    int32_t channel_;
};

// Plain banks (type 0), zero-filled as the loaders need. A handle whose
// memory cannot be had is given back at once, so a refused request leaves
// no empty handle behind. Bank memory does not move when the table grows,
// so the pointer holds for the whole load.
class BankMemory final : public qi::Memory {
public:
    qi::Block acquire(uint32_t size) override {
        if (size > qi::kMaxBlock) return {};
        const int32_t handle = bk::allocate_or_zero(static_cast<int32_t>(size), bk::kPlain, 0);
        const bk::Bank *b = bk::find(handle);
        if (!b) return {};
        return {handle, b->memory};
    }
    void release(const qi::Block &block) override { bk::release(block.id); }
};

}  // namespace

QUORB_API(int32_t) VM_Image_Load(int32_t name) {
    qi::ImageLoadState &state = qi::image_load_state;
    for (int32_t &v : state.last_load) v = 0;  // cleared even when nothing is read
    // Without the bank table there is no name to read and nowhere to put pixels.
    if (!bk::is_open()) return 0;
    // The file commands turn the string into a file name, one rule for all.
    if (!VM_FileExist(name)) return 0;
    const int32_t size = VM_FileSize(name);
    const int32_t channel = VM_FileRead(name);
    if (!channel) return 0;
    ChannelSource src(channel);
    BankMemory mem;
    const qi::Block picture = qi::load_image(src, size, mem, state);
    fl::close(channel);
    return picture.id;  // 0 when every loader refused
}

QUORB_API(int32_t) VM_Image_QueryLastLoad(int32_t which) { return qi::query_last_load(qi::image_load_state, which); }
