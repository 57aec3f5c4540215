// The host's window on systems with SDL2.
#if defined(QUORB_HOST_SDL)

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "presenter.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

// An X request that failed: the window was destroyed behind SDL's back
// (closed from outside). The default handler would end the process.
volatile bool g_x_failed = false;
int on_x_error(::Display *, XErrorEvent *) {
    g_x_failed = true;
    return 0;
}

// The display surface's format as an SDL texture format: every one of the
// five has a match, so the pixels go up as they are. (SDL widens 5- and
// 6-bit channels by repeating their top bits, as the system's blit does on
// Windows; a picture of the screen reads the freed low bits as zero.)
uint32_t texture_format(int32_t format) {
    switch (format) {
    case 1: return SDL_PIXELFORMAT_RGB565;
    case 2: return SDL_PIXELFORMAT_RGB555;
    case 3: return SDL_PIXELFORMAT_RGB24;  // the bytes red, green, blue
    case 4: return SDL_PIXELFORMAT_RGB888;  // 32-bit words 0x00RRGGBB
    case 5: return SDL_PIXELFORMAT_ARGB8888;
    default: return SDL_PIXELFORMAT_UNKNOWN;
    }
}

// SDL's scancodes (USB usage codes) as DirectInput key codes; 0 for keys
// that have none.
uint8_t key_code(SDL_Scancode s) {
    if (s >= SDL_SCANCODE_F1 && s <= SDL_SCANCODE_F10) return static_cast<uint8_t>(59 + (s - SDL_SCANCODE_F1));
    if (s >= SDL_SCANCODE_1 && s <= SDL_SCANCODE_0) return static_cast<uint8_t>(2 + (s - SDL_SCANCODE_1));
    if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) {
        // A to Z in the keyboard's rows.
        static constexpr uint8_t letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                                49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
        return letters[s - SDL_SCANCODE_A];
    }
    switch (s) {
    case SDL_SCANCODE_ESCAPE: return 1;
    case SDL_SCANCODE_MINUS: return 12;
    case SDL_SCANCODE_EQUALS: return 13;
    case SDL_SCANCODE_BACKSPACE: return 14;
    case SDL_SCANCODE_TAB: return 15;
    case SDL_SCANCODE_LEFTBRACKET: return 26;
    case SDL_SCANCODE_RIGHTBRACKET: return 27;
    case SDL_SCANCODE_RETURN: return 28;
    case SDL_SCANCODE_LCTRL: return 29;
    case SDL_SCANCODE_SEMICOLON: return 39;
    case SDL_SCANCODE_APOSTROPHE: return 40;
    case SDL_SCANCODE_GRAVE: return 41;
    case SDL_SCANCODE_LSHIFT: return 42;
    case SDL_SCANCODE_BACKSLASH: return 43;
    case SDL_SCANCODE_COMMA: return 51;
    case SDL_SCANCODE_PERIOD: return 52;
    case SDL_SCANCODE_SLASH: return 53;
    case SDL_SCANCODE_RSHIFT: return 54;
    case SDL_SCANCODE_KP_MULTIPLY: return 55;
    case SDL_SCANCODE_LALT: return 56;
    case SDL_SCANCODE_SPACE: return 57;
    case SDL_SCANCODE_CAPSLOCK: return 58;
    case SDL_SCANCODE_NUMLOCKCLEAR: return 69;
    case SDL_SCANCODE_SCROLLLOCK: return 70;
    case SDL_SCANCODE_KP_7: return 71;
    case SDL_SCANCODE_KP_8: return 72;
    case SDL_SCANCODE_KP_9: return 73;
    case SDL_SCANCODE_KP_MINUS: return 74;
    case SDL_SCANCODE_KP_4: return 75;
    case SDL_SCANCODE_KP_5: return 76;
    case SDL_SCANCODE_KP_6: return 77;
    case SDL_SCANCODE_KP_PLUS: return 78;
    case SDL_SCANCODE_KP_1: return 79;
    case SDL_SCANCODE_KP_2: return 80;
    case SDL_SCANCODE_KP_3: return 81;
    case SDL_SCANCODE_KP_0: return 82;
    case SDL_SCANCODE_KP_PERIOD: return 83;
    case SDL_SCANCODE_NONUSBACKSLASH: return 86;
    case SDL_SCANCODE_F11: return 87;
    case SDL_SCANCODE_F12: return 88;
    case SDL_SCANCODE_KP_ENTER: return 156;
    case SDL_SCANCODE_RCTRL: return 157;
    case SDL_SCANCODE_KP_DIVIDE: return 181;
    case SDL_SCANCODE_PRINTSCREEN: return 183;
    case SDL_SCANCODE_RALT: return 184;
    case SDL_SCANCODE_PAUSE: return 197;
    case SDL_SCANCODE_HOME: return 199;
    case SDL_SCANCODE_UP: return 200;
    case SDL_SCANCODE_PAGEUP: return 201;
    case SDL_SCANCODE_LEFT: return 203;
    case SDL_SCANCODE_RIGHT: return 205;
    case SDL_SCANCODE_END: return 207;
    case SDL_SCANCODE_DOWN: return 208;
    case SDL_SCANCODE_PAGEDOWN: return 209;
    case SDL_SCANCODE_INSERT: return 210;
    case SDL_SCANCODE_DELETE: return 211;
    case SDL_SCANCODE_LGUI: return 219;
    case SDL_SCANCODE_RGUI: return 220;
    case SDL_SCANCODE_APPLICATION: return 221;
    default: return 0;
    }
}

// The characters of UTF-8 text as Latin-1 bytes; others are left out.
void add_latin1(const char *text, std::string &out) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    while (*p) {
        uint32_t c = *p++;
        int more = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
        if (more) c &= 0x3Fu >> more;
        for (; more > 0 && (*p & 0xC0) == 0x80; --more) c = (c << 6) | (*p++ & 0x3F);
        if (more == 0 && c >= 32 && c < 256 && c != 127) out.push_back(static_cast<char>(c));
    }
}

class SdlWindow final : public Presenter {
public:
    ~SdlWindow() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        // The errors of destroying a window that is gone already arrive
        // while the handler is still ours: SDL puts back the one it found
        // before closing its connection.
        if (x_display_) {
            XSetErrorHandler(on_x_error);
            XSync(x_display_, False);
        }
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(const Display &display, const std::string &title, const ScreenMode &mode, std::string &why,
              bool &unfit) {
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
            why = "no display";
            return false;
        }
        // Ctrl-C is the runner's: it ends the run with its summary.
        SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
            why = SDL_GetError();
            return false;
        }
        // Drivers that show nothing are no display.
        const char *driver = SDL_GetCurrentVideoDriver();
        if (!driver || SDL_strcmp(driver, "offscreen") == 0 || SDL_strcmp(driver, "dummy") == 0) {
            why = "no display";
            return false;
        }
        width_ = display.width();
        height_ = display.height();
        SDL_DisplayMode desktop{};
        if (SDL_GetDesktopDisplayMode(0, &desktop) == 0 && (width_ > desktop.w || height_ > desktop.h)) {
            why = "a screen of " + std::to_string(width_) + " x " + std::to_string(height_) +
                  " does not fit the display of " + std::to_string(desktop.w) + " x " + std::to_string(desktop.h);
            unfit = true;
            return false;
        }
        full_screen_ = mode.full_screen;
        title_ = title;
        // Full screen is a window without borders over the whole display,
        // the picture scaled up in it: no mode change, and no window manager
        // needed to grant it.
        if (full_screen_ && desktop.w > 0)
            window_ = SDL_CreateWindow(title.c_str(), 0, 0, desktop.w, desktop.h, SDL_WINDOW_BORDERLESS);
        else
            window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width_, height_,
                                       SDL_WINDOW_RESIZABLE);
        if (window_ && std::strcmp(driver, "x11") == 0) {
            SDL_SysWMinfo info;
            SDL_VERSION(&info.version);
            if (SDL_GetWindowWMInfo(window_, &info) && info.subsystem == SDL_SYSWM_X11) {
                x_display_ = info.info.x11.display;
                XSetErrorHandler(on_x_error);
            }
        }
        // Software rendering: the picture reaches the window pixel for
        // pixel; whole steps of scaling, nearest pixel.
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_) {
            SDL_RenderSetLogicalSize(renderer_, width_, height_);
            SDL_RenderSetIntegerScale(renderer_, SDL_TRUE);
            texture_ = SDL_CreateTexture(renderer_, texture_format(display.format()), SDL_TEXTUREACCESS_STREAMING,
                                         width_, height_);
        }
        if (!texture_) {
            why = SDL_GetError();
            return false;
        }
        SDL_SetTextureBlendMode(texture_, SDL_BLENDMODE_NONE);
        SDL_StartTextInput();
        return true;
    }

    void present(const Display &display) override {
        if (lost()) return;
        display.read([&](const uint8_t *pixels, int32_t pitch, int32_t) {
            SDL_UpdateTexture(texture_, nullptr, pixels, pitch);
        });
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
        SDL_RenderPresent(renderer_);
    }

    Input poll() override {
        Input in;
        SDL_Event e;
        uint32_t pressed = 0;
        while (SDL_PollEvent(&e)) {
            switch (e.type) {
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                int k = device_button(e.button.button);
                if (k < 0) break;
                if (e.type == SDL_MOUSEBUTTONDOWN) {
                    held_ |= 1u << k;
                    pressed |= 1u << k;
                } else {
                    held_ &= ~(1u << k);
                }
                break;
            }
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
                const bool down = e.type == SDL_KEYDOWN;
                if (uint8_t code = key_code(e.key.keysym.scancode); code && !e.key.repeat)
                    in.keys.push_back({code, down});
                if (down) {
                    // The keys that type a control character, repeats included.
                    switch (e.key.keysym.sym) {
                    case SDLK_RETURN:
                    case SDLK_KP_ENTER: in.typed.push_back('\r'); break;
                    case SDLK_BACKSPACE: in.typed.push_back('\b'); break;
                    case SDLK_TAB: in.typed.push_back('\t'); break;
                    case SDLK_ESCAPE: in.typed.push_back('\x1b'); break;
                    default: break;
                    }
                }
                break;
            }
            case SDL_TEXTINPUT: add_latin1(e.text.text, in.typed); break;
            case SDL_QUIT: ++in.close_requests; break;
            case SDL_MOUSEWHEEL: in.move_wheel += e.wheel.y * 120; break;
            case SDL_WINDOWEVENT:
                if (e.window.event == SDL_WINDOWEVENT_MOVED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED)
                    in.moved = true;
                break;
            default: break;
            }
        }
        // A click inside one frame still shows as a press for that frame.
        for (int k = 0; k < 4; ++k) in.buttons[k] = (held_ | pressed) & (1u << k) ? 128 : 0;
        // The pointer, in screen pixels, while it is over the picture.
        int wx = 0, wy = 0;
        SDL_GetMouseState(&wx, &wy);
        if (SDL_GetMouseFocus() == window_) {
            float lx = 0, ly = 0;
            SDL_RenderWindowToLogical(renderer_, wx, wy, &lx, &ly);
            const int px = static_cast<int>(std::floor(lx)), py = static_cast<int>(std::floor(ly));
            if (px >= 0 && py >= 0 && px < width_ && py < height_) {
                in.pointer_in = true;
                in.pointer_x = px;
                in.pointer_y = py;
            }
        }
        if (in.moved) {
            SDL_GetWindowPosition(window_, &in.x, &in.y);
            SDL_GetWindowSize(window_, &in.width, &in.height);
        }
        in.lost = lost();
        return in;
    }

    void place(int32_t x, int32_t y, int32_t width, int32_t height) override {
        if (full_screen_ || lost()) return;
        SDL_SetWindowPosition(window_, x, y);
        if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
    }

    void retitle(const std::string &title) override {
        title_ = title;
        show_title();
    }

    void status(const std::string &note) override {
        note_ = note;
        show_title();
    }

private:
    bool lost() const { return g_x_failed; }

    void show_title() {
        if (!lost()) SDL_SetWindowTitle(window_, (note_.empty() ? title_ : title_ + " - " + note_).c_str());
    }

    // Device buttons 0 to 3: left, right, middle, the fourth.
    static int device_button(uint8_t sdl_button) {
        // SDL numbers the middle button 2 and the right one 3, while the device order has right
        // before middle, so SDL's 3 becomes 1 and its 2 stays 2.
        switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 0;
        case SDL_BUTTON_RIGHT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_X1: return 3;
        default: return -1;
        }
    }

    uint32_t held_ = 0;  // device buttons down, bit k for button k
    SDL_Window *window_ = nullptr;
    SDL_Renderer *renderer_ = nullptr;
    SDL_Texture *texture_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    bool full_screen_ = false;
    ::Display *x_display_ = nullptr;  // SDL's connection, on X
    std::string title_, note_;
};

}  // namespace

std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, const ScreenMode &mode,
                                       std::string &why, bool &unfit) {
    unfit = false;
    // With no display named there is none to reach; asking anyway makes the
    // system's client libraries print messages of their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no display";
        return nullptr;
    }
    auto w = std::make_unique<SdlWindow>();
    if (!w->open(display, title, mode, why, unfit)) return nullptr;
    return w;
}

}  // namespace quorb::host

#endif
