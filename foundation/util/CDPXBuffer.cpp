/*
 * Implements the buffer family. The base class builds offset access, alloc-then-lock and
 * grow-then-lock out of each subclass's Alloc, ReAlloc and Lock. CDPXMemBuffer keeps a calloc
 * block, and its lock pointer is the block itself. CDPXGMemBuffer keeps a movable global handle
 * and caches the locked address in m_pLock until Unlock, which its reallocating, freeing and
 * detaching steps call before they touch the handle. The file also duplicates global blocks, reads
 * a whole regular file into any buffer, and writes a buffer out through DPXReplaceFile.
 */
#include "foundation/util/CDPXBuffer.h"

#include "foundation/util/CDPXFile.h"
#include "foundation/util/DPXReplaceFile.h"
#include "platform/core/beneath.h"
#include "platform/core/paths.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

IMPLEMENT_DYNAMIC(CDPXBuffer, CObject)
IMPLEMENT_DYNAMIC(CDPXMemBuffer, CDPXBuffer)
IMPLEMENT_DYNAMIC(CDPXGMemBuffer, CDPXBuffer)

LPBYTE CDPXBuffer::GetPtr(DWORD offset) {
  // The offset is checked before Lock, so an empty buffer answers null without locking; with a
  // size of 10, offset 9 gives the last byte and offset 10 gives null.
  if (offset >= GetSize()) return nullptr;
  LPBYTE block = Lock();
  return block ? block + offset : nullptr;
}

// Lock runs only after Alloc succeeded, so a size of 0 or a failed allocation gives null.
LPBYTE CDPXBuffer::AllocAndLock(DWORD size) { return Alloc(size) ? Lock() : nullptr; }

LPBYTE CDPXBuffer::GrowAndLock(DWORD n) {
  // The headroom left in a DWORD is compared before anything is added, so the sum cannot wrap;
  // with a size of 0xFFFFFFF0, n = 0x20 is refused rather than wrapping to 0x10 and shrinking the
  // block.
  if (n > std::numeric_limits<DWORD>::max() - GetSize()) return nullptr;
  return ReAlloc(GetSize() + n) ? Lock() : nullptr;
}

// ---- heap block --------------------------------------------------------------------------------

CDPXMemBuffer::~CDPXMemBuffer() { Free(); }

BOOL CDPXMemBuffer::Alloc(DWORD size) {
  Free();
  // Free has already run, so a request for 0 bytes leaves the buffer empty as well as answering
  // FALSE.
  if (size == 0) return FALSE;
  m_pLock = static_cast<LPBYTE>(std::calloc(size, 1));
  if (!m_pLock) return FALSE;
  m_dwSize = size;
  return TRUE;
}

BOOL CDPXMemBuffer::ReAlloc(DWORD size) {
  if (!m_pLock) return Alloc(size);
  if (size == 0) return FALSE;
  // A fresh block and a copy, rather than resizing in place, keep the old block intact when
  // allocation fails and zero-fill any growth; going from 8 to 12 bytes copies 8 and leaves 4
  // zero, while 12 to 8 copies 8.
  auto* block = static_cast<LPBYTE>(std::calloc(size, 1));
  if (!block) return FALSE;
  std::memcpy(block, m_pLock, std::min(size, m_dwSize));
  std::free(m_pLock);
  m_pLock = block;
  m_dwSize = size;
  return TRUE;
}

void CDPXMemBuffer::Free() {
  std::free(m_pLock);
  m_pLock = nullptr;
  m_dwSize = 0;
}

BOOL CDPXMemBuffer::Attach(LPVOID block, DWORD size) {
  // The block and the size must be both set or both empty; a mismatch is refused and the current
  // block stays.
  if ((block == nullptr) != (size == 0)) return FALSE;
  // Attaching the block already held must not free it, and it is accepted only with the size
  // already recorded.
  if (block == m_pLock) return size == m_dwSize;
  Free();
  m_pLock = static_cast<LPBYTE>(block);
  m_dwSize = size;
  return TRUE;
}

LPVOID CDPXMemBuffer::Detach() {
  LPVOID block = m_pLock;
  m_pLock = nullptr;
  m_dwSize = 0;
  return block;
}

// ---- global block ------------------------------------------------------------------------------

CDPXGMemBuffer::~CDPXGMemBuffer() { Free(); }

BOOL CDPXGMemBuffer::Alloc(DWORD size) {
  Free();
  if (size == 0) return FALSE;
  // GMEM_ZEROINIT supplies the zero bytes that Alloc promises; the block stays unlocked until Lock
  // is called.
  m_hGlobal = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!m_hGlobal) return FALSE;
  m_dwSize = size;
  return TRUE;
}

BOOL CDPXGMemBuffer::ReAlloc(DWORD size) {
  if (!m_hGlobal) return Alloc(size);
  if (size == 0) return FALSE;
  // The cached address is dropped before reallocating because a movable block may move; the next
  // Lock relocks it.
  Unlock();
  // On failure the old block and m_dwSize stay as they were.
  if (!GlobalReAlloc(m_hGlobal, size, GMEM_MOVEABLE | GMEM_ZEROINIT)) return FALSE;
  m_dwSize = size;
  return TRUE;
}

void CDPXGMemBuffer::Free() {
  // The lock taken by Lock is released before the handle is freed.
  Unlock();
  if (m_hGlobal) GlobalFree(m_hGlobal);
  m_hGlobal = nullptr;
  m_dwSize = 0;
}

LPBYTE CDPXGMemBuffer::Lock() {
  // Only the first call locks; later calls return the cached address, so a single Unlock balances
  // them all.
  if (!m_pLock && m_hGlobal) m_pLock = static_cast<LPBYTE>(GlobalLock(m_hGlobal));
  return m_pLock;
}

void CDPXGMemBuffer::Unlock() {
  // This needs m_hGlobal still set, which is why Free and Detach call Unlock before they clear the
  // handle.
  if (m_pLock) GlobalUnlock(m_hGlobal);
  m_pLock = nullptr;
}

BOOL CDPXGMemBuffer::Attach(HGLOBAL block) {
  // Re-attaching the handle already held keeps it rather than freeing it first.
  if (block && block == m_hGlobal) return TRUE;
  const SIZE_T size = block ? GlobalSize(block) : 0;
  // A size outside the DWORD range could not be recorded in m_dwSize.
  if (block && (size == 0 || size > std::numeric_limits<DWORD>::max())) return FALSE;
  Free();
  m_hGlobal = block;
  m_dwSize = static_cast<DWORD>(size);
  return TRUE;
}

HGLOBAL CDPXGMemBuffer::Detach() {
  Unlock();
  HGLOBAL block = m_hGlobal;
  m_hGlobal = nullptr;
  m_dwSize = 0;
  return block;
}

// The lock state moves with the handle, so a locked address stays valid in the new owner and the
// other buffer's destructor frees nothing.
void CDPXGMemBuffer::MoveFrom(CDPXGMemBuffer& other) {
  if (&other == this) return;
  Free();
  m_hGlobal = other.m_hGlobal;
  m_dwSize = other.m_dwSize;
  m_pLock = other.m_pLock;
  other.m_hGlobal = nullptr;
  other.m_dwSize = 0;
  other.m_pLock = nullptr;
}

BOOL CDPXGMemBuffer::Copy(const CDPXGMemBuffer& other) {
  if (&other == this) return TRUE;
  if (!other.m_hGlobal) {
    Free();
    return TRUE;
  }
  // The duplicate is made before the old block goes, so that a failure leaves this buffer as it was.
  HGLOBAL copy = DPXCopyGlobal(other.m_hGlobal);
  if (!copy) return FALSE;
  Free();
  m_hGlobal = copy;
  // The size is read from the copy, which DPXCopyGlobal allocated with the source's size.
  m_dwSize = static_cast<DWORD>(GlobalSize(copy));
  return TRUE;
}

HGLOBAL DPXCopyGlobal(HGLOBAL block) {
  if (!block) return nullptr;
  const SIZE_T size = GlobalSize(block);
  if (size == 0) return nullptr;
  HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  if (!copy) return nullptr;
  const void* source = GlobalLock(block);
  void* target = GlobalLock(copy);
  if (source && target) std::memcpy(target, source, size);
  if (source) GlobalUnlock(block);
  if (target) GlobalUnlock(copy);
  // Whichever lock succeeded has already been released, so the copy can be freed without leaving
  // the source locked.
  if (!source || !target) {
    GlobalFree(copy);
    return nullptr;
  }
  return copy;
}

BOOL DPXReadFileToBuffer(LPCWSTR path, CDPXBuffer& buffer, ULONGLONG most) {
  buffer.Free();
  // A null or empty path, or one that resolves to an empty native path, fails as ENOENT.
  const std::string native = path && *path ? ResolvePath(path) : std::string();
  if (native.empty()) {
    errno = ENOENT;
    return FALSE;
  }
  // Opened once, never through a link and never waiting on a pipe; what was opened is checked and
  // read, so a name swapped meanwhile leads nowhere else.
  int opened;
  // The open is retried when a signal interrupts it.
  do {
    opened = ::open(native.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  } while (opened < 0 && errno == EINTR);
  beneath::Descriptor file(opened);
  struct stat st;
  // `most` is capped at the DWORD range because sizes are DWORD; a `most` of 0x100000000 becomes
  // 0xFFFFFFFF.
  const ULONGLONG bound = std::min<ULONGLONG>(most, std::numeric_limits<DWORD>::max());
  // When open or fstat fails, errno is left as the system call set it, for example ELOOP for a
  // link refused by O_NOFOLLOW.
  if (!file || ::fstat(file.Get(), &st) != 0) return FALSE;
  if (!S_ISREG(st.st_mode) || static_cast<ULONGLONG>(st.st_size) > bound) {
    errno = S_ISDIR(st.st_mode) ? EISDIR : S_ISREG(st.st_mode) ? EFBIG : EINVAL;
    return FALSE;
  }
  const DWORD size = static_cast<DWORD>(st.st_size);
  // The buffer was emptied on entry, so an empty file answers TRUE with an empty buffer.
  if (size == 0) return TRUE;
  // A failed AllocAndLock gives null, which skips the loop and fails below.
  LPBYTE bytes = buffer.AllocAndLock(size);
  // The bytes the file held when it was looked at; one cut short meanwhile fails.
  for (DWORD done = 0; bytes && done < size;) {
    // pread with an explicit offset keeps reading until the size recorded by fstat is done; for
    // 100 bytes, a read of 60 is followed by one of 40 at offset 60.
    const ssize_t n = ::pread(file.Get(), bytes + done, size - done, static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    // A result of 0 means the file ended before the recorded size; that, like an error, ends the
    // loop as a failure.
    if (n <= 0) bytes = nullptr;
    else done += static_cast<DWORD>(n);
  }
  if (!bytes) {
    buffer.Free();
    errno = EIO;
  }
  return bytes != nullptr;
}

BOOL DPXWriteBufferToFile(CDPXBuffer& buffer, LPCWSTR path) {
  const DWORD size = buffer.GetSize();
  // An empty buffer is not locked; DPXReplaceFile receives null and 0.
  const LPBYTE bytes = size ? buffer.Lock() : nullptr;
  if (size && !bytes) return FALSE;
  return DPXReplaceFile(path, bytes, size);
}
