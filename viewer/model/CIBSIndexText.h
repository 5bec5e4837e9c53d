#pragma once
// The text of a published index file ("index.dat", "indexhdr.dat") held as UTF-8 and read line by
// line. The encoding comes from the byte-order mark: EF BB BF UTF-8, FF FE UTF-16 little-endian,
// FE FF UTF-16 big-endian. Without a mark a line is UTF-8 when it is valid UTF-8, else it is in the
// ANSI code page, as the library's text files read it. Lines end at LF; a CR before it belongs to
// the line end; a line ends early at a NUL character, as a line read into a zero-terminated
// buffer does.
//
// The whole file is read and decoded at once rather than line by line, straight into memory that
// is not cleared first. A search reads an index in windows instead (CIBSIndexStream) and needs
// the whole text only for a file in another encoding than UTF-8.
//
// A line of more than a given number of bytes (its CR counted, its LF not) is dropped as it is
// read, so it never lies in memory whole: it reads as an empty line, which no reader takes.

#include "platform/core/wintypes.h"
#include "viewer/model/CIBSBlockMemory.h"
#include "viewer/model/CIBSFileCheck.h"
#include "viewer/model/CIBSReadProgress.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CIBSIndexText {
public:
  // Reads the whole file, into the memory of the text read before where it fits; FALSE (and an
  // empty text) when it cannot be opened or read, or is longer than `mostBytes` (0: no limit).
  // Lines longer than `mostLineBytes` (0: no limit) read as empty lines. With `progress` (not
  // owned) every piece read is counted there, and a stop asked for there ends the read (FALSE).
  BOOL Read(LPCWSTR path, ULONGLONG mostBytes = 0, size_t mostLineBytes = CIBSFileCheck::kMostLineBytes,
            CIBSReadProgress* progress = nullptr);
  // Why the last Read refused the file as a whole, if it did.
  CIBSFileCheck::Refusal GetRefusal() const { return m_refusal; }
  void Clear();
  // Whether the text is strict UTF-8, as a file without a byte-order mark must be to be taken as
  // it stands; `hasNul` tells whether a NUL character occurs in it.
  // Vectorised where the processor allows (CIBSIndexTextUtf8.cpp); CheckUtf8Plain answers the
  // same a byte at a time.
  static bool CheckUtf8(std::string_view text, bool& hasNul);
  static bool CheckUtf8Plain(std::string_view text, bool& hasNul);

  std::string_view GetText() const { return {m_pText.get() + m_nStart, m_nSize - m_nStart}; }

  // The character that starts at byte `at` of UTF-8 text; answers how many bytes it takes. A
  // sequence cut off by the end of the text ends there.
  static size_t DecodeChar(std::string_view text, size_t at, char32_t& code) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const size_t wanted = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    const size_t length = wanted < text.size() - at ? wanted : text.size() - at;
    code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
    for (size_t k = 1; k < length; ++k) code = (code << 6) | (static_cast<unsigned char>(text[at + k]) & 0x3F);
    return length;
  }
  // The line that starts at `pos`, moving `pos` to the next one; false at the end of the text.
  bool NextLine(size_t& pos, std::string_view& line) const { return NextLineOf(GetText(), m_bHasNul, pos, line); }
  // The same in any text; `hasNul` when a NUL character may occur in it. Inline: a search calls
  // it for every line.
  static bool NextLineOf(std::string_view text, bool hasNul, size_t& pos, std::string_view& line) {
    if (pos >= text.size()) return false;
    const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);
    const size_t length = lf ? static_cast<size_t>(static_cast<const char*>(lf) - text.data()) - pos : text.size() - pos;
    line = LineAt(text.data() + pos, length, hasNul);
    pos += lf ? length + 1 : length;
    return true;
  }
  // The lines of the file: line `index` is the one NextLine gives from its start.
  size_t GetLineCount() const { return m_lineStarts.empty() ? 0 : m_lineStarts.size() - 1; }
  std::string_view Line(size_t index) const {
    return LineAt(GetText().data() + m_lineStarts[index], m_lineStarts[index + 1] - 1 - m_lineStarts[index], m_bHasNul);
  }

private:
  // The line of `length` bytes (its LF left out) at `start`, without its CR and cut at a NUL
  // character.
  static std::string_view LineAt(const char* start, size_t length, bool hasNul) {
    if (length > 0 && start[length - 1] == '\r') --length;
    if (hasNul) {
      if (const void* nul = std::memchr(start, '\0', length)) length = static_cast<size_t>(static_cast<const char*>(nul) - start);
    }
    return {start, length};
  }
  void Decode();
  // Drops the bytes of lines longer than the limit from the text read so far; `from` is where the
  // bytes not yet looked at start.
  void DropLongLines(size_t from);
  // Room for `capacity` bytes, the text kept.
  void Reserve(size_t capacity);
  void Assign(std::string_view text);

  CIBSBlock<char> m_pText;
  // Where each line starts, and after the last one where a line would start after it.
  std::vector<uint64_t> m_lineStarts;
  size_t m_nSize { 0 };
  size_t m_nCapacity { 0 };
  size_t m_nStart { 0 };  // where the text begins after a byte-order mark
  bool m_bHasNul { false };
  CIBSFileCheck::Refusal m_refusal { CIBSFileCheck::refusedNone };
  // While reading: the limit of a line, where the line being read starts, whether its bytes are
  // being dropped and how many were, and whether the text is UTF-16.
  size_t m_nMostLine { 0 };
  size_t m_nLineStart { 0 };
  bool m_bDropping { false };
  size_t m_nDropped { 0 };
  bool m_bUtf16 { false };
};
