#include "viewer/mail/CEmailLog.h"

#include "platform/core/CException.h"
#include "platform/core/paths.h"

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

CString Stamp(const char16_t* format, std::time_t when) {
  std::tm local {};
  localtime_r(&when, &local);
  CString text;
  text.Format(format, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min);
  return text;
}

}  // namespace

BOOL CEmailLog::Open(const CString& path) {
  Close();
  // The log's folder may be one that others can write: what stands at the log's name is opened
  // as it is, never followed if it is a link nor waited for if it is a pipe, and kept only when it
  // is a plain file that no other name shares.
  const std::string native = ResolvePath(path);
  int fd = -1;
  if (!native.empty()) {
    do {
      fd = ::open(native.c_str(), O_RDWR | O_CREAT | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
  }
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1)) {
    ::close(fd);
    fd = -1;
  }
  m_bOpen = fd >= 0 && m_file.OpenText(fd, path, CFile::modeReadWrite);
  if (m_bOpen) m_file.SeekToEnd();
  return m_bOpen;
}

void CEmailLog::WriteSource(const CString& path) {
  if (!m_bOpen) return;
  CString size, changed;
  struct stat st {};
  if (::stat(ResolvePath(path).c_str(), &st) == 0) {
    size.Format(u"%0lld\t", static_cast<long long>(st.st_size));
    changed = Stamp(u"%04d/%02d/%02d - %02d:%02d\t", st.st_mtime);
  }
  CString line;
  line.Format(u"%s%s\t%s%s\r\n", Stamp(u"(%04d/%02d/%02d - %02d:%02d):\t", std::time(nullptr)).GetString(),
              path.GetString(), size.GetString(), changed.GetString());
  Write(line);
}

void CEmailLog::WriteText(LPCWSTR text) { Write(text); }

void CEmailLog::Write(LPCWSTR text) {
  if (!m_bOpen) return;
  try {
    const ULONGLONG end = m_file.GetPosition();
    if (m_file.WriteString(text)) return;
    m_file.SetLength(end);
  } catch (CException* e) {
    e->Delete();
  }
  Close();
}

void CEmailLog::Close() {
  if (m_bOpen) m_file.Close();
  m_bOpen = FALSE;
}
