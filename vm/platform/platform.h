// The VM's one door to the operating system. Nothing outside vm/platform/
// includes a system header; everything goes through these calls.
#pragma once

#include <cstdint>

#include "platform/window_system.h"

namespace quorb::platform {

// ---- Modules -------------------------------------------------------------
// load_module takes a Windows module file name ("Quorb_Olvane.dll"). On
// POSIX it is looked up as "libQuorb_Olvane.so" in the normal dlopen search
// order. Null when it cannot be loaded.
void *load_module(const char *file_name);

// A decorated lookup name "_X@N" is found as the export "_X@N" on Windows and
// as the ELF symbol "_X$N" on POSIX; any other name is looked up as it is.
void *find_symbol(void *module, const char *name);

void unload_module(void *module);

// The POSIX spelling of a module file name and of a lookup name (exposed so
// that the rules can be tested on their own). Writes at most size bytes,
// always zero-terminated; returns false when the result did not fit.
bool posix_module_name(const char *file_name, char *out, int size);
bool posix_symbol_name(const char *name, char *out, int size);


// ---- Host services ---------------------------------------------------------
// Clock, folders, memory and the current directory for the file commands.

// Milliseconds of a monotonic clock since the system started, wrapping at 2^32.
uint32_t tick_count();

// The folder for temporary files, ending in a separator. Writes at most size
// bytes, zero-terminated; returns the length written, 0 when there is none or
// it does not fit (out is then empty).
int32_t temp_folder(char *out, int32_t size);

// The per-user folder for application data, ending in a separator (Windows:
// the roaming application data folder; POSIX: $XDG_DATA_HOME, else
// $HOME/.local/share). Same contract as temp_folder.
int32_t application_data_folder(char *out, int32_t size);

// Available physical memory in bytes, at most INT32_MAX.
int32_t available_physical_memory();

// Makes path the current directory; false when that fails.
bool change_directory(const char *path);

// The module instance that owns a window (0 for window 0). POSIX has no such
// thing: a stand-in window reads as the instance it was made with, any other
// window (or a stand-in made with instance 0) as the host program's own
// module handle.
int32_t window_instance(int32_t window);


// ---- Windows ---------------------------------------------------------------
// Windows: the real window functions. POSIX: the process's window system
// (window_system.h); without one every call fails. Every call answers false
// or 0 for window 0 and for a window that does not exist.

// Reads the placement (its length field set to 44 first).
bool window_get_placement(int32_t window, WindowPlacement *out);
bool window_set_placement(int32_t window, const WindowPlacement &placement);

// Move the top-left corner / set the size, neither changing the stacking
// order nor activating the window.
bool window_move(int32_t window, int32_t x, int32_t y);
bool window_resize(int32_t window, int32_t width, int32_t height);

// Copies at most size - 1 characters of the title and a zero byte; returns
// the count copied, -1 (out empty) when the window does not exist.
int32_t window_get_title(int32_t window, char *out, int32_t size);
bool window_set_title(int32_t window, const char *title);

// The client area of a full-screen window; 0 x 0 when there is no window
// system.
void full_screen_size(int32_t *width, int32_t *height);

}  // namespace quorb::platform
