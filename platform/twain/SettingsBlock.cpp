// SettingsBlock: writing and checking the settings block.
#include "platform/twain/SettingsBlock.h"

#include <zlib.h>

#include <algorithm>

namespace qvtwain {
namespace {

constexpr unsigned char kMagic[4] = {'Q', 'V', 'T', 'S'};
constexpr uint16_t kVersion = 1;
// Magic (4 bytes), version (2), count (2) and length (4) make 12 bytes.
constexpr size_t kHeader = 12;
constexpr size_t kChecksum = 4;
constexpr size_t kMaxName = 64;
constexpr size_t kMaxText = 1024;
constexpr size_t kMaxEntries = 64;
enum : unsigned char { kNumber = 1, kText = 2 };

// The low byte is written first, and bits above 16 are dropped: 0x12345 gives the bytes 45 23.
void Put16(std::vector<unsigned char>& out, uint32_t value) {
  out.push_back(static_cast<unsigned char>(value));
  out.push_back(static_cast<unsigned char>(value >> 8));
}

void Put32(std::vector<unsigned char>& out, uint32_t value) {
  Put16(out, value & 0xFFFF);
  Put16(out, value >> 16);
}

uint32_t Checksum(const unsigned char* data, size_t size) {
  // zlib's crc32 started from 0 gives the standard CRC-32.
  return static_cast<uint32_t>(crc32(0L, data, static_cast<uInt>(size)));
}

bool IsName(const std::string& name) {
  return !name.empty() && name.size() <= kMaxName && std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-';
  });
}

// What a reader takes: an entry the block cannot carry would make the whole block unreadable.
bool Fits(const SourceSetting& s) {
  return IsName(s.name) && (!s.isText || (s.text.size() <= kMaxText && s.text.find('\0') == std::string::npos));
}

// Reads forward through a byte range; every read fails once the range is exhausted.
class Reader {
public:
  Reader(const unsigned char* data, size_t size) : m_data(data), m_size(size) {}
  // m_at never passes m_size, because Bytes refuses any count larger than what is left.
  size_t Left() const { return m_size - m_at; }
  bool Bytes(size_t count, const unsigned char*& out) {
    if (count > Left()) return false;
    out = m_data + m_at;
    m_at += count;
    return true;
  }
  bool Unsigned(size_t width, uint32_t& value) {
    const unsigned char* bytes = nullptr;
    if (!Bytes(width, bytes)) return false;
    value = 0;
    // Bytes are taken from the last one down, so the bytes 34 12 read as 0x1234.
    for (size_t i = width; i-- > 0;) value = value << 8 | bytes[i];
    return true;
  }

private:
  const unsigned char* m_data;
  size_t m_size;
  size_t m_at { 0 };
};

}  // namespace

std::vector<unsigned char> WriteSettingsBlock(const std::vector<SourceSetting>& settings) {
  std::vector<const SourceSetting*> kept;
  // An entry that does not fit is skipped whole and later ones are still kept. Keeping at most 64
  // means the count always fits its 16 bits.
  for (const SourceSetting& s : settings)
    if (kept.size() < kMaxEntries && Fits(s)) kept.push_back(&s);
  std::vector<unsigned char> out(kMagic, kMagic + 4);
  Put16(out, kVersion);
  Put16(out, static_cast<uint32_t>(kept.size()));
  Put32(out, 0);  // the length, filled in below
  for (const SourceSetting* entry : kept) {
    const SourceSetting& s = *entry;
    out.push_back(s.isText ? kText : kNumber);
    // The name length fits a byte because Fits already limited it to 64.
    out.push_back(static_cast<unsigned char>(s.name.size()));
    out.insert(out.end(), s.name.begin(), s.name.end());
    if (s.isText) {
      Put16(out, static_cast<uint32_t>(s.text.size()));
      out.insert(out.end(), s.text.begin(), s.text.end());
    } else {
      // Negative numbers travel as their two's-complement bits and come back through the int32_t
      // cast in the reader.
      Put32(out, static_cast<uint32_t>(s.number));
    }
  }
  // The length counts the checksum still to come, so it equals the finished block's size: no
  // settings give 12 + 4 = 16.
  const auto length = static_cast<uint32_t>(out.size() + kChecksum);
  for (int i = 0; i < 4; ++i) out[8 + static_cast<size_t>(i)] = static_cast<unsigned char>(length >> (8 * i));
  // The checksum covers the header with its length already filled in.
  Put32(out, Checksum(out.data(), out.size()));
  return out;
}

bool ReadSettingsBlock(const unsigned char* data, size_t size, std::vector<SourceSetting>& settings) {
  if (!data || size < kHeader + kChecksum || !std::equal(kMagic, kMagic + 4, data)) return false;
  // These header reads cannot fail, because at least 16 bytes were checked above.
  Reader header(data + 4, kHeader - 4);
  uint32_t version = 0, count = 0, length = 0;
  header.Unsigned(2, version);
  header.Unsigned(2, count);
  header.Unsigned(4, length);
  // The stored length must equal the size given exactly, so a block that is cut short or has
  // trailing bytes fails here.
  if (version != kVersion || length != size || count > kMaxEntries) return false;
  Reader checksum(data + size - kChecksum, kChecksum);
  uint32_t stored = 0;
  checksum.Unsigned(4, stored);
  // The checksum is checked before any entry is parsed.
  if (stored != Checksum(data, size - kChecksum)) return false;

  // Entries are gathered apart from `settings`, so any failure below leaves the caller's vector
  // untouched.
  std::vector<SourceSetting> read;
  Reader in(data + kHeader, size - kHeader - kChecksum);
  for (uint32_t i = 0; i < count; ++i) {
    SourceSetting s;
    uint32_t kind = 0, nameLength = 0;
    const unsigned char* name = nullptr;
    if (!in.Unsigned(1, kind) || (kind != kNumber && kind != kText) || !in.Unsigned(1, nameLength) ||
        !in.Bytes(nameLength, name))
      return false;
    s.name.assign(reinterpret_cast<const char*>(name), nameLength);
    if (!IsName(s.name)) return false;
    // Duplicate names are refused. A linear search per entry is enough for at most 64 entries.
    if (std::any_of(read.begin(), read.end(), [&](const SourceSetting& r) { return r.name == s.name; })) return false;
    s.isText = kind == kText;
    if (s.isText) {
      uint32_t textLength = 0;
      const unsigned char* text = nullptr;
      if (!in.Unsigned(2, textLength) || textLength > kMaxText || !in.Bytes(textLength, text)) return false;
      s.text.assign(reinterpret_cast<const char*>(text), textLength);
      if (s.text.find('\0') != std::string::npos) return false;
    } else {
      uint32_t number = 0;
      if (!in.Unsigned(4, number)) return false;
      s.number = static_cast<int32_t>(number);
    }
    read.push_back(std::move(s));
  }
  // The entries must fill the space between header and checksum exactly; leftover bytes fail.
  if (in.Left() != 0) return false;
  settings = std::move(read);
  return true;
}

}  // namespace qvtwain
