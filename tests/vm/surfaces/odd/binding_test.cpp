// The binding against the graphics library found beside the VM in this
// program's own folder: none at all, one exporting an undecorated name, or
// the real library lacking one entry (ODD_LIBRARY says which).
#include <gtest/gtest.h>

#include <cstring>

#include "platform/platform.h"
#include "quorb_vm.h"
#include "standin/standin.h"

namespace {

namespace si = quorb::standin;

enum { kMissing = 1, kUndecorated = 2, kLacking = 3 };

class OddLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (ODD_LIBRARY == kLacking) {
            // The host's start-up call, on the library the VM will find.
            module_ = quorb::platform::load_module("Quorb_Olvane.dll");
            ASSERT_NE(module_, nullptr);
            auto init = reinterpret_cast<int32_t(QUORB_CALL *)()>(
                quorb::platform::find_symbol(module_, "_Olvane_Init_Lib@0"));
            ASSERT_NE(init, nullptr);
            init();
        }
        ASSERT_TRUE(si::open_screen(1, 64, 64, &sc_));
    }
    void TearDown() override {
        si::close_screen(&sc_);
        quorb::platform::unload_module(module_);
    }

    // Opens the memory manager and makes a screen and an FX image current.
    int32_t open() {
        const int32_t bound = VM_OpenMemoryManager(32);
        screen_ = VM_TypedAlloc(sizeof(QuorbScreenRecord), 8, 0);
        EXPECT_TRUE(si::fill_screen_record(VM_BankPtr(screen_), sc_));
        image_ = Quorb_ImageCreate(screen_, 16, 16, 16, 2);
        EXPECT_GT(image_, 0);
        Quorb_SetCurrentSurface(image_);
        return bound;
    }
    void close() {
        Quorb_ImageDelete(image_);
        VM_FreeALLBanks();
        VM_CloseMemoryManager();
    }
    uint16_t px(int x, int y) {
        auto *r = static_cast<QuorbImageRecord *>(VM_BankPtr(image_));
        uint16_t v;
        std::memcpy(&v, r->fx_pixels + y * r->fx_pitch + 2 * x, 2);
        return v;
    }

    void *module_ = nullptr;
    si::Screen sc_{};
    int32_t screen_ = 0, image_ = 0;
};

TEST_F(OddLibrary, DrawsOnlyWhatItsEntriesAllow) {
    for (int round = 0; round < 2; ++round) {  // closing and reopening binds again
        SCOPED_TRACE(round);
        const int32_t bound = open();
        EXPECT_EQ(bound, ODD_LIBRARY == kLacking ? 1 : 0);
        Quorb_Box(0, 0, 4, 4, 0xFFFFFF, 2 | 0x10);
        Quorb_ShadeBox(8, 8, 12, 12, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 2, 0);
        Quorb_Dot(14, 14, 0xFFFFFF, 0);
        EXPECT_EQ(px(1, 1), ODD_LIBRARY == kLacking ? 0xFFFF : 0);
        EXPECT_EQ(px(9, 9), 0);  // no shaded box anywhere
        EXPECT_EQ(px(14, 14), ODD_LIBRARY == kLacking ? 0xFFFF : 0);
        // Without entries a software blit draws nothing and reports it.
        EXPECT_EQ(Quorb_ImageBlt(image_, 0, 0, 0), ODD_LIBRARY == kLacking ? 1 : 0);
        // Nothing drawn leaves nothing locked.
        EXPECT_EQ(static_cast<QuorbImageRecord *>(VM_BankPtr(image_))->lock.locked, 0);
        close();
    }
}

}  // namespace
