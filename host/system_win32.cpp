// The host on Windows: a Win32 window, the system's DirectDraw 7 with an
// off-screen display surface in the program's pixel format that the VM draws
// on, and a primary surface clipped to the window that each frame is blitted
// to (the blit converts to the desktop's format and scales).
#if defined(_WIN32)

#include <windows.h>

#include <algorithm>
#include <vector>

#include "presenter.h"
#include "quorb_vm.h"

namespace quorb::host {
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

// A key message's scan code as a DirectInput key code: the scan code, with
// the top bit for the extended keys. Num Lock and Pause share scan code 0x45
// and are told apart the other way round.
uint8_t key_code(LPARAM lp) {
    const uint32_t scan = (static_cast<uint32_t>(lp) >> 16) & 0xFF;
    const bool extended = (static_cast<uint32_t>(lp) >> 24) & 1;
    if (scan == 0x45) return extended ? 0x45 : 0xC5;
    return static_cast<uint8_t>(scan | (extended ? 0x80 : 0));
}

class Win32Window final : public Presenter {
public:
    ~Win32Window() override {
        if (primary_) primary_->Release();
        if (clipper_) clipper_->vtbl->Release(clipper_);
        if (window_ && !lost_) {
            SetWindowLongPtrA(window_, GWLP_USERDATA, 0);
            DestroyWindow(window_);
        }
    }

    bool open(const Display &display, const std::string &title, const ScreenMode &mode, std::string &why,
              bool &unfit) {
        width_ = display.width();
        height_ = display.height();
        const int screen_w = GetSystemMetrics(SM_CXSCREEN), screen_h = GetSystemMetrics(SM_CYSCREEN);
        if (screen_w > 0 && screen_h > 0 && (width_ > screen_w || height_ > screen_h)) {
            why = "a screen of " + std::to_string(width_) + " x " + std::to_string(height_) +
                  " does not fit the display of " + std::to_string(screen_w) + " x " + std::to_string(screen_h);
            unfit = true;
            return false;
        }
        full_screen_ = mode.full_screen;
        title_ = title;
        HINSTANCE instance = GetModuleHandleA(nullptr);
        WNDCLASSA wc{};
        wc.lpfnWndProc = &Win32Window::procedure;
        wc.hInstance = instance;
        wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
        wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
        wc.lpszClassName = kWindowClass;
        RegisterClassA(&wc);  // fails harmlessly when already registered
        DWORD style = WS_OVERLAPPEDWINDOW;
        int x = CW_USEDEFAULT, y = CW_USEDEFAULT, w, h;
        if (full_screen_) {
            style = WS_POPUP;
            x = y = 0;
            w = screen_w;
            h = screen_h;
        } else {
            RECT r{0, 0, width_, height_};
            AdjustWindowRect(&r, style, FALSE);
            w = r.right - r.left;
            h = r.bottom - r.top;
        }
        window_ = CreateWindowA(kWindowClass, title.c_str(), style, x, y, w, h, nullptr, nullptr, instance, nullptr);
        if (!window_) {
            why = "cannot create a window";
            return false;
        }
        SetWindowLongPtrA(window_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
        ShowWindow(window_, SW_SHOWNORMAL);
        UpdateWindow(window_);
        if (display.system()) attach_primary(display);
        return true;
    }

    void present(const Display &display) override {
        if (lost_) return;
        RECT client;
        GetClientRect(window_, &client);
        // The largest whole step that fits, centred.
        const int scale = std::max(1, static_cast<int>(std::min(client.right / width_, client.bottom / height_)));
        const int ox = static_cast<int>(client.right - width_ * scale) / 2;
        const int oy = static_cast<int>(client.bottom - height_ * scale) / 2;
        scale_ = scale;
        origin_ = POINT{ox, oy};
        if (scale != last_scale_) {
            InvalidateRect(window_, nullptr, TRUE);  // the border goes black
            UpdateWindow(window_);
            last_scale_ = scale;
        }
        // A 24-bit screen holds the bytes red, green, blue as the drawing
        // writes them, the reverse of what its DirectDraw masks say: the
        // system's blit would swap red and blue, so it goes through GDI. So
        // does a scaled picture: a stretching blit may sample between pixels,
        // the whole steps are made here.
        if (primary_ && display.system() && !blt_failed_ && display.format() != 3 && scale == 1) {
            POINT origin{ox, oy};
            ClientToScreen(window_, &origin);
            dx::Rect to{origin.x, origin.y, origin.x + width_, origin.y + height_};
            if (primary_->Blt(&to, display.objects().display, nullptr, dx::DDBLT_WAIT, nullptr) == dx::DD_OK) return;
            blt_failed_ = true;  // a format the system's blit does not convert: through GDI from now on
        }
        Picture picture;
        if (!display.snapshot(picture)) return;
        const int32_t w = picture.width * scale, h = picture.height * scale;
        BITMAPINFO bi{};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        bi.bmiHeader.biHeight = -h;  // top row first
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        bi.bmiHeader.biCompression = BI_RGB;
        const size_t pitch = static_cast<size_t>((w * 3 + 3) & ~3);
        rows_.resize(pitch * h);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t *s = &picture.rgb[static_cast<size_t>(y / scale) * picture.width * 3];
            uint8_t *d = &rows_[y * pitch];
            for (int32_t x = 0; x < w; ++x, d += 3) {
                const uint8_t *p = s + static_cast<size_t>(x / scale) * 3;
                d[0] = p[2];
                d[1] = p[1];
                d[2] = p[0];
            }
        }
        HDC dc = GetDC(window_);
        SetDIBitsToDevice(dc, ox, oy, w, h, 0, 0, 0, h, rows_.data(), &bi, DIB_RGB_COLORS);
        ReleaseDC(window_, dc);
    }

    Input poll() override {
        MSG msg;
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        Input in = std::move(pending_);
        pending_ = Input{};
        for (int k = 0; k < 3; ++k) in.buttons[k] = (held_ | pressed_) & (1u << k) ? 128 : 0;
        pressed_ = 0;
        in.lost = lost_;
        if (lost_) return in;
        // The pointer, in screen pixels, while it is over the picture: from
        // the window's own mouse messages, which come only while the system
        // has the pointer over it.
        if (inside_) {
            const POINT p = last_;
            const int px = (p.x - origin_.x) / scale_, py = (p.y - origin_.y) / scale_;
            if (p.x >= origin_.x && p.y >= origin_.y && px < width_ && py < height_) {
                in.pointer_in = true;
                in.pointer_x = px;
                in.pointer_y = py;
            }
        }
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

    void place(int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (lost_ || full_screen_) return;
        UINT flags = SWP_NOZORDER | SWP_NOACTIVATE | (width > 0 && height > 0 ? 0 : SWP_NOSIZE);
        SetWindowPos(window_, nullptr, x, y, width, height, flags);
    }

    void retitle(const std::string &title) override {
        title_ = title;
        show_title();
    }
    void status(const std::string &note) override {
        note_ = note;
        show_title();
    }

    int32_t system_window() const override { return static_cast<int32_t>(reinterpret_cast<intptr_t>(window_)); }

private:
    void show_title() {
        if (!lost_) SetWindowTextA(window_, (note_.empty() ? title_ : title_ + " - " + note_).c_str());
    }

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
            case WM_CLOSE: ++self->pending_.close_requests; return 0;  // the program decides
            case WM_DESTROY: self->lost_ = true; break;  // destroyed from outside
            case WM_MOVE:
            case WM_SIZE: self->pending_.moved = true; break;
            case WM_KEYDOWN:
            case WM_SYSKEYDOWN:
                if (!((static_cast<uint32_t>(lp) >> 30) & 1))  // not an auto-repeat
                    self->pending_.keys.push_back({key_code(lp), true});
                // Alt and F10 are the program's keys, not the way into the
                // window's menu; Alt+F4 still asks to close.
                if (message == WM_SYSKEYDOWN && wp != VK_F4) return 0;
                break;
            case WM_KEYUP:
            case WM_SYSKEYUP:
                self->pending_.keys.push_back({key_code(lp), false});
                if (message == WM_SYSKEYUP) return 0;
                break;
            case WM_SYSCHAR: return 0;
            case WM_CHAR: {
                const auto c = static_cast<uint8_t>(wp);
                if ((c >= 32 && c != 127) || c == '\r' || c == '\b' || c == '\t' || c == 27)
                    self->pending_.typed.push_back(static_cast<char>(c));
                return 0;
            }
            case WM_MOUSEMOVE:
                self->last_ = POINT{static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp))};
                if (!self->inside_) {
                    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, window, 0};
                    TrackMouseEvent(&t);
                    self->inside_ = true;
                }
                break;
            case WM_MOUSELEAVE: self->inside_ = false; break;
            case WM_LBUTTONDOWN: self->held_ |= 1; self->pressed_ |= 1; break;
            case WM_RBUTTONDOWN: self->held_ |= 2; self->pressed_ |= 2; break;
            case WM_MBUTTONDOWN: self->held_ |= 4; self->pressed_ |= 4; break;
            case WM_LBUTTONUP: self->held_ &= ~1u; break;
            case WM_RBUTTONUP: self->held_ &= ~2u; break;
            case WM_MBUTTONUP: self->held_ &= ~4u; break;
            case WM_MOUSEWHEEL: self->pending_.move_wheel += static_cast<short>(HIWORD(wp)); break;
            default: break;
            }
        }
        return DefWindowProcA(window, message, wp, lp);
    }

    HWND window_ = nullptr;
    dx::IDirectDrawSurface7 *primary_ = nullptr;
    IDirectDrawClipper *clipper_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int scale_ = 1, last_scale_ = 0;
    POINT origin_{0, 0};
    bool full_screen_ = false, lost_ = false, blt_failed_ = false;
    bool inside_ = false;  // the pointer is over the window's client area
    POINT last_{0, 0};     // where, in client coordinates
    std::string title_, note_;
    Input pending_;
    uint32_t held_ = 0, pressed_ = 0;
    std::vector<uint8_t> rows_;  // the picture for GDI, scaled
};

}  // namespace

std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, const ScreenMode &mode,
                                       std::string &why, bool &unfit) {
    unfit = false;
    auto w = std::make_unique<Win32Window>();
    if (!w->open(display, title, mode, why, unfit)) return nullptr;
    return w;
}

bool open_system_screen(int32_t width, int32_t height, int32_t format, standin::Screen &out) {
    out = standin::Screen{};
    HMODULE module = LoadLibraryA("ddraw.dll");  // kept for the life of the process
    auto create = module ? reinterpret_cast<dx::DirectDrawCreateExFn>(
                               reinterpret_cast<void *>(GetProcAddress(module, "DirectDrawCreateEx")))
                         : nullptr;
    void *object = nullptr;
    if (!create || create(nullptr, &object, &dx::IID_IDirectDraw7, nullptr) != dx::DD_OK || !object) return false;
    auto *dd = static_cast<dx::IDirectDraw7 *>(object);
    // The frame goes to the window by a blit: no exclusive mode. The display
    // surface is in the program's format, whatever the desktop's.
    dx::DDSURFACEDESC2 desc{};
    desc.size = sizeof desc;
    desc.flags = dx::DDSD_CAPS | dx::DDSD_WIDTH | dx::DDSD_HEIGHT | dx::DDSD_PIXELFORMAT;
    desc.width = static_cast<uint32_t>(width);
    desc.height = static_cast<uint32_t>(height);
    desc.pixel_format = dx::pixel_format_of(format);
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
