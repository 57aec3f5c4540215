// The host on Windows: a Win32 window, the system's DirectDraw 7 with an
// off-screen display surface that the VM draws on, and a primary surface
// clipped to the window that each frame is blitted to.
#if defined(_WIN32)

#include <windows.h>

#include <vector>

#include "presenter.h"
#include "quorb_vm.h"

namespace quorb::host {

// Opens the host's window, shows frames in it and turns its messages into Input, and also creates
// the DirectDraw objects behind a system display. open must succeed before anything else is
// called. When the display is the system's, present blits its surface to the primary; otherwise it
// copies a snapshot through GDI. Window messages reach procedure only while poll pumps the queue
// or a system call sends one directly, and procedure gathers them in pending_, held_ and pressed_
// for poll to hand over.
void *create_system_mouse(void *window);
void release_system_mouse(void *mouse);

namespace {

constexpr const char *kWindowClass = "QuorbHostWindow";

// The clipper: IUnknown, GetClipList, GetHWnd, Initialize, IsClipListChanged,
// SetClipList, SetHWnd.
struct IDirectDrawClipper;
// The slots must stay in COM order, because a call goes by position: Release is the third entry
// and SetHWnd the ninth. Entries that are not called here stay as plain pointers to hold their
// places.
struct IDirectDrawClipperVtbl {
    void *query_interface, *add_ref;
    uint32_t(__stdcall *Release)(IDirectDrawClipper *self);
    void *get_clip_list, *get_hwnd, *initialize, *is_clip_list_changed, *set_clip_list;
    dx::HResult(__stdcall *SetHWnd)(IDirectDrawClipper *self, uint32_t flags, HWND window);
};
struct IDirectDrawClipper {
    const IDirectDrawClipperVtbl *vtbl;
};

class Win32Window final : public Presenter {
public:
    // Also runs after a failed open, so every handle is tested first. The mouse and the surfaces
    // go before the window they were set up with. DestroyWindow sends messages that still reach
    // procedure with this object, which is sound because the members live until this body ends.
    ~Win32Window() override {
        release_system_mouse(mouse_);
        if (primary_) primary_->Release();
        if (clipper_) clipper_->vtbl->Release(clipper_);
        if (window_) DestroyWindow(window_);
    }

    // On false, why holds the reason and no window exists. A missing primary surface or mouse is
    // not a failure: present then uses GDI, and mouse_ stays null.
    bool open(const Display &display, const std::string &title, std::string &why) {
        width_ = Quorb_SurfaceWidth(display.screen());
        height_ = Quorb_SurfaceHeight(display.screen());
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Win32Window::procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);  // fails harmlessly when already registered
        const DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;
        RECT r{0, 0, width_, height_};
        // Grows the client rectangle by the caption and borders, so the drawing area comes out
        // exactly width_ by height_. The left and top edges turn negative, which is why the size
        // passed on is a difference of edges.
        AdjustWindowRect(&r, style, FALSE);
        window_ = CreateWindowA(kWindowClass, title.c_str(), style, CW_USEDEFAULT, CW_USEDEFAULT, r.right - r.left,
                                r.bottom - r.top, nullptr, nullptr, instance, nullptr);
        if (!window_) {
            why = "cannot create a window";
            return false;
        }
        // Messages sent during CreateWindowA arrive before this pointer is set; procedure sees
        // null for them and uses the default handling.
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        if (display.system()) attach_primary(display);
        mouse_ = create_system_mouse(window_);
        next_frame_ = GetTickCount();
        return true;
    }

    void present(const Display &display) override {
        if (primary_ && display.system()) {
            POINT origin{0, 0};
            ClientToScreen(window_, &origin);
            // The primary surface covers the desktop, so the target is the client area in screen
            // coordinates. It has the size of the display surface, so the blit does not stretch.
            dx::Rect client{origin.x, origin.y, origin.x + width_, origin.y + height_};
            primary_->Blt(&client, display.objects().display, nullptr, dx::DDBLT_WAIT, nullptr);
            return;
        }
        // The stand-in's screen goes through GDI.
        Picture picture;
        if (!display.snapshot(picture)) return;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = picture.width;
        bi.bmiHeader.biHeight = -picture.height;  // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        // DIB rows are padded to a multiple of 4 bytes: a width of 5 needs 15 bytes and takes (15
        // + 3) & ~3 = 16.
        std::vector<uint8_t> rows(static_cast<size_t>((picture.width * 3 + 3) & ~3) * picture.height);
        const size_t pitch = static_cast<size_t>((picture.width * 3 + 3) & ~3);
        for (int32_t y = 0; y < picture.height; ++y)
            for (int32_t x = 0; x < picture.width; ++x) {
                const uint8_t *s = &picture.rgb[(static_cast<size_t>(y) * picture.width + x) * 3];
                uint8_t *d = &rows[y * pitch + static_cast<size_t>(x) * 3];
                // The picture is stored red, green, blue, while a 24-bit DIB wants blue first.
                d[0] = s[2];
                d[1] = s[1];
                d[2] = s[0];
            }
        HDC dc = GetDC(window_);
        SetDIBitsToDevice(dc, 0, 0, picture.width, picture.height, 0, 0, 0, picture.height, rows.data(), &bi,
                          DIB_RGB_COLORS);
        ReleaseDC(window_, dc);
    }

    Input poll() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        // Takes what procedure gathered since the last poll and starts afresh, so movement and
        // close requests are reported once.
        Input in = pending_;
        pending_ = Input{};
        // held_ outlives the poll and pressed_ does not. A left click that goes down and up
        // between two polls leaves held_ at 0 and pressed_ at 1, so button 0 still reads 128 once.
        for (int k = 0; k < 3; ++k) in.buttons[k] = (held_ | pressed_) & (1u << k) ? 128 : 0;
        pressed_ = 0;
        // The high bit means the key is down now. F1 sets bit 0, so F3 alone gives 4.
        for (int k = 0; k < 12; ++k)
            if (GetAsyncKeyState(VK_F1 + k) & 0x8000) in.function_keys = static_cast<uint16_t>(in.function_keys | (1u << k));
        if (in.moved) {
            RECT r;
            GetWindowRect(window_, &r);
            in.x = r.left;
            in.y = r.top;
            in.width = r.right - r.left;
            in.height = r.bottom - r.top;
        }
        return in;
    }

    void wait_frame() override {
        // Integer division makes a frame 16 ms. With next_frame_ at 1000 the target is 1016: at
        // 1010 it sleeps 6 ms, at 1030 it returns at once and counts on from 1030.
        next_frame_ += 1000 / 60;
        DWORD now = GetTickCount();
        // The signed difference stays right when the 32-bit tick count wraps to zero.
        if (static_cast<int32_t>(next_frame_ - now) > 0) Sleep(next_frame_ - now);
        else next_frame_ = now;
    }

    void place(int32_t x, int32_t y, int32_t width, int32_t height) override {
        // A width or height of zero or less moves the window and keeps its size. Sizes here
        // include the frame, as do those poll reports.
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (width > 0 && height > 0 ? 0 : SWP_NOSIZE);
        SetWindowPos(window_, nullptr, x, y, width, height, flags);
    }

    void retitle(const std::string &title) override { SetWindowTextA(window_, title.c_str()); }

    // Window handles have 32 significant bits even in 64-bit Windows, so the narrowing loses
    // nothing.
    int32_t system_window() const override { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window_)); }
    void *system_mouse() const override { return mouse_; }

private:
    void attach_primary(const Display &display) {
        dx::IDirectDraw7 *dd = display.objects().ddraw;
        dx::DDSURFACEDESC2 desc{};
        desc.size = sizeof desc;
        desc.flags = dx::DDSD_CAPS;
        desc.caps.caps = dx::DDSCAPS_PRIMARYSURFACE;
        if (dd->CreateSurface(&desc, &primary_, nullptr) != dx::DD_OK) {
            // A null primary_ is what sends present down the GDI path.
            primary_ = nullptr;
            return;
        }
        void *clipper = nullptr;
        if (dd->vtbl->CreateClipper(dd, 0, &clipper, nullptr) == dx::DD_OK && clipper) {
            clipper_ = static_cast<IDirectDrawClipper *>(clipper);
            // Tied to the window, the clipper keeps blits to its visible part, so windows lying
            // over it are not painted on.
            clipper_->vtbl->SetHWnd(clipper_, 0, window_);
            primary_->vtbl->SetClipper(primary_, clipper_);
        }
    }

    static LRESULT CALLBACK procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
        auto *self = reinterpret_cast<Win32Window *>(GetWindowLongPtrA(window, GWLP_USERDATA));
        if (self) {
            switch (message) {
            // Returning here keeps DefWindowProcA from destroying the window; the request is only
            // counted.
            case WM_CLOSE: ++self->pending_.close_requests; return 0;  // the program decides
            case WM_MOVE:
            case WM_SIZE: self->pending_.moved = true; break;
            // For a stand-in mouse, where the system gives none.
            case WM_MOUSEMOVE: {
                // The casts keep the sign, since client coordinates can be negative. Moves add up
                // until the next poll: from (100, 40) to (103, 38) adds 3 and -2. The first
                // message only sets the starting point.
                POINT p{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
                if (self->has_last_) {
                    self->pending_.move_x += p.x - self->last_.x;
                    self->pending_.move_y += p.y - self->last_.y;
                }
                self->last_ = p;
                self->has_last_ = true;
                break;
            }
            case WM_LBUTTONDOWN: self->held_ |= 1; self->pressed_ |= 1; break;
            case WM_RBUTTONDOWN: self->held_ |= 2; self->pressed_ |= 2; break;
            case WM_MBUTTONDOWN: self->held_ |= 4; self->pressed_ |= 4; break;
            case WM_LBUTTONUP: self->held_ &= ~1u; break;
            case WM_RBUTTONUP: self->held_ &= ~2u; break;
            case WM_MBUTTONUP: self->held_ &= ~4u; break;
            default: break;
            }
        }
        return DefWindowProcA(window, message, wp, lp);
    }

    HWND window_ = nullptr;
    dx::IDirectDrawSurface7 *primary_ = nullptr;
    IDirectDrawClipper *clipper_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    DWORD next_frame_ = 0;
    Input pending_;
    void *mouse_ = nullptr;  // the system's DirectInput mouse, when it has one
    POINT last_{};
    bool has_last_ = false;
    uint32_t held_ = 0, pressed_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, std::string &why) {
    auto w = std::make_unique<Win32Window>();
    // On failure the unique_ptr destroys the half-opened window, and why tells the caller the
    // reason.
    if (!w->open(display, title, why)) return nullptr;
    return w;
}

bool open_system_screen(int32_t width, int32_t height, standin::Screen &out) {
    // Cleared first, so a false return leaves no pointers in out. On success out owns both objects
    // until close_system_screen releases them.
    out = standin::Screen{};
    // Looking the function up at run time lets the host start without the library; a missing DLL
    // or entry point just returns false.
    HMODULE module = LoadLibraryA("ddraw.dll");  // kept for the life of the process
    auto create = module ? reinterpret_cast<dx::DirectDrawCreateExFn>(
                               reinterpret_cast<void *>(GetProcAddress(module, "DirectDrawCreateEx")))
                         : nullptr;
    void *object = nullptr;
    if (!create || create(nullptr, &object, &dx::IID_IDirectDraw7, nullptr) != dx::DD_OK || !object) return false;
    auto *dd = static_cast<dx::IDirectDraw7 *>(object);
    // The frame goes to the window by a blit: no exclusive mode.
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    // A surface in system memory is not lost when the video mode changes.
    desc.caps.caps = dx::DDSCAPS_OFFSCREENPLAIN | dx::DDSCAPS_SYSTEMMEMORY;
    dx::IDirectDrawSurface7 *display = nullptr;
    if (dd->SetCooperativeLevel(nullptr, dx::DDSCL_NORMAL) != dx::DD_OK ||
        dd->CreateSurface(&desc, &display, nullptr) != dx::DD_OK) {
        dd->Release();
        return false;
    }
    out.ddraw = dd;
    out.display = display;
    return true;
}

void close_system_screen(standin::Screen &screen) {
    if (screen.display) screen.display->Release();
    if (screen.ddraw) screen.ddraw->Release();
    // Clearing the pointers makes a second close harmless.
    screen = standin::Screen{};
}

}  // namespace quorb::host

#endif
