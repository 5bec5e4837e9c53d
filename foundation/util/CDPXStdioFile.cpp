/*
 * Reads and writes text files a line at a time in ANSI, UTF-8 or UTF-16 of either byte order.
 * OpenText (both overloads) goes through StartText, which checks the size bound, takes the
 * encoding from the byte-order mark and leaves the position just after it. ReadString then uses
 * ReadLineWords for UTF-16 and ReadLineBytes otherwise; each reads 4096-byte chunks and seeks back
 * over whatever follows the LF. Writing goes through EncodeText. The free functions read a whole
 * file through ReadString, or build the mark plus encoded bytes and hand them to the replace-file
 * helpers.
 */
#include "foundation/util/CDPXStdioFile.h"

#include "foundation/util/DPXReplaceFile.h"
#include "platform/core/codepage.h"
#include "platform/core/fileapi.h"

#include <cerrno>
#include <cstring>

namespace {

// Lines are read in chunks; what follows the line ending is given back with a seek, so that the
// file position always stands at the start of the next line.
constexpr UINT kChunk = 4096;

// An empty line counts as valid. Otherwise the converter is asked only for the output length with
// MB_ERR_INVALID_CHARS, so a zero result means some byte sequence is not UTF-8.
bool IsValidUtf8(const std::string& bytes) {
  return bytes.empty() ||
         MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

}  // namespace

// Encodings outside 1 to 3, ANSI included, get an empty mark, so CreateText and TextFileBytes
// write none for them.
std::string_view CDPXStdioFile::ByteOrderMark(int encoding) {
  switch (encoding) {
    case encodingUtf8: return "\xEF\xBB\xBF";
    case encodingUtf16LE: return "\xFF\xFE";
    case encodingUtf16BE: return "\xFE\xFF";
    default: return {};
  }
}

// ANSI and UTF-8 both come out as UTF-8. For UTF-16 each unit becomes two bytes in the chosen
// order, so U+00E9 gives E9 00 in LE and 00 E9 in BE; surrogate pairs pass through as their two
// units.
std::string CDPXStdioFile::EncodeText(std::u16string_view text, int encoding) {
  if (encoding != encodingUtf16LE && encoding != encodingUtf16BE) return WideToUtf8(text);
  std::string bytes;
  bytes.reserve(text.size() * 2);
  const bool bigEndian = encoding == encodingUtf16BE;
  for (char16_t unit : text) {
    const char low = static_cast<char>(unit & 0xFF);
    const char high = static_cast<char>(unit >> 8);
    bytes.push_back(bigEndian ? high : low);
    bytes.push_back(bigEndian ? low : high);
  }
  return bytes;
}

BOOL CDPXStdioFile::CreateText(LPCWSTR path, int encoding, UINT flags) {
  // Out-of-range values are stored as ANSI, so the mark written here and every later WriteString
  // agree on one encoding.
  m_nEncoding = (encoding >= encodingUtf8 && encoding <= encodingUtf16BE) ? encoding : encodingAnsi;
  m_bReadFailed = FALSE;
  if (!Create(path, flags)) return FALSE;
  const std::string_view mark = ByteOrderMark(m_nEncoding);
  // A file whose mark could not be written is removed, so no file is left that would later open as
  // another encoding.
  if (!mark.empty() && !WriteExact(mark.data(), static_cast<UINT>(mark.size()))) {
    Close();
    DeleteFileW(path);
    return FALSE;
  }
  return TRUE;
}

BOOL CDPXStdioFile::OpenText(LPCWSTR path, UINT flags) {
  // Flags from an earlier file are cleared first, so ReadFailed and IsTooLarge describe only this
  // one.
  m_bReadFailed = FALSE;
  m_bTooLarge = FALSE;
  return Open(path, flags) && StartText();
}

BOOL CDPXStdioFile::OpenText(int fd, LPCWSTR path, UINT flags) {
  m_bReadFailed = FALSE;
  m_bTooLarge = FALSE;
  return Attach(fd, path, flags) && StartText();
}

BOOL CDPXStdioFile::StartText() {
  try {
    // A file already longer than the bound is refused before any byte is read; CheckMostBytes
    // covers a file that grows afterwards.
    if (m_nMostBytes > 0 && GetLength() > m_nMostBytes) {
      m_bTooLarge = TRUE;
      Close();
      return FALSE;
    }
    // Zeroed so that bytes a short file does not fill cannot complete a mark.
    BYTE mark[3] = {0, 0, 0};
    Read(mark, 3);
    ULONGLONG start = 0;
    if (mark[0] == 0xEF && mark[1] == 0xBB && mark[2] == 0xBF) {
      m_nEncoding = encodingUtf8;
      start = 3;
    } else if (mark[0] == 0xFF && mark[1] == 0xFE) {
      m_nEncoding = encodingUtf16LE;
      start = 2;
    } else if (mark[0] == 0xFE && mark[1] == 0xFF) {
      m_nEncoding = encodingUtf16BE;
      start = 2;
    } else {
      m_nEncoding = encodingAnsi;
    }
    // Without a mark the position returns to 0, so the first bytes are read as text.
    Seek(static_cast<LONGLONG>(start), begin);
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    Close();
    return FALSE;
  }
}

// Example: a chunk "ab\r\ncd" (6 bytes) has its LF at offset 3, so used is 4. "ab\r" is appended,
// the position moves back 2 so that "cd" starts the next read, and the CR is dropped at the end.
BOOL CDPXStdioFile::ReadLineBytes(std::string& line) {
  line.clear();
  char chunk[kChunk];
  bool any = false;
  // A line longer than one chunk keeps growing over further reads until an LF or the end of the
  // file.
  for (UINT got; (got = Read(chunk, kChunk)) > 0;) {
    CheckMostBytes();
    any = true;
    const auto* end = static_cast<const char*>(std::memchr(chunk, '\n', got));
    if (end) {
      const UINT used = static_cast<UINT>(end - chunk) + 1;
      line.append(chunk, used - 1);
      if (used < got) Seek(-static_cast<LONGLONG>(got - used), current);
      break;
    }
    line.append(chunk, got);
  }
  if (!line.empty() && line.back() == '\r') line.pop_back();
  // `any` tells an empty last line from the end: a file "x\n" gives "x", then FALSE, because the
  // second call reads nothing.
  return any;
}

BOOL CDPXStdioFile::ReadLineWords(std::u16string& line) {
  line.clear();
  BYTE chunk[kChunk];
  const bool bigEndian = m_nEncoding == encodingUtf16BE;
  bool any = false;
  for (UINT got; (got = Read(chunk, kChunk)) > 0;) {
    CheckMostBytes();
    any = true;
    UINT at = 0;
    for (; at + 1 < got; at += 2) {
      const char16_t unit = bigEndian ? static_cast<char16_t>((chunk[at] << 8) | chunk[at + 1])
                                      : static_cast<char16_t>(chunk[at] | (chunk[at + 1] << 8));
      if (unit == u'\n') break;
      line.push_back(unit);
    }
    // This holds only when the loop stopped at an LF. `used` includes the LF's two bytes, and the
    // rest of the chunk is given back.
    if (at + 1 < got) {
      const UINT used = at + 2;
      if (used < got) Seek(-static_cast<LONGLONG>(got - used), current);
      break;
    }
    // A short read ends the file; half a unit left over is not text.
    if (at < got) line.push_back(u'\uFFFD');
  }
  if (!line.empty() && line.back() == u'\r') line.pop_back();
  return any;
}

// A bound of 0 means none. The position is checked after each read, so the read that crosses the
// bound throws; ReadString turns that into a failed read with IsTooLarge set.
void CDPXStdioFile::CheckMostBytes() {
  if (m_nMostBytes == 0 || GetPosition() <= m_nMostBytes) return;
  m_bTooLarge = TRUE;
  AfxThrowFileException(CFileException::genericException, EFBIG, GetOpenPath());
}

BOOL CDPXStdioFile::ReadString(CString& text) {
  text.Empty();
  m_bReadFailed = FALSE;
  if (!IsOpen()) return FALSE;
  try {
    if (m_nEncoding == encodingUtf16LE || m_nEncoding == encodingUtf16BE) {
      std::u16string units;
      if (!ReadLineWords(units)) return FALSE;
      text = CString(std::move(units));
      return TRUE;
    }
    std::string bytes;
    if (!ReadLineBytes(bytes)) return FALSE;
    // In ANSI mode each line is tested on its own, so one file may mix UTF-8 lines with
    // Windows-1252 ones.
    const bool utf8 = m_nEncoding == encodingUtf8 || IsValidUtf8(bytes);
    text = CString(utf8 ? Utf8ToWide(bytes) : AnsiToWide(bytes));
    return TRUE;
  } catch (CException* e) {
    e->Delete();
    text.Empty();
    m_bReadFailed = TRUE;
    return FALSE;
  }
}

BOOL CDPXStdioFile::WriteString(LPCWSTR text) {
  // Null selects CR LF in the file's encoding. An empty text encodes to no bytes and only reports
  // whether the file is open.
  const std::string bytes = EncodeText(text ? std::u16string_view(text) : u"\r\n", m_nEncoding);
  if (bytes.empty()) return IsOpen();
  return WriteExact(bytes.data(), static_cast<UINT>(bytes.size()));
}

BOOL DPXReadTextFile(LPCWSTR path, CString& text) {
  text.Empty();
  CDPXStdioFile file;
  if (!file.OpenText(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  CString line;
  // CR LF goes only between lines, so a final line ending adds nothing: "a\nb\n" gives "a\r\nb".
  for (bool first = true; file.ReadString(line); first = false) {
    if (!first) text += u"\r\n";
    text += line;
  }
  // ReadString's FALSE does not tell the end from an error, so ReadFailed decides the result.
  const BOOL ok = !file.ReadFailed();
  file.Close();
  if (!ok) text.Empty();
  return ok;
}

namespace {

// A text file's bytes: the mark of the encoding and the text, every CR LF turned into LF.
std::string TextFileBytes(LPCWSTR text, int encoding) {
  CString content(text);
  content.Replace(u"\r\n", u"\n");
  // Out-of-range encodings fall back to ANSI here too, which writes no mark.
  if (encoding < CDPXStdioFile::encodingUtf8 || encoding > CDPXStdioFile::encodingUtf16BE) encoding = CDPXStdioFile::encodingAnsi;
  return std::string(CDPXStdioFile::ByteOrderMark(encoding)) + CDPXStdioFile::EncodeText(content.View(), encoding);
}

}  // namespace

BOOL DPXWriteTextFile(LPCWSTR text, LPCWSTR path, int encoding) {
  const std::string bytes = TextFileBytes(text, encoding);
  return DPXReplaceFile(path, bytes.data(), bytes.size());
}

BOOL DPXWriteTextFileAt(LPCWSTR text, int folder, const std::string& name, int encoding) {
  const std::string bytes = TextFileBytes(text, encoding);
  return DPXReplaceFileAt(folder, name, bytes.data(), bytes.size());
}
