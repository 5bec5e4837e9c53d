#include "viewer/model/CIBSIndexText.h"

#include "platform/core/CFile.h"
#include "platform/core/codepage.h"
#include "viewer/model/ByteWords.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string_view>

namespace {

// Checks that the text is strict UTF-8 (no overlong forms, no surrogates, nothing beyond U+10FFFF)
// and, in the same pass, notes where lines start and whether a NUL occurs: what a search reads
// is read from memory once. Runs of ASCII go eight bytes at a time. Without `starts` it only
// checks.
bool ScanUtf8(std::string_view text, std::vector<uint64_t>* starts, bool* hasNul) {
  const auto* s = reinterpret_cast<const unsigned char*>(text.data());
  const size_t n = text.size();
  constexpr uint64_t kLineFeeds = 0x0A0A0A0A0A0A0A0Aull;
  uint64_t nul = 0;
  size_t i = 0;
  while (i < n) {
    // Only checking, runs of ASCII go 32 bytes at a time.
    if (!starts && i + 32 <= n) {
      const uint64_t a = Load8(s + i), b = Load8(s + i + 8), c = Load8(s + i + 16), d = Load8(s + i + 24);
      if (((a | b | c | d) & 0x8080808080808080ull) == 0) {
        nul |= ZeroBytes(a) | ZeroBytes(b) | ZeroBytes(c) | ZeroBytes(d);
        i += 32;
        continue;
      }
    }
    if (i + 8 <= n) {
      const uint64_t word = Load8(s + i);
      if ((word & 0x8080808080808080ull) == 0) {
        nul |= ZeroBytes(word);
        if (starts) {
          for (uint64_t lf = ZeroBytes(word ^ kLineFeeds); lf; lf &= lf - 1) {
            starts->push_back(i + static_cast<size_t>(std::countr_zero(lf)) / 8 + 1);
          }
        }
        i += 8;
        continue;
      }
    }
    const unsigned char lead = s[i];
    if (lead < 0x80) {
      nul |= lead == 0 ? 1 : 0;
      if (starts && lead == '\n') starts->push_back(i + 1);
      ++i;
      continue;
    }
    size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) low = 0xA0;
      if (lead == 0xED) high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) low = 0x90;
      if (lead == 0xF4) high = 0x8F;
    } else {
      return false;
    }
    if (i + length > n || s[i + 1] < low || s[i + 1] > high) return false;
    for (size_t k = 2; k < length; ++k) {
      if ((s[i + k] & 0xC0) != 0x80) return false;
    }
    i += length;
  }
  if (hasNul) *hasNul = nul != 0;
  return true;
}

bool IsValidUtf8(std::string_view text) { return ScanUtf8(text, nullptr, nullptr); }

std::u16string Utf16Units(std::string_view bytes, bool bigEndian) {
  std::u16string units(bytes.size() / 2, u'\0');
  for (size_t i = 0; i < units.size(); ++i) {
    const auto a = static_cast<unsigned char>(bytes[2 * i]);
    const auto b = static_cast<unsigned char>(bytes[2 * i + 1]);
    units[i] = static_cast<char16_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
  }
  return units;
}

}  // namespace

BOOL CIBSIndexText::Read(LPCWSTR path, ULONGLONG mostBytes, size_t mostLineBytes, CIBSReadProgress* progress) {
  m_lineStarts.clear();
  m_nSize = 0;
  m_nStart = 0;
  m_bHasNul = false;
  m_refusal = CIBSFileCheck::refusedNone;
  m_nMostLine = mostLineBytes;
  m_nLineStart = 0;
  m_bDropping = false;
  m_nDropped = 0;
  m_bUtf16 = false;
  CFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    m_refusal = CIBSFileCheck::OfFailedOpen(path);
    return FALSE;
  }
  try {
    // The length is only a first guess: the file is read to its end, however long it turns out,
    // or up to its limit.
    constexpr size_t kChunk = 64 * 1024;
    ULONGLONG guess = std::min<ULONGLONG>(file.GetLength(), 1u << 30);
    if (mostBytes > 0) guess = std::min(guess, mostBytes);
    if (guess + kChunk > m_nCapacity) Reserve(static_cast<size_t>(guess) + kChunk);
    ULONGLONG total = 0;
    for (;;) {
      if (m_nCapacity - m_nSize < kChunk) Reserve(m_nCapacity + m_nCapacity / 2 + kChunk);
      // With lines to drop, the file is read a piece at a time, so that a long line is dropped
      // before more of it comes in.
      const size_t piece = m_nMostLine > 0 ? std::max(kChunk, m_nMostLine) : 1u << 30;
      size_t room = std::min(m_nCapacity - m_nSize, piece);
      // One byte past the limit tells that the file goes beyond it.
      if (mostBytes > 0) room = static_cast<size_t>(std::min<ULONGLONG>(room, mostBytes + 1 - total));
      if (progress && progress->IsStopRequested()) {
        Clear();
        return FALSE;
      }
      const UINT got = file.Read(m_pText.get() + m_nSize, static_cast<UINT>(room));
      if (progress) progress->AddRead(got);
      if (got == 0) break;
      const size_t from = m_nSize;
      m_nSize += got;
      total += got;
      if (mostBytes > 0 && total > mostBytes) {
        Clear();
        m_refusal = CIBSFileCheck::refusedTooLarge;
        return FALSE;
      }
      if (total == got) {
        // A byte-order mark is no part of the first line.
        const std::string_view start(m_pText.get(), m_nSize);
        m_bUtf16 = start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF");
        m_nLineStart = m_bUtf16 ? 2 : start.starts_with("\xEF\xBB\xBF") ? 3 : 0;
      }
      if (m_nMostLine > 0) DropLongLines(from);
    }
    // A UTF-16 text that ends in a dropped line keeps the half of its last line end.
    if (m_bDropping && m_bUtf16 && m_nDropped % 2 == 1) m_pText[m_nSize++] = '\0';
  } catch (CException* e) {
    e->Delete();
    Clear();
    return FALSE;
  } catch (const std::bad_alloc&) {
    Clear();
    return FALSE;
  }
  Decode();
  return TRUE;
}

void CIBSIndexText::DropLongLines(size_t from) {
  char* text = m_pText.get();
  size_t scan = std::max(from, m_nLineStart);
  while (const void* lf = scan < m_nSize ? std::memchr(text + scan, '\n', m_nSize - scan) : nullptr) {
    size_t at = static_cast<size_t>(static_cast<const char*>(lf) - text);
    if (m_bDropping || at - m_nLineStart > m_nMostLine) {
      // In UTF-16 text the bytes between two line feeds also hold a half of a line end's unit: an
      // odd number of them leaves one zero byte, so that the units after it stay in step.
      const size_t dropped = m_nDropped + (at - m_nLineStart);
      const size_t keep = m_bUtf16 && dropped % 2 == 1 ? 1 : 0;
      if (keep > 0) text[m_nLineStart] = '\0';
      std::memmove(text + m_nLineStart + keep, text + at, m_nSize - at);
      m_nSize -= at - m_nLineStart - keep;
      at = m_nLineStart + keep;
      m_bDropping = false;
      m_nDropped = 0;
    }
    m_nLineStart = at + 1;
    scan = m_nLineStart;
  }
  // The line still being read goes as soon as it is too long, and what follows of it as it comes.
  if (m_bDropping || m_nSize - m_nLineStart > m_nMostLine) {
    m_nDropped += m_nSize - m_nLineStart;
    m_nSize = m_nLineStart;
    m_bDropping = true;
  }
}

// A large text lies in memory the system may map in huge pages: a search's passes over a hundred
// megabytes then cost a few page faults and TLB misses instead of tens of thousands.
void CIBSIndexText::Reserve(size_t capacity) {
  if (capacity <= m_nCapacity) return;
  CIBSBlock<char> text = AllocateBlock<char>(capacity);
  if (m_nSize > 0) std::memcpy(text.get(), m_pText.get(), m_nSize);
  m_pText = std::move(text);
  m_nCapacity = capacity;
}

void CIBSIndexText::Assign(std::string_view text) {
  if (text.size() > m_nCapacity) {
    m_nSize = 0;
    Reserve(text.size());
  }
  std::memcpy(m_pText.get(), text.data(), text.size());
  m_nSize = text.size();
}

void CIBSIndexText::Decode() {
  const std::string_view view(m_pText.get(), m_nSize);
  // Counted first, the line starts are stored once: grown line by line they would be copied
  // and faulted in again at every growth, and kept with room to spare.
  m_lineStarts.clear();
  m_lineStarts.reserve(static_cast<size_t>(std::count(view.begin(), view.end(), '\n')) + 2);
  m_lineStarts.push_back(0);
  bool scanned = false;  // lines and NUL characters noted
  if (view.starts_with("\xEF\xBB\xBF")) {
    if (ScanUtf8(view.substr(3), &m_lineStarts, &m_bHasNul)) {
      m_nStart = 3;
      scanned = true;
    } else {
      Assign(WideToUtf8(Utf8ToWide(view.substr(3))));
    }
  } else if (view.starts_with("\xFF\xFE") || view.starts_with("\xFE\xFF")) {
    Assign(WideToUtf8(Utf16Units(view.substr(2), view[0] == '\xFE')));
  } else if (ScanUtf8(view, &m_lineStarts, &m_bHasNul)) {
    scanned = true;
  } else {
    // Without a mark, a line that is valid UTF-8 is taken as UTF-8 (plain ASCII among it); any
    // other line was written in the ANSI code page.
    std::string text;
    text.reserve(view.size() + view.size() / 4);
    for (size_t pos = 0; pos < view.size();) {
      const size_t lf = std::min(view.find('\n', pos), view.size());
      const std::string_view line = view.substr(pos, lf - pos);
      text += IsValidUtf8(line) ? std::string(line) : WideToUtf8(AnsiToWide(line));
      if (lf < view.size()) text.push_back('\n');
      pos = lf + 1;
    }
    Assign(text);
  }
  const std::string_view text = GetText();
  if (!scanned) {
    m_lineStarts.assign(1, 0);
    m_bHasNul = text.find('\0') != std::string_view::npos;
    for (size_t pos = 0; const void* lf = std::memchr(text.data() + pos, '\n', text.size() - pos);) {
      pos = static_cast<size_t>(static_cast<const char*>(lf) - text.data()) + 1;
      m_lineStarts.push_back(pos);
    }
  }
  // After the last line, where a line would start after it.
  if (text.empty()) m_lineStarts.clear();
  if (!text.empty() && m_lineStarts.back() != text.size()) m_lineStarts.push_back(text.size() + 1);
  if (m_lineStarts.capacity() > m_lineStarts.size() + m_lineStarts.size() / 4) m_lineStarts.shrink_to_fit();
}

void CIBSIndexText::Clear() {
  m_refusal = CIBSFileCheck::refusedNone;
  m_lineStarts.clear();
  m_lineStarts.shrink_to_fit();
  m_pText.reset();
  m_nSize = 0;
  m_nCapacity = 0;
  m_nStart = 0;
  m_bHasNul = false;
}

bool CIBSIndexText::CheckUtf8Plain(std::string_view text, bool& hasNul) { return ScanUtf8(text, nullptr, &hasNul); }
