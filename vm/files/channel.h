// File channels: the numbers programs hold for open files.
//
// A channel is an index into the process-wide channel table plus a
// generation tag: (generation << 16) | slot, slot 1 .. 65535, generation
// 1 .. 32767. Closing a channel bumps its slot's generation, so a stale
// number is refused rather than reaching whatever file reuses the slot; 0 is
// never a channel.
//
// Each channel owns a standard buffered stream. A line read may take a few
// bytes past the line from the stream; the channel keeps them as lookahead
// (so that reading lines needs no seek) and every operation here accounts
// for them. Other VM code (the picture readers) reads through these calls.
#pragma once

#include <cstdint>
#include <cstdio>

namespace quorb::files {

// Opens name with a standard stream mode ("rb", "rb+", "wb"); 0 on failure.
int32_t open(const char *name, const char *mode);

// Closes an open channel; false for 0 or a stale number.
bool close(int32_t channel);

bool is_open(int32_t channel);

// The channel's stream, with the lookahead given back (its position is the
// channel's); null for a channel that is not open. Reading or writing the
// stream directly is fine until the next call on the channel here.
std::FILE *stream(int32_t channel);

// Reads up to count bytes at the current position; returns how many were
// read (a short read sets the channel's end-of-file indicator).
int32_t read(int32_t channel, void *dest, int32_t count);

// Gives back the last n bytes read (they are read again next).
void unread(int32_t channel, const void *bytes, int32_t n);

// Writes count bytes at the current position; returns how many were written.
int32_t write(int32_t channel, const void *src, int32_t count);

// Current byte position, 0 for a channel that is not open.
int32_t tell(int32_t channel);

// Moves to an absolute byte offset and clears the end-of-file indicator.
bool seek(int32_t channel, int32_t offset);

// The end-of-file indicator: set by a read that came up short, cleared by a seek.
bool eof_flag(int32_t channel);
void clear_eof_flag(int32_t channel);

// True when the current position is at or beyond the end of the file.
bool at_end(int32_t channel);

}  // namespace quorb::files
