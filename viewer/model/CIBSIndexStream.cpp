#include "viewer/model/CIBSIndexStream.h"

#include "viewer/model/CIBSIndexText.h"

#include <algorithm>
#include <cstring>

namespace {

// The window starts at a megabyte and grows only for a line longer than it.
constexpr size_t kWindow = 1 << 20;

}  // namespace

CIBSIndexStream::CIBSIndexStream() = default;
CIBSIndexStream::~CIBSIndexStream() = default;

BOOL CIBSIndexStream::Open(LPCWSTR path) {
  Close();
  auto file = std::make_unique<CFile>();
  if (!file->Open(path, CFile::modeRead | CFile::shareDenyWrite)) return FALSE;
  m_pFile = std::move(file);
  return TRUE;
}

void CIBSIndexStream::Close() {
  m_pFile.reset();
  m_nSize = 0;
  m_nPos = 0;
  m_nLines = 0;
  m_bAtEnd = false;
  m_bStarted = false;
  m_bHasNul = false;
}

CIBSIndexStream::Step CIBSIndexStream::Next(std::string_view& line) {
  if (m_nPos >= m_nLines) {
    if (m_bAtEnd && m_nPos >= m_nSize) return stepEnd;
    if (const Step step = Fill(); step != stepLine) return step;
    if (m_nPos >= m_nLines) return stepEnd;
  }
  CIBSIndexText::NextLineOf({m_pBuffer.get(), m_nLines}, m_bHasNul, m_nPos, line);
  return stepLine;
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
      if (m_nSize == m_nCapacity) {
        const size_t capacity = std::max(kWindow, m_nCapacity * 2);
        // Not cleared: every byte is read before it is looked at.
        std::unique_ptr<char[]> buffer(new char[capacity]);
        if (m_nSize > 0) std::memcpy(buffer.get(), m_pBuffer.get(), m_nSize);
        m_pBuffer = std::move(buffer);
        m_nCapacity = capacity;
      }
      const UINT got = m_pFile->Read(m_pBuffer.get() + m_nSize, static_cast<UINT>(std::min<size_t>(m_nCapacity - m_nSize, 1u << 30)));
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
    if (window.starts_with("\xFF\xFE") || window.starts_with("\xFE\xFF")) return stepWholeText;
    if (window.starts_with("\xEF\xBB\xBF")) m_nPos = 3;
  }
  m_nLines = m_bAtEnd ? m_nSize : window.rfind('\n') + 1;
  bool hasNul = false;
  if (!CIBSIndexText::CheckUtf8(window.substr(m_nPos, m_nLines - m_nPos), hasNul)) return stepWholeText;
  m_bHasNul = hasNul;
  return stepLine;
}
