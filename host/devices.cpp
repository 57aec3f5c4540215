#include "devices.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "quorb_vm.h"

namespace quorb::host {

// Looks the bank up on each call instead of keeping a pointer, so a bank that no longer exists
// gives null. Callers have to test for that.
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
    // Half of what is left over on each side: a 640 x 480 window on a 1920 x 1080 area goes to
    // 640, 300.
    standin_window_ = standin::create_window((sw - width) / 2, (sh - height) / 2, width, height, title, 0);
    if (standin_window_) standin::fill_window_record(window_record(), standin_window_);
    // The listener is given this object's address, so the object must stay where it is until
    // close() takes the listener away.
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
    // feed() compares this field with standin_mouse_ and moves the mouse only while they match.
    m->device = standin_mouse_;
    m->device_present = standin_mouse_ != nullptr;
    return true;
}

void Devices::close() {
    // First, so that taking the window down cannot call back into an object that is half closed.
    standin::set_window_listener(nullptr, nullptr);
    if (standin_window_) standin::destroy_window(standin_window_);
    standin_window_ = 0;
    if (standin_mouse_) standin_mouse_->Release();
    standin_mouse_ = nullptr;
    presenter_ = nullptr;
    window_ = mouse_ = 0;
    std::memset(down_, 0, sizeof down_);
    std::memset(hits_, 0, sizeof hits_);
    key_queue_.clear();
    char_queue_.clear();
}

void Devices::resize(int32_t width, int32_t height) {
    if (QuorbMouseRecord *m = mouse_record()) {
        m->width = width;
        m->height = height;
        // Keeps the pointer on the new screen: x 700 becomes 639 when the width shrinks to 640.
        // Width and height must be at least 1, which open_screen checks.
        m->x = std::clamp(m->x, 0, width - 1);
        m->y = std::clamp(m->y, 0, height - 1);
    }
    standin::WindowPlacement p{};
    // The top left corner stays where it is; only the size changes.
    if (standin_window_ && standin::window_placement(standin_window_, &p))
        standin::set_window_rect(standin_window_, p.normal.left, p.normal.top, p.normal.left + width,
                                 p.normal.top + height);
}

int32_t Devices::close_requests() const {
    const QuorbWindowRecord *w = window_record();
    return w ? w->close_requests : 0;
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
}

void Devices::window_changed(void *self, int32_t window, int32_t change) {
    auto *d = static_cast<Devices *>(self);
    if (!d->presenter_ || window != d->standin_window_) return;
    if (change == static_cast<int32_t>(standin::WindowChange::Title)) {
        // Asks for the length first, without a buffer. The second call's length + 1 makes room for
        // the terminator, which std::string keeps after its last character.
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
    // Added up and not overwritten, so requests from several batches stay counted in the record.
    if (QuorbWindowRecord *w = window_record()) w->close_requests += input.close_requests;
    if (input.moved && standin_window_)
        standin::set_window_rect(standin_window_, input.x, input.y, input.x + input.width, input.y + input.height);
    QuorbMouseRecord *m = mouse_record();
    // Skipped when the program has put another device in the record. The motion is a difference:
    // with the program's pointer at x 100 and the system's at 130, it is set to 30.
    if (m && m->device == standin_mouse_ && standin_mouse_) {
        // The distance from the program's pointer to the system's: the next
        // update puts one on the other, however the pointer got there.
        if (input.pointer_in)
            standin::mouse_set_motion(standin_mouse_, std::clamp(input.pointer_x, 0, m->width - 1) - m->x,
                                      std::clamp(input.pointer_y, 0, m->height - 1) - m->y);
        if (input.move_wheel) standin::mouse_add_motion(standin_mouse_, 0, 0, input.move_wheel);
        for (int32_t k = 0; k < 4; ++k) standin::mouse_set_button(standin_mouse_, k, input.buttons[k] != 0);
    }
    // Hits count for one batch only: key_hits() answers for the latest feed().
    std::memset(hits_, 0, sizeof hits_);
    uint8_t state[256];
    // Starts from the keys held before this batch and adds each one pressed in it. A key tapped
    // and released within one batch is thus still 128 in state, though down_ ends at 0; the next
    // batch clears it.
    std::memcpy(state, down_, sizeof state);
    for (const KeyEvent &e : input.keys) {
        if (e.down) {
            // Only a change from up to down counts, so repeats from a held key add nothing, while
            // down, up, down gives 2. The count stops at 255 instead of wrapping to 0.
            if (!down_[e.code] && hits_[e.code] < 255) ++hits_[e.code];
            if (!down_[e.code]) key_queue_.push_back(e.code);
            state[e.code] = 128;
        }
        down_[e.code] = e.down ? 128 : 0;
    }
    for (int k = 0; k < 256; ++k) state[k] |= down_[k];
    // The cast keeps characters above 127 positive, so next_char() returns 128 to 255 for them.
    // Both queues then drop their oldest entries beyond kQueue.
    for (char c : input.typed) char_queue_.push_back(static_cast<uint8_t>(c));
    while (key_queue_.size() > kQueue) key_queue_.pop_front();
    while (char_queue_.size() > kQueue) char_queue_.pop_front();
    Quorb_SetKeyboardState(state, sizeof state);
}

// A key number outside 0 to 255 reads as not pressed, here and in key_hits().
int32_t Devices::key_down(int32_t k) const { return k >= 0 && k < 256 && down_[k] ? 1 : 0; }
int32_t Devices::key_hits(int32_t k) const { return k >= 0 && k < 256 ? hits_[k] : 0; }

// Takes the oldest press off the queue; 0 means that none is waiting. Each call uses up one entry,
// unlike key_down() and key_hits().
int32_t Devices::next_key() {
    if (key_queue_.empty()) return 0;
    int32_t k = key_queue_.front();
    key_queue_.pop_front();
    return k;
}

int32_t Devices::next_char() {
    if (char_queue_.empty()) return 0;
    int32_t c = char_queue_.front();
    char_queue_.pop_front();
    return c;
}

// Empties only the queues. Held keys and the hits of the latest batch are still reported.
void Devices::flush_keys() {
    key_queue_.clear();
    char_queue_.clear();
}

}  // namespace quorb::host
