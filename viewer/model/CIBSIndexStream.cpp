#include "viewer/model/CIBSIndexStream.h"

#include "viewer/model/CIBSIndexText.h"

#include <algorithm>
#include <cstring>

namespace {

// The window starts at a quarter of a megabyte, which stays in the processor's cache between the
// read and the copying out of the hits, and grows only for a line longer than it, up to the
// longest line and the room to read on after it.
constexpr size_t kWindow = 1 << 18;
constexpr size_t kMostWindow = CIBSFileCheck::kMostLineBytes + kWindow;

bool IsUtf16(std::string_view start) { return start.starts_with("\xFF\xFE") || start.starts_with("\xFE\xFF"); }

}  // namespace

CIBSIndexStream::CIBSIndexStream() = default;
CIBSIndexStream::~CIBSIndexStream() = default;

BOOL CIBSIndexStream::Open(LPCWSTR path) {
  Close();
  auto file = std::make_unique<CFile>();
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyWrite)) {
    m_refusal = CIBSFileCheck::OfFailedOpen(path);
    return FALSE;
  }
  m_pFile = std::move(file);
  return TRUE;
}

void CIBSIndexStream::Close() {
  m_pFile.reset();
  m_pProgress = nullptr;
  m_bStopped = false;
  m_nSize = 0;
  m_nPos = 0;
  m_nLines = 0;
  m_bAtEnd = false;
  m_bStarted = false;
  m_bHasNul = false;
  m_bLongLine = false;
  m_refusal = CIBSFileCheck::refusedNone;
}

CIBSIndexStream::Step CIBSIndexStream::Next(std::string_view& line) {
  if (m_bStopped) return stepStopped;
  if (m_nPos >= m_nLines && !m_bLongLine) {
    if (m_bAtEnd && m_nPos >= m_nSize) return stepEnd;
    if (const Step step = Fill(); step != stepLine) return step;
    if (m_nPos >= m_nLines && !m_bLongLine) return stepEnd;
  }
  if (m_bLongLine) {
    m_bLongLine = false;
    line = {};
    return stepLine;
  }
  const size_t start = m_nPos;
  CIBSIndexText::NextLineOf({m_pBuffer.get(), m_nLines}, m_bHasNul, m_nPos, line);
  const size_t length = m_nPos - start - (m_pBuffer[m_nPos - 1] == '\n' ? 1 : 0);
  if (length > CIBSFileCheck::kMostLineBytes) line = {};
  return stepLine;
}

UINT CIBSIndexStream::ReadPiece(char* to, size_t most) {
  if (m_pProgress && m_pProgress->IsStopRequested()) {
    m_bStopped = true;
    return 0;
  }
  const UINT got = m_pFile->Read(to, static_cast<UINT>(std::min<size_t>(most, 1u << 30)));
  if (m_pProgress) m_pProgress->AddRead(got);
  return got;
}

bool CIBSIndexStream::SkipLongLine() {
  m_nSize = 0;
  for (;;) {
    const UINT got = ReadPiece(m_pBuffer.get(), m_nCapacity);
    if (got == 0) {
      m_bAtEnd = true;
      return false;
    }
    if (const void* lf = std::memchr(m_pBuffer.get(), '\n', got)) {
      const size_t after = static_cast<size_t>(static_cast<const char*>(lf) - m_pBuffer.get()) + 1;
      std::memmove(m_pBuffer.get(), m_pBuffer.get() + after, got - after);
      m_nSize = got - after;
      return true;
    }
  }
}

CIBSIndexStream::Step CIBSIndexStream::Fill() {
  if (!m_pFile) return stepFailed;
  if (m_nPos > 0) {
    std::memmove(m_pBuffer.get(), m_pBuffer.get() + m_nPos, m_nSize - m_nPos);
    m_nSize -= m_nPos;
    m_nPos = 0;
  }
  m_nLines = 0;
  try {
    while (!m_bAtEnd) {
      if (m_nSize == kMostWindow) {
        // A full window without a line feed: its line is too long to be held.
        if (!m_bStarted) {
          m_bStarted = true;
          if (IsUtf16({m_pBuffer.get(), m_nSize})) return stepWholeText;
        }
        m_bLongLine = SkipLongLine();
        m_nLines = 0;
        return m_bStopped ? stepStopped : stepLine;
      }
      if (m_nSize == m_nCapacity) {
        const size_t capacity = std::min(kMostWindow, std::max(kWindow, m_nCapacity * 2));
        // Not cleared: every byte is read before it is looked at.
        std::unique_ptr<char[]> buffer(new char[capacity]);
        if (m_nSize > 0) std::memcpy(buffer.get(), m_pBuffer.get(), m_nSize);
        m_pBuffer = std::move(buffer);
        m_nCapacity = capacity;
      }
      const UINT got = ReadPiece(m_pBuffer.get() + m_nSize, m_nCapacity - m_nSize);
      if (m_bStopped) return stepStopped;
      if (got == 0) m_bAtEnd = true;
      m_nSize += got;
      if (m_nSize == m_nCapacity || m_bAtEnd) {
        // The window is full or holds the rest: it is looked at once it has a whole line.
        const std::string_view window(m_pBuffer.get(), m_nSize);
        if (m_bAtEnd || window.rfind('\n') != std::string_view::npos) break;
      }
    }
  } catch (CException* e) {
    e->Delete();
    return stepFailed;
  }
  const std::string_view window(m_pBuffer.get(), m_nSize);
  if (!m_bStarted) {
    m_bStarted = true;
    if (IsUtf16(window)) return stepWholeText;
    if (window.starts_with("\xEF\xBB\xBF")) m_nPos = 3;
  }
  m_nLines = m_bAtEnd ? m_nSize : window.rfind('\n') + 1;
  bool hasNul = false;
  if (!CIBSIndexText::CheckUtf8(window.substr(m_nPos, m_nLines - m_nPos), hasNul)) return stepWholeText;
  m_bHasNul = hasNul;
  return stepLine;
}
