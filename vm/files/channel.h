// File channels: the numbers programs hold for open files.
//
// A channel is an index into the process-wide channel table plus a
// generation tag: (generation << 16) | slot, slot 1 .. 65535, generation
// 1 .. 32767. Closing a channel bumps its slot's generation, so a stale
// number is refused rather than reaching whatever file reuses the slot; 0 is
// never a channel.
//
// Each channel owns a standard buffered stream. Small reads take a block from
// the stream into the channel's lookahead, so that a line reader can look
// for its end in place and stop exactly after it without seeking; every
// operation here accounts for the lookahead. Other VM code (the picture
// readers) reads through these calls, or takes the stream itself.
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

// The bytes that come next, without taking them (the lookahead is filled
// when empty); n is how many, 0 at the end of the file (which sets the
// end-of-file indicator). Valid until the next call on the channel.
const uint8_t *peek(int32_t channel, int32_t &n);

// Takes n of the bytes peek showed.
void consume(int32_t channel, int32_t n);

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
