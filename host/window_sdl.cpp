// The host's window on systems with SDL2.
#if defined(QUORB_HOST_SDL)

#include <SDL.h>

#include <cstdlib>
#include <cstring>

#include "presenter.h"
#include "quorb_vm.h"

namespace quorb::host {
namespace {

class SdlWindow final : public Presenter {
public:
    ~SdlWindow() override {
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
    }

    bool open(int32_t width, int32_t height, const std::string &title, std::string &why) {
        if (!SDL_getenv("DISPLAY") && !SDL_getenv("WAYLAND_DISPLAY")) {
            why = "no display";
            return false;
        }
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
        window_ = SDL_CreateWindow(title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
        // Software rendering: the picture reaches the window pixel for pixel.
        if (window_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        if (renderer_)
            texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, width, height);
        if (!texture_) {
            why = SDL_GetError();
            return false;
        }
        width_ = width;
        height_ = height;
        next_frame_ = SDL_GetTicks64();
        return true;
    }

    void present(const Display &display) override {
        Picture picture;
        if (!display.snapshot(picture) || picture.width != width_ || picture.height != height_) return;
        SDL_UpdateTexture(texture_, nullptr, picture.rgb.data(), picture.width * 3);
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
            case SDL_QUIT: ++in.close_requests; break;
            case SDL_MOUSEMOTION:
                in.move_x += e.motion.xrel;
                in.move_y += e.motion.yrel;
                break;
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
        const uint8_t *keys = SDL_GetKeyboardState(nullptr);
        const SDL_Scancode f[12] = {SDL_SCANCODE_F1, SDL_SCANCODE_F2, SDL_SCANCODE_F3,  SDL_SCANCODE_F4,
                                    SDL_SCANCODE_F5, SDL_SCANCODE_F6, SDL_SCANCODE_F7,  SDL_SCANCODE_F8,
                                    SDL_SCANCODE_F9, SDL_SCANCODE_F10, SDL_SCANCODE_F11, SDL_SCANCODE_F12};
        for (int k = 0; k < 12; ++k)
            if (keys[f[k]]) in.function_keys = static_cast<uint16_t>(in.function_keys | (1u << k));
        if (in.moved) {
            SDL_GetWindowPosition(window_, &in.x, &in.y);
            SDL_GetWindowSize(window_, &in.width, &in.height);
        }
        return in;
    }

    void wait_frame() override {
        next_frame_ += 1000 / 60;
        uint64_t now = SDL_GetTicks64();
        if (next_frame_ > now) SDL_Delay(static_cast<uint32_t>(next_frame_ - now));
        else next_frame_ = now;  // late: do not try to catch up
    }

    void place(int32_t x, int32_t y, int32_t width, int32_t height) override {
        SDL_SetWindowPosition(window_, x, y);
        if (width > 0 && height > 0) SDL_SetWindowSize(window_, width, height);
    }

    void retitle(const std::string &title) override { SDL_SetWindowTitle(window_, title.c_str()); }

private:
    // Device buttons 0 to 3: left, right, middle, the fourth.
    static int device_button(uint8_t sdl_button) {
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
    uint64_t next_frame_ = 0;
};

}  // namespace

std::unique_ptr<Presenter> open_window(const Display &display, const std::string &title, std::string &why) {
    // With no display named there is none to reach; asking anyway makes the
    // system's client libraries print messages of their own.
    if (!std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY")) {
        why = "no display";
        return nullptr;
    }
    auto w = std::make_unique<SdlWindow>();
    if (!w->open(Quorb_SurfaceWidth(display.screen()), Quorb_SurfaceHeight(display.screen()), title, why))
        return nullptr;
    return w;
}

}  // namespace quorb::host

#endif
