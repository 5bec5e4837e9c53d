/*
 * Finds why a batch file was refused and tells the user. OfFailedOpen and SizeOf look at the
 * resolved native path with stat, which follows links; Tell picks the message for the refusal.
 */
#include "viewer/model/CIBSFileCheck.h"

#include "platform/core/paths.h"
#include "viewer/model/CIBSWindowLink.h"

#include <sys/stat.h>

CIBSFileCheck::Refusal CIBSFileCheck::OfFailedOpen(LPCWSTR path) {
  const std::string native = ResolvePath(path);
  struct stat st {};
  // A path that cannot be resolved or looked at counts as no refusal.
  if (native.empty() || ::stat(native.c_str(), &st) != 0) return refusedNone;
  return S_ISREG(st.st_mode) || S_ISDIR(st.st_mode) ? refusedNone : refusedNotPlainFile;
}

ULONGLONG CIBSFileCheck::SizeOf(LPCWSTR path) {
  const std::string native = ResolvePath(path);
  struct stat st {};
  if (native.empty() || ::stat(native.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<ULONGLONG>(st.st_size);
}

void CIBSFileCheck::Tell(CIBSWindowLink* windows, LPCWSTR path, Refusal refusal, ULONGLONG most) {
  if (!windows || refusal == refusedNone) return;
  if (refusal == refusedNotPlainFile) {
    windows->ErrorMsg(u"MSG_ERR_FILE_NOTPLAIN", {{u"<%file%>", path}});
    return;
  }
  CString size;
  // The limit is shown in whole megabytes: 8 << 20 bytes gives "8".
  size.Format(u"%u", static_cast<UINT>(most >> 20));
  windows->ErrorMsg(u"MSG_ERR_FILE_TOOLARGE", {{u"<%file%>", path}, {u"<%mostmb%>", size}});
}
