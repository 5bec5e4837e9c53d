#pragma once
#pragma GCC visibility push(default)
// SettingsBlock: a source's settings as the self-describing block that DAT_CUSTOMDSDATA hands out
// and takes back (internal to the source manager).
//
// The block is little-endian throughout:
//   "QVTS"  version (16 bits, 1)  count of entries (16 bits)  length of the whole block (32 bits)
//   entries, each: kind (8 bits: 1 a number, 2 a text), name length (8 bits, 1..64), the name
//     (SANE option name: lower-case letters, digits and '-'), then for a number its 32-bit value,
//     for a text its length (16 bits, at most 1024) and its bytes (no NUL)
//   CRC-32 of every byte before it (32 bits)
// A reader takes nothing on trust: every length is checked against what is left, names are unique,
// and the entries fill the block exactly. The writer leaves out what a reader would refuse (a
// name that is no option name, a text too long or with a NUL, entries past the 64th), so that
// the rest of the settings still travel.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qvtwain {

struct SourceSetting {
  std::string name;
  bool isText { false };
  int32_t number { 0 };  // a SANE word: an integer, a fixed-point number or a boolean
  std::string text;

  bool operator==(const SourceSetting&) const = default;
};

std::vector<unsigned char> WriteSettingsBlock(const std::vector<SourceSetting>& settings);
// The settings of a block, or false (settings untouched) when it is damaged in any way.
bool ReadSettingsBlock(const unsigned char* data, size_t size, std::vector<SourceSetting>& settings);

}  // namespace qvtwain
#pragma GCC visibility pop
