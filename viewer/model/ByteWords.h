#pragma once
// Eight bytes of text as one word, for loops that look at text eight bytes at a time.
//
// Internal to the viewer's model.

#include <cstdint>
#include <cstring>

inline uint64_t Load8(const void* at) {
  uint64_t word;
  std::memcpy(&word, at, 8);
  return word;
}

// The high bit of every byte of `word` that is zero.
inline uint64_t ZeroBytes(uint64_t word) {
  constexpr uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  return ~(((word & kLow7) + kLow7) | word | kLow7);
}
