// The system's DirectInput mouse for the host's window. Kept apart from the
// VM's own interface declarations: this file uses the system's.
#if defined(_WIN32)

#define DIRECTINPUT_VERSION 0x0800
#include <windows.h>
#include <dinput.h>

namespace quorb::host {

// A mouse device for window, ready to be acquired, or null.
void *create_system_mouse(void *window) {
    static IDirectInput8A *input = nullptr;  // one for the process
    if (!input && DirectInput8Create(GetModuleHandleA(nullptr), DIRECTINPUT_VERSION, IID_IDirectInput8A,
                                     reinterpret_cast<void **>(&input), nullptr) != DI_OK)
        return nullptr;
    IDirectInputDevice8A *mouse = nullptr;
    if (input->CreateDevice(GUID_SysMouse, &mouse, nullptr) != DI_OK) return nullptr;
    if (mouse->SetDataFormat(&c_dfDIMouse) != DI_OK ||
        mouse->SetCooperativeLevel(static_cast<HWND>(window), DISCL_NONEXCLUSIVE | DISCL_FOREGROUND) != DI_OK) {
        mouse->Release();
        return nullptr;
    }
    return mouse;
}

void release_system_mouse(void *mouse) {
    if (mouse) static_cast<IDirectInputDevice8A *>(mouse)->Release();
}

}  // namespace quorb::host

#endif
