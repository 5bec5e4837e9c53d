/*
 * Writes a whole file through CAtomicFile. Both entry points open it, by path or inside an open
 * folder, and then WriteAndCommit writes every byte and commits. A write that throws aborts the
 * file instead.
 */
#include "foundation/util/DPXReplaceFile.h"

#include "platform/core/CAtomicFile.h"

#include <algorithm>

namespace {

BOOL WriteAndCommit(CAtomicFile& file, const void* bytes, size_t size) {
  if (size && !bytes) return FALSE;
  try {
    for (size_t done = 0; done < size;) {
      // Write takes a UINT count, so the bytes go in parts of at most 0x40000000 (1 GiB). For
      // example, 3 GiB goes as three writes.
      const UINT part = static_cast<UINT>(std::min<size_t>(size - done, 0x40000000));
      file.Write(static_cast<const BYTE*>(bytes) + done, part);
      done += part;
    }
  } catch (CException* e) {
    e->Delete();
    file.Abort();
    return FALSE;
  }
  return file.Commit();
}

}  // namespace

BOOL DPXReplaceFile(LPCWSTR path, const void* bytes, size_t size) {
  if (!path || (size && !bytes)) return FALSE;
  CAtomicFile file;
  return file.Open(path) && WriteAndCommit(file, bytes, size);
}

BOOL DPXReplaceFileAt(int folder, const std::string& name, const void* bytes, size_t size) {
  if (size && !bytes) return FALSE;
  CAtomicFile file;
  return file.OpenAt(folder, name) && WriteAndCommit(file, bytes, size);
}
