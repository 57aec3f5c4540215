#include "devices.h"

#include <cstring>
#include <string>

#include "quorb_vm.h"

namespace quorb::host {

// Looks the pointer up afresh from the bank number and gives nullptr once the bank is gone, so
// callers test the result instead of storing it.
QuorbWindowRecord *Devices::window_record() const {
    return window_ > 0 && VM_BankExist(window_) ? static_cast<QuorbWindowRecord *>(VM_BankPtr(window_)) : nullptr;
}

QuorbMouseRecord *Devices::mouse_record() const {
    return mouse_ > 0 && VM_BankExist(mouse_) ? static_cast<QuorbMouseRecord *>(VM_BankPtr(mouse_)) : nullptr;
}

bool Devices::open(int32_t width, int32_t height, const char *title) {
    close();
    window_ = VM_Alloc(static_cast<int32_t>(sizeof(QuorbWindowRecord)));
    mouse_ = VM_Alloc(static_cast<int32_t>(sizeof(QuorbMouseRecord)));
    if (!window_record() || !mouse_record()) return false;
    // A window centred on the usable area, as a real one first appears.
    int32_t sw = 0, sh = 0;
    standin::full_screen_size(&sw, &sh);
    // On a usable area 1920 wide, a window 640 wide starts at x = 640.
    standin_window_ = standin::create_window((sw - width) / 2, (sh - height) / 2, width, height, title, 0);
    if (standin_window_) standin::fill_window_record(window_record(), standin_window_);
    // The listener holds this object's address, so close() has to remove it before the object goes
    // away.
    standin::set_window_listener(
        [](void *self, int32_t window, standin::WindowChange change) {
            window_changed(self, window, static_cast<int32_t>(change));
        },
        this);
    standin_mouse_ = standin::create_mouse();
    QuorbMouseRecord *m = mouse_record();
    m->width = width;
    m->height = height;
    m->x = width / 2;
    m->y = height / 2;
    m->device = standin_mouse_;
    m->device_present = standin_mouse_ != nullptr;
    return true;
}

void Devices::close() {
    // Comes first, so that destroying the window cannot call back into this object.
    standin::set_window_listener(nullptr, nullptr);
    if (standin_window_) standin::destroy_window(standin_window_);
    standin_window_ = 0;
    if (standin_mouse_) standin_mouse_->Release();
    standin_mouse_ = nullptr;
    presenter_ = nullptr;
    window_ = mouse_ = 0;
}

void Devices::attach(Presenter &presenter) {
    presenter_ = &presenter;
    if (QuorbWindowRecord *w = window_record(); w && presenter.system_window()) {
        w->window = presenter.system_window();
    } else if (standin_window_) {
        // The real window takes the stand-in's place and title.
        standin::WindowPlacement p{};
        standin::window_placement(standin_window_, &p);
        presenter.place(p.normal.left, p.normal.top, p.normal.right - p.normal.left, p.normal.bottom - p.normal.top);
    }
    if (QuorbMouseRecord *m = mouse_record(); m && presenter.system_mouse()) {
        m->device = presenter.system_mouse();
        m->device_present = 1;
        // The flag described the previous device and does not carry over to the new one.
        m->acquired = 0;
    }
}

void Devices::window_changed(void *self, int32_t window, int32_t change) {
    auto *d = static_cast<Devices *>(self);
    // Changes before attach(), or to some other window, have nowhere to go and are dropped.
    if (!d->presenter_ || window != d->standin_window_) return;
    if (change == static_cast<int32_t>(standin::WindowChange::Title)) {
        // The first call only asks for the length; the second is given one more for the
        // terminating zero.
        int32_t length = standin::window_title(window, nullptr, 0);
        std::string title(static_cast<size_t>(length > 0 ? length : 0), '\0');
        standin::window_title(window, title.data(), length + 1);
        d->presenter_->retitle(title);
    } else {
        standin::WindowPlacement p{};
        standin::window_placement(window, &p);
        d->presenter_->place(p.normal.left, p.normal.top, p.normal.right - p.normal.left,
                             p.normal.bottom - p.normal.top);
    }
}

void Devices::feed(const Input &input) {
    // Adds to the count, so requests the program has not dealt with yet are kept.
    if (QuorbWindowRecord *w = window_record()) w->close_requests += input.close_requests;
    if (input.moved && standin_window_)
        standin::set_window_rect(standin_window_, input.x, input.y, input.x + input.width, input.y + input.height);
    QuorbMouseRecord *m = mouse_record();
    if (m && m->device == standin_mouse_ && standin_mouse_) {
        standin::mouse_add_motion(standin_mouse_, input.move_x, input.move_y, input.move_wheel);
        for (int32_t k = 0; k < 4; ++k) standin::mouse_set_button(standin_mouse_, k, input.buttons[k] != 0);
    }
    // F1 to F10 are key codes 59 to 68, F11 and F12 are 87 and 88.
    uint8_t keys[256] = {};
    // Bit 0 is F1 and bit 11 is F12, so bit 10 sets key 87. The array starts at zero on each call,
    // so a released key reads as up again.
    for (int k = 0; k < 12; ++k)
        if (input.function_keys & (1u << k)) keys[k < 10 ? 59 + k : 87 + (k - 10)] = 128;
    Quorb_SetKeyboardState(keys, sizeof keys);
}

}  // namespace quorb::host
