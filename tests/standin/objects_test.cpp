// What every stand-in object shares: reference counts, QueryInterface, the
// method tables at their documented slots, call counters, injected
// failures and the record of the last blit.
#include "helpers.h"

namespace quorb::standin::test {
namespace {

using dx::HResult;

class Objects : public StandinTest {
protected:
    void SetUp() override {
        StandinTest::SetUp();
        dd = normal_ddraw(4, 32, 32);
        ASSERT_NE(dd, nullptr);
        // Setting the cooperative level has already counted one call. Clearing it lets a test
        // expect exact numbers for its own calls.
        reset_calls();
    }
    void TearDown() override {
        // A test that gives up this reference itself sets dd to null, so it is not released twice.
        if (dd) dd->Release();
        StandinTest::TearDown();
    }
    dx::IDirectDraw7 *dd = nullptr;
};

TEST_F(Objects, ReleaseFreesAtZeroAndSurfacesKeepTheirDirectDrawAlive) {
    const int32_t live = live_objects();
    auto *s = make_surface(dd, 4, 4);
    EXPECT_EQ(live_objects(), live + 1);
    EXPECT_EQ(reference_count(s), 1u);
    // One reference is the fixture's, the other is held by the surface.
    EXPECT_EQ(reference_count(dd), 2u);
    EXPECT_EQ(s->AddRef(), 2u);
    EXPECT_EQ(s->Release(), 1u);
    EXPECT_TRUE(is_live(s));

    // The caller's DirectDraw reference goes; the surface's stays.
    EXPECT_EQ(dd->Release(), 1u);
    EXPECT_TRUE(is_live(dd));
    // The address is kept only to ask about it later. Clearing dd stops TearDown from releasing an
    // object that is already gone.
    auto *kept = dd;
    dd = nullptr;
    // Freeing the surface drops the last reference to the DirectDraw object, so both disappear in
    // this one call.
    EXPECT_EQ(s->Release(), 0u);
    EXPECT_FALSE(is_live(s));
    EXPECT_FALSE(is_live(kept));
    // The starting number included the DirectDraw object, which has now gone as well.
    EXPECT_EQ(live_objects(), live - 1);
    EXPECT_EQ(reference_count(s), 0u);
}

TEST_F(Objects, QueryInterfaceAnswersItsOwnInterfaceAndIUnknown) {
    auto *s = make_surface(dd, 2, 2);
    void *out = nullptr;
    ASSERT_EQ(s->QueryInterface(&dx::IID_IDirectDrawSurface7, &out), dx::DD_OK);
    EXPECT_EQ(out, s);
    ASSERT_EQ(dd->QueryInterface(&dx::IID_IUnknown, &out), dx::DD_OK);
    EXPECT_EQ(out, dd);
    EXPECT_EQ(reference_count(s), 2u);
    // The fixture, the surface and the successful query each hold one.
    EXPECT_EQ(reference_count(dd), 3u);
    // Starting from a non-null value shows that a failed query clears the output.
    out = s;
    EXPECT_EQ(s->QueryInterface(&dx::IID_IDirectDraw7, &out), dx::DDERR_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(reference_count(s), 2u);
    // The surface needs two releases, for its creation and its query. The DirectDraw object then
    // loses the query's reference, and TearDown drops the last.
    s->Release();
    s->Release();
    dd->Release();
}

// ---- Slots -------------------------------------------------------------------------
// Each implemented slot, found by its documented number rather than by the
// declaration, reaches the method counted under that name.

void *slot(const void *iface, int index) { return (*static_cast<void *const *const *>(iface))[index]; }

// F must spell out the calling convention and the interface pointer as first argument, because the
// slot is called as a plain function and nothing checks the signature.
template <class F>
F at(const void *iface, int index) {
    return reinterpret_cast<F>(slot(iface, index));
}

using dx::DDSURFACEDESC2;
using dx::IDirectDrawSurface7;
using dx::Rect;

TEST_F(Objects, SurfaceMethodsSitAtTheirDocumentedSlots) {
    auto *s = make_surface(dd, 4, 4);
    auto *src = make_surface(dd, 4, 4);
    DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    dx::DDCOLORKEY key{1, 1};
    dx::DDPIXELFORMAT pf{};
    dx::DDSCAPS2 caps{};
    void *unk = nullptr;
    // One slot to try: the expected counter, a caller that casts the raw pointer to the right
    // signature, its argument and the answer. The callers capture nothing, as they have to convert
    // to plain function pointers, so the surfaces and the argument are passed in.
    struct Case {
        int slot;
        Method method;
        HResult (*call)(void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *src, void *arg);
        void *arg;
        HResult expected;
    };
    using Q = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, const dx::Guid *, void **);
    using Blt = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, Rect *, IDirectDrawSurface7 *, Rect *, uint32_t,
                                         dx::DDBLTFX *);
    using Fast = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, uint32_t, uint32_t, IDirectDrawSurface7 *, Rect *,
                                          uint32_t);
    using Key = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, uint32_t, dx::DDCOLORKEY *);
    using One = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, void *);
    using None = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *);
    using Lock = HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, Rect *, DDSURFACEDESC2 *, uint32_t, void *);
    // The order matters. SetColorKey comes before GetColorKey, which would otherwise find no key,
    // and Lock comes just before Unlock, so that the surface is free again for the entries that
    // follow.
    const Case cases[] = {
        {0, Method::QueryInterface,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) {
             // A successful query adds a reference through unk, which is released after the loop.
             return reinterpret_cast<Q>(f)(s, &dx::IID_IUnknown, static_cast<void **>(a));
         },
         &unk, dx::DD_OK},
        {5, Method::Blt,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) {
             // With no rectangle and no source, the whole surface is filled with the colour in fx,
             // which is zero here.
             return reinterpret_cast<Blt>(f)(s, nullptr, nullptr, nullptr, dx::DDBLT_COLORFILL,
                                             static_cast<dx::DDBLTFX *>(a));
         },
         &fx, dx::DD_OK},
        {7, Method::BltFast,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *src, void *) {
             return reinterpret_cast<Fast>(f)(s, 0, 0, src, nullptr, dx::DDBLTFAST_WAIT);
         },
         nullptr, dx::DD_OK},
        {14, Method::GetCaps,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) { return reinterpret_cast<One>(f)(s, a); },
         &caps, dx::DD_OK},
        {29, Method::SetColorKey,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) {
             return reinterpret_cast<Key>(f)(s, dx::DDCKEY_SRCBLT, static_cast<dx::DDCOLORKEY *>(a));
         },
         &key, dx::DD_OK},
        {16, Method::GetColorKey,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) {
             return reinterpret_cast<Key>(f)(s, dx::DDCKEY_SRCBLT, static_cast<dx::DDCOLORKEY *>(a));
         },
         &key, dx::DD_OK},
        {21, Method::GetPixelFormat,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) { return reinterpret_cast<One>(f)(s, a); },
         &pf, dx::DD_OK},
        {22, Method::GetSurfaceDesc,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) { return reinterpret_cast<One>(f)(s, a); },
         &desc, dx::DD_OK},
        {24, Method::IsLost,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *) { return reinterpret_cast<None>(f)(s); },
         nullptr, dx::DD_OK},
        {25, Method::Lock,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) {
             // This leaves the surface locked until the Unlock entry that follows.
             return reinterpret_cast<Lock>(f)(s, nullptr, static_cast<DDSURFACEDESC2 *>(a), dx::DDLOCK_WAIT, nullptr);
         },
         &desc, dx::DD_OK},
        {32, Method::Unlock,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *) {
             return reinterpret_cast<One>(f)(s, nullptr);
         },
         nullptr, dx::DD_OK},
        {27, Method::Restore,
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *) { return reinterpret_cast<None>(f)(s); },
         nullptr, dx::DD_OK},
        // Slots without a stand-in answer "unsupported" and pop their own arguments.
        {20, Method::Unsupported,  // GetPalette
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *a) { return reinterpret_cast<One>(f)(s, a); },
         &unk, dx::DDERR_UNSUPPORTED},
        {11, Method::Unsupported,  // Flip
         [](void *f, IDirectDrawSurface7 *s, IDirectDrawSurface7 *, void *) {
             // Flip takes three arguments, so the cast names all three. Where the called function
             // pops its own arguments, a shorter signature would leave the stack out of balance.
             return reinterpret_cast<HResult(QUORB_DX_CALL *)(IDirectDrawSurface7 *, IDirectDrawSurface7 *, uint32_t)>(
                 f)(s, nullptr, 0);
         },
         nullptr, dx::DDERR_UNSUPPORTED},
    };
    for (const Case &c : cases) {
        // Resetting for each entry means that a count of 1 can only come from the slot just
        // called.
        reset_calls();
        EXPECT_EQ(c.call(slot(s, c.slot), s, src, c.arg), c.expected) << "slot " << c.slot;
        EXPECT_EQ(calls(s, c.method), 1) << "slot " << c.slot;
        // A null object asks for the total over all objects. It is also 1, so the call was not
        // counted on a second object.
        EXPECT_EQ(calls(nullptr, c.method), 1) << "slot " << c.slot;
    }
    // The declared table names the same slots.
    EXPECT_EQ(reinterpret_cast<void *>(s->vtbl->Lock), slot(s, 25));
    EXPECT_EQ(reinterpret_cast<void *>(s->vtbl->Blt), slot(s, 5));
    EXPECT_EQ(reinterpret_cast<void *>(s->vtbl->Unlock), slot(s, 32));
    // Gives back the reference that slot 0 handed out. The unsupported slot 20 was also passed the
    // address of unk and must have left it alone.
    static_cast<dx::IDirectDrawSurface7 *>(unk)->Release();
    src->Release();
    s->Release();
}

// The context is an int that goes up by one for each format offered.
HResult QUORB_DX_CALL count(dx::DDPIXELFORMAT *, void *n) {
    ++*static_cast<int *>(n);
    return dx::D3DENUMRET_OK;
}

TEST_F(Objects, DirectDrawDeviceAndMouseMethodsSitAtTheirDocumentedSlots) {
    DDSURFACEDESC2 desc = offscreen_desc(2, 2);
    IDirectDrawSurface7 *s = nullptr;
    // The first argument is the object itself, which a method call would pass unseen.
    ASSERT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectDraw7 *, DDSURFACEDESC2 *, IDirectDrawSurface7 **, void *)>(dd, 6)(
                  dd, &desc, &s, nullptr),
              dx::DD_OK);
    EXPECT_EQ(calls(dd, Method::CreateSurface), 1);
    ASSERT_NE(s, nullptr);
    // The surface has a single reference, so reaching the real Release through slot 2 frees it.
    at<uint32_t(QUORB_DX_CALL *)(IDirectDrawSurface7 *)>(s, 2)(s);  // Release
    EXPECT_FALSE(is_live(s));
    DDSURFACEDESC2 mode{};
    mode.size = sizeof mode;
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectDraw7 *, DDSURFACEDESC2 *)>(dd, 12)(dd, &mode), dx::DD_OK);
    EXPECT_EQ(calls(dd, Method::GetDisplayMode), 1);
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectDraw7 *, void *, uint32_t)>(dd, 20)(dd, nullptr, dx::DDSCL_NORMAL),
              dx::DD_OK);
    // The count is 1 and not 2 because SetUp cleared the call made while the fixture was prepared.
    EXPECT_EQ(calls(dd, Method::SetCooperativeLevel), 1);
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectDraw7 *)>(dd, 3)(dd), dx::DDERR_UNSUPPORTED);  // Compact

    auto *device = create_device(nullptr, 0);
    int offered = 0;
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirect3DDevice7 *, dx::D3DENUMPIXELFORMATSCALLBACK, void *)>(device, 4)(
                  device, count, &offered),
              dx::D3D_OK);
    EXPECT_EQ(calls(device, Method::EnumTextureFormats), 1);
    // The device has no formats, so the callback is not called; the counter above is what shows
    // that the slot was reached.
    EXPECT_EQ(offered, 0);
    at<uint32_t(QUORB_DX_CALL *)(dx::IDirect3DDevice7 *)>(device, 2)(device);
    EXPECT_FALSE(is_live(device));

    auto *mouse = create_mouse();
    // Slots 7, 9 and 8 are called in this order because a read needs an acquired mouse, and
    // Unacquire answers DI_OK only while the mouse is held.
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectInputDevice *)>(mouse, 7)(mouse), dx::DI_OK);
    EXPECT_EQ(calls(mouse, Method::Acquire), 1);
    dx::DIMOUSESTATE state{};
    // The size is that of the mouse state, 16 bytes. With nothing queued the read still succeeds.
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectInputDevice *, uint32_t, void *)>(mouse, 9)(mouse, 16, &state),
              dx::DI_OK);
    EXPECT_EQ(calls(mouse, Method::GetDeviceState), 1);
    EXPECT_EQ(at<HResult(QUORB_DX_CALL *)(dx::IDirectInputDevice *)>(mouse, 8)(mouse), dx::DI_OK);
    EXPECT_EQ(calls(mouse, Method::Unacquire), 1);
    mouse->Release();
}

// ---- Counters ------------------------------------------------------------------------

TEST_F(Objects, CountersTellObjectsAndMethodsApart) {
    auto *a = make_surface(dd, 4, 4);
    auto *b = make_surface(dd, 4, 4);
    reset_calls();
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, dx::DDBLTFAST_WAIT), dx::DD_OK);
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(b->Blt(nullptr, a, nullptr, dx::DDBLT_WAIT, nullptr), dx::DD_OK);
    // A blit is counted on the surface whose method is called, the target, and not on its source.
    EXPECT_EQ(calls(b, Method::Blt), 2);
    EXPECT_EQ(calls(b, Method::BltFast), 1);
    EXPECT_EQ(calls(a, Method::Blt), 0);
    EXPECT_EQ(calls(nullptr, Method::Blt), 2);
    EXPECT_EQ(calls(nullptr, Method::Lock), 0);
    a->Release();
    // A freed object's calls stay in the totals.
    EXPECT_EQ(calls(nullptr, Method::Release), 1);
    // The object's own counters go with it, so asking for the freed surface gives 0 while the
    // total above keeps its Release.
    EXPECT_EQ(calls(a, Method::Release), 0);
    reset_calls();
    EXPECT_EQ(calls(b, Method::Blt), 0);
    EXPECT_EQ(calls(nullptr, Method::Blt), 0);
    EXPECT_EQ(calls(b, Method::Count), 0);
    b->Release();
}

TEST_F(Objects, LastBlitRecordsArgumentsAndResult) {
    auto *a = make_surface(dd, 8, 8);
    auto *b = make_surface(dd, 8, 8);
    reset_calls();
    BltCall call{};
    // No blit has been made since the reset, so there is no record to hand out.
    EXPECT_FALSE(last_blt(&call));

    Rect d{1, 2, 5, 6};
    dx::DDBLTFX fx{};
    fx.size = sizeof fx;
    fx.fill_color = 0x123456;
    // A fill has a target rectangle and effects but no source, and the record must tell these
    // apart through its has_ fields.
    ASSERT_EQ(b->Blt(&d, nullptr, nullptr, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT, &fx), dx::DD_OK);
    ASSERT_TRUE(last_blt(&call));
    EXPECT_FALSE(call.fast);
    EXPECT_EQ(call.dest, b);
    EXPECT_TRUE(call.has_dest_rect);
    EXPECT_EQ(call.dest_rect.left, 1);
    EXPECT_EQ(call.dest_rect.bottom, 6);
    EXPECT_EQ(call.source, nullptr);
    EXPECT_FALSE(call.has_source_rect);
    EXPECT_EQ(call.flags, dx::DDBLT_COLORFILL | dx::DDBLT_WAIT);
    EXPECT_TRUE(call.has_fx);
    EXPECT_EQ(call.fx.fill_color, 0x123456u);
    EXPECT_EQ(call.result, dx::DD_OK);

    Rect s{2, 2, 5, 4};
    // The source part is 3 x 2, so at (6, 6) it would reach x = 9 on a surface eight wide. The
    // bottom edge at 8 just fits.
    EXPECT_EQ(b->BltFast(6, 6, a, &s, dx::DDBLTFAST_SRCCOLORKEY), dx::DDERR_INVALIDRECT);
    ASSERT_TRUE(last_blt(&call));
    EXPECT_TRUE(call.fast);
    EXPECT_EQ(call.source, a);
    // BltFast is given only a position, so the recorded rectangle is worked out: 6 + (5 - 2) = 9
    // on the right and 6 + (4 - 2) = 8 at the bottom. The refused call is recorded too.
    EXPECT_EQ(call.dest_rect.left, 6);
    EXPECT_EQ(call.dest_rect.top, 6);
    EXPECT_EQ(call.dest_rect.right, 9);
    EXPECT_EQ(call.dest_rect.bottom, 8);
    EXPECT_EQ(call.flags, dx::DDBLTFAST_SRCCOLORKEY);
    EXPECT_EQ(call.result, dx::DDERR_INVALIDRECT);

    dx::DDSURFACEDESC2 desc = offscreen_desc(3, 5, dx::DDSCAPS_VIDEOMEMORY), got{};
    dx::IDirectDrawSurface7 *c = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &c, nullptr), dx::DD_OK);
    // The record keeps the description from the latest CreateSurface, including the memory kind
    // that was asked for.
    ASSERT_TRUE(last_create_desc(&got));
    EXPECT_EQ(got.width, 3u);
    EXPECT_EQ(got.caps.caps, dx::DDSCAPS_VIDEOMEMORY);
    c->Release();
    a->Release();
    b->Release();
}

// ---- Injected failures -------------------------------------------------------------------

TEST_F(Objects, NextCreateSurfaceFailsOnceWithTheGivenError) {
    // With a null object, the failure hits the next CreateSurface on any object.
    ASSERT_TRUE(fail_next(nullptr, Method::CreateSurface, dx::DDERR_OUTOFVIDEOMEMORY));
    EXPECT_EQ(pending_faults(), 1);
    const int32_t live = live_objects();
    dx::DDSURFACEDESC2 desc = offscreen_desc(4, 4);
    // A made-up non-null address, never followed, shows that the failed call sets the output to
    // null.
    auto *s = reinterpret_cast<dx::IDirectDrawSurface7 *>(0x1234);
    EXPECT_EQ(dd->CreateSurface(&desc, &s, nullptr), dx::DDERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(s, nullptr);
    EXPECT_EQ(live_objects(), live);
    // The failed call is still counted, and it uses up the failure, so the same request succeeds
    // below.
    EXPECT_EQ(calls(dd, Method::CreateSurface), 1);
    EXPECT_EQ(pending_faults(), 0);
    ASSERT_EQ(dd->CreateSurface(&desc, &s, nullptr), dx::DD_OK);
    s->Release();
}

TEST_F(Objects, FailuresAimedAtOneObjectWaitForIt) {
    auto *a = make_surface(dd, 4, 4);
    auto *b = make_surface(dd, 4, 4);
    // Two failures wait for the same surface and method and are given out in the order they were
    // queued.
    ASSERT_TRUE(fail_next(a, Method::Lock, dx::DDERR_SURFACELOST));
    ASSERT_TRUE(fail_next(a, Method::Lock, dx::DDERR_WASSTILLDRAWING));
    dx::DDSURFACEDESC2 d{};
    d.size = sizeof d;
    // The lock on b passes the waiting failures by, since they are aimed at a.
    ASSERT_EQ(b->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(b->Unlock(nullptr), dx::DD_OK);
    EXPECT_EQ(a->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DDERR_SURFACELOST);
    // A failed lock must not leave the surface locked, or the later locks would answer busy.
    EXPECT_FALSE(surface_locked(a));
    EXPECT_EQ(a->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DDERR_WASSTILLDRAWING);
    EXPECT_EQ(a->Lock(nullptr, &d, dx::DDLOCK_WAIT, nullptr), dx::DD_OK);
    EXPECT_EQ(a->Unlock(nullptr), dx::DD_OK);

    // A failed blit draws nothing and is recorded with its error.
    poke(a, 0, 0, 0xABCDEF);
    ASSERT_TRUE(fail_next(nullptr, Method::BltFast, dx::DDERR_GENERIC));
    EXPECT_EQ(b->BltFast(0, 0, a, nullptr, dx::DDBLTFAST_WAIT), dx::DDERR_GENERIC);
    // The source pixel was set to a non-zero value, so a 0 in the target shows that nothing was
    // copied.
    EXPECT_EQ(peek(b, 0, 0), 0u);
    BltCall call{};
    ASSERT_TRUE(last_blt(&call));
    EXPECT_EQ(call.result, dx::DDERR_GENERIC);
    a->Release();
    b->Release();
}

TEST_F(Objects, FaultQueueLimits) {
    // AddRef and Release return a count and no error code, so a failure cannot be queued for them.
    // DD_OK is turned away because it is no failure.
    EXPECT_FALSE(fail_next(nullptr, Method::Release, dx::DDERR_GENERIC));
    EXPECT_FALSE(fail_next(nullptr, Method::AddRef, dx::DDERR_GENERIC));
    EXPECT_FALSE(fail_next(nullptr, Method::Lock, dx::DD_OK));
    // SetUp emptied the queue, so exactly max_faults entries fit and the next one is refused.
    for (int i = 0; i < max_faults; ++i) ASSERT_TRUE(fail_next(dd, Method::GetDisplayMode, dx::DDERR_GENERIC));
    EXPECT_FALSE(fail_next(dd, Method::GetDisplayMode, dx::DDERR_GENERIC));
    EXPECT_EQ(pending_faults(), max_faults);
    // Without this the GetDisplayMode call below would receive one of the queued errors.
    clear_faults();
    EXPECT_EQ(pending_faults(), 0);
    dx::DDSURFACEDESC2 mode{};
    mode.size = sizeof mode;
    EXPECT_EQ(dd->GetDisplayMode(&mode), dx::DD_OK);
}

}  // namespace
}  // namespace quorb::standin::test
