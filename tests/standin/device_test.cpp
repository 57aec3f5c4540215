// The stand-in Direct3D device: texture formats offered in order until the
// callback says stop.
#include <vector>

#include "helpers.h"

namespace quorb::standin::test {
namespace {

using dx::DDPIXELFORMAT;
using dx::HResult;

struct Seen {
    std::vector<DDPIXELFORMAT> formats;
    // The default is high enough that the lists in these tests run to their end.
    size_t stop_after = 1000;
};

HResult QUORB_DX_CALL record(DDPIXELFORMAT *pf, void *context) {
    auto *seen = static_cast<Seen *>(context);
    // The format is stored before it is overwritten below, so the list holds what the device
    // offered.
    seen->formats.push_back(*pf);
    pf->rgb_bit_count = 99;  // must not reach the device's list
    // The count includes the format just stored: with stop_after = 2 the second call cancels and
    // two formats have been seen.
    return seen->formats.size() >= seen->stop_after ? dx::D3DENUMRET_CANCEL : dx::D3DENUMRET_OK;
}

// How a caller picks a texture format for a display of a given depth: the
// first plain RGB format of that depth without alpha.
struct Choice {
    uint32_t depth;
    DDPIXELFORMAT chosen;
};

HResult QUORB_DX_CALL choose(DDPIXELFORMAT *pf, void *context) {
    auto *c = static_cast<Choice *>(context);
    // Formats that are not plain RGB, carry alpha or have another depth are passed over by asking
    // for the next one.
    if ((pf->flags & (dx::DDPF_NOT_RGB_COLOUR | dx::DDPF_ALPHAPIXELS)) || pf->fourcc || pf->rgb_bit_count != c->depth)
        return dx::D3DENUMRET_OK;
    c->chosen = *pf;
    return dx::D3DENUMRET_CANCEL;
}

// Sixteen bits with five for each colour and the top bit for alpha. The leading 32 is the size of
// the structure in bytes.
constexpr DDPIXELFORMAT argb1555{32, dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS, 0, 16, 0x7C00, 0x03E0, 0x1F, 0x8000};

class Device : public StandinTest {};

TEST_F(Device, OffersItsFormatsInOrderUntilCancelled) {
    const DDPIXELFORMAT list[] = {argb1555, dx::pixel_format_of(1), dx::pixel_format_of(4)};
    auto *device = create_device(list, 3);
    ASSERT_NE(device, nullptr);
    Seen all;
    ASSERT_EQ(device->EnumTextureFormats(record, &all), dx::D3D_OK);
    ASSERT_EQ(all.formats.size(), 3u);
    EXPECT_EQ(all.formats[0].alpha_mask, 0x8000u);
    EXPECT_EQ(dx::format_code(all.formats[1]), 1);
    EXPECT_EQ(dx::format_code(all.formats[2]), 4);

    Seen two;
    two.stop_after = 2;
    ASSERT_EQ(device->EnumTextureFormats(record, &two), dx::D3D_OK);
    ASSERT_EQ(two.formats.size(), 2u);
    EXPECT_EQ(two.formats[1].rgb_bit_count, 16u);  // the callback's scribble stayed in its copy

    EXPECT_EQ(device->EnumTextureFormats(nullptr, &two), dx::DDERR_INVALIDPARAMS);
    ASSERT_TRUE(fail_next(device, Method::EnumTextureFormats, dx::DDERR_GENERIC));
    Seen none;
    // The injected error comes back before any format is offered, so the callback never runs.
    EXPECT_EQ(device->EnumTextureFormats(record, &none), dx::DDERR_GENERIC);
    EXPECT_TRUE(none.formats.empty());
    // The refused null callback and the injected failure count as calls too, which makes four.
    EXPECT_EQ(calls(device, Method::EnumTextureFormats), 4);
    device->Release();
}

TEST_F(Device, FormatListCanBeReplacedWithinItsLimits) {
    auto *device = create_device(nullptr, 0);
    ASSERT_NE(device, nullptr);
    Seen seen;
    ASSERT_EQ(device->EnumTextureFormats(record, &seen), dx::D3D_OK);
    // An empty list is a success without callbacks. Seen stays empty, so it can be used again
    // below for an exact count.
    EXPECT_TRUE(seen.formats.empty());

    std::vector<DDPIXELFORMAT> many(max_texture_formats + 1, argb1555);
    // Refused are one entry too many, a null list with a non-zero count, and a negative count.
    // create_device keeps the same upper limit and returns null.
    EXPECT_FALSE(set_texture_formats(device, many.data(), max_texture_formats + 1));
    EXPECT_FALSE(set_texture_formats(device, nullptr, 2));
    EXPECT_FALSE(set_texture_formats(device, many.data(), -1));
    EXPECT_EQ(create_device(many.data(), max_texture_formats + 1), nullptr);
    ASSERT_TRUE(set_texture_formats(device, many.data(), max_texture_formats));
    ASSERT_EQ(device->EnumTextureFormats(record, &seen), dx::D3D_OK);
    EXPECT_EQ(seen.formats.size(), static_cast<size_t>(max_texture_formats));
    auto *dd = create_ddraw(1, 8, 8);
    // The object really is a DirectDraw, cast to the device type, and the call must notice that
    // and refuse.
    EXPECT_FALSE(set_texture_formats(reinterpret_cast<dx::IDirect3DDevice7 *>(dd), many.data(), 1));
    dd->Release();
    device->Release();
}

struct TypicalCase {
    int32_t display_format;
    uint32_t depth;
};

class TypicalFormats : public StandinTest, public ::testing::WithParamInterface<TypicalCase> {};

// Alpha formats come first, so a chooser must skip them to find the
// display's own format.
TEST_P(TypicalFormats, TheFirstPlainFormatOfTheDisplayDepthIsTheDisplayFormat) {
    DDPIXELFORMAT list[max_texture_formats];
    // The return value is the number of entries written, so it can serve as the list length for
    // create_device.
    int32_t n = typical_texture_formats(GetParam().display_format, list, max_texture_formats);
    ASSERT_GT(n, 3);
    EXPECT_TRUE(list[0].flags & dx::DDPF_ALPHAPIXELS);
    auto *device = create_device(list, n);
    Choice c{GetParam().depth, {}};
    ASSERT_EQ(device->EnumTextureFormats(choose, &c), dx::D3D_OK);
    // Display formats 1 and 2 share depth 16, so for them the order of the list decides which one
    // is found.
    EXPECT_EQ(dx::format_code(c.chosen), GetParam().display_format);
    EXPECT_EQ(c.chosen.size, 32u);

    // With only alpha formats at the depth nothing is chosen.
    const DDPIXELFORMAT alpha_only[] = {argb1555, {32, dx::DDPF_RGB | dx::DDPF_ALPHAPIXELS, 0, 32, 0xFF0000, 0xFF00,
                                                   0xFF, 0xFF000000}};
    ASSERT_TRUE(set_texture_formats(device, alpha_only, 2));
    // The chosen format starts zeroed, so a bit count of 0 afterwards means that no format was
    // picked.
    Choice nothing{GetParam().depth, {}};
    ASSERT_EQ(device->EnumTextureFormats(choose, &nothing), dx::D3D_OK);
    EXPECT_EQ(nothing.chosen.rgb_bit_count, 0u);
    device->Release();
    // With room for two entries the list is cut short and the result is 2.
    EXPECT_EQ(typical_texture_formats(GetParam().display_format, list, 2), 2);
}

INSTANTIATE_TEST_SUITE_P(Displays, TypicalFormats,
                         ::testing::Values(TypicalCase{1, 16}, TypicalCase{2, 16}, TypicalCase{3, 24},
                                           TypicalCase{4, 32}));

}  // namespace
}  // namespace quorb::standin::test
