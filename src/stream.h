// Reading a stream of unknown length, an answer line or git's output, into one growing string.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

/// Reads from `fd` into `s` after its first `*filled` bytes and adds what came to `*filled`.
/// While the stream is short it reads `short_step` bytes at most; once it passes 64 KiB, 1 MiB
/// at a time, through a pipe widened to match (once; `*widened` remembers it). `s` doubles when
/// it runs out of room and never shrinks here, so no byte is zeroed twice; cut it to `*filled`
/// when done. Retries after interrupts; returns what read returned.
ssize_t ReadInto(int fd, std::string* s, size_t* filled, size_t short_step, bool* widened);
