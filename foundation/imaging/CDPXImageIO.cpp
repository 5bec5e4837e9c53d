/*
 * Implements the length-prefixed packed DIB form and the path-based wrappers that open a file and
 * call the On... operations. Readers check every count taken from the data against BytesLeft
 * before allocating, read the bytes with ReadExact, and pass the block through TakeValidDIB, which
 * keeps it only when a CDPXDIBHandle accepts it. Writing by path goes through an atomic file that
 * is committed only after OnWrite succeeds.
 */
#include "foundation/imaging/CDPXImageIO.h"

#include "foundation/imaging/CDPXDIBHandle.h"
#include "foundation/imaging/DIBBytes.h"
#include "foundation/util/CDPXBuffer.h"
#include "foundation/util/CDPXException.h"
#include "foundation/util/CDPXFile.h"
#include "platform/core/CAtomicFile.h"

#include <limits>

IMPLEMENT_DYNAMIC(CDPXImageIO, CObject)

BOOL CDPXImageIO::ReadExact(CFile* file, void* buffer, UINT count) {
  try {
    // A short read counts as a failure, and file exceptions are deleted here, so callers only ever
    // see FALSE.
    return file->Read(buffer, count) == count;
  } catch (CException* e) {
    e->Delete();
    return FALSE;
  }
}

ULONGLONG CDPXImageIO::BytesLeft(CFile* file, DWORD length) {
  const ULONGLONG position = file->GetPosition();
  const ULONGLONG end = file->GetLength();
  // A position past the end leaves 0. For a 1000-byte file at position 200, a length of 500 gives
  // 500 and a length of 0 gives 800.
  const ULONGLONG left = position < end ? end - position : 0;
  return length != 0 && length < left ? length : left;
}

HGLOBAL CDPXImageIO::ReadPackedDIB(CFile* file, DWORD count) {
  CDPXGMemBuffer buffer;
  LPBYTE bytes = buffer.AllocAndLock(count);
  if (!bytes || !ReadExact(file, bytes, count)) return nullptr;
  return TakeValidDIB(buffer);
}

HGLOBAL CDPXImageIO::TakeValidDIB(CDPXGMemBuffer& buffer) {
  HGLOBAL block = buffer.Detach();
  CDPXDIBHandle check;
  // Attach checks the header and that the block holds the whole DIB; on success Detach hands the
  // block back unlocked.
  if (!check.Attach(block)) {
    GlobalFree(block);
    return nullptr;
  }
  return check.Detach();
}

BOOL CDPXImageIO::ReadInfo(LPCWSTR path, int& width, int& height, int& bitsPerPixel) {
  CDPXFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
  // Length 0 because the freshly opened file offers everything from its start.
  const BOOL read = OnReadInfo(&file, 0, width, height, bitsPerPixel);
  file.Close();
  return read;
}

BOOL CDPXImageIO::ReadInfo(CFile* file, DWORD length, int& width, int& height, int& bitsPerPixel) {
  return OnReadInfo(file, length, width, height, bitsPerPixel);
}

BOOL CDPXImageIO::Read(LPCWSTR path, HGLOBAL* dib) {
  if (!dib) return FALSE;
  *dib = nullptr;
  CDPXFile file;
  if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone)) return FALSE;
  const BOOL read = OnRead(&file, 0, dib);
  file.Close();
  // An override may fail after storing a block, so the block is freed and the caller gets null.
  if (!read && *dib) {
    GlobalFree(*dib);
    *dib = nullptr;
  }
  return read;
}

BOOL CDPXImageIO::Read(CFile* file, DWORD length, HGLOBAL* dib) { return OnRead(file, length, dib); }

BOOL CDPXImageIO::Write(LPCWSTR path, HGLOBAL dib) {
  CAtomicFile file;
  if (!path || !file.Open(path)) return FALSE;
  DWORD written = 0;
  if (!OnWrite(&file, written, dib)) {
    // Abort leaves any file already at the path as it was.
    file.Abort();
    return FALSE;
  }
  return file.Commit();
}

BOOL CDPXImageIO::Write(CFile* file, DWORD& written, HGLOBAL dib) { return OnWrite(file, written, dib); }

BOOL CDPXImageIO::OnReadInfo(CFile* file, DWORD length, int& width, int& height, int& bitsPerPixel) {
  if (!file || (length != 0 && length < 4 + dibbytes::kInfoHeaderSize)) return FALSE;
  BYTE bytes[4 + dibbytes::kInfoHeaderSize];
  // A count of 40 or less leaves no room for anything after the header.
  if (!ReadExact(file, bytes, sizeof bytes) || dibbytes::Get32(bytes) <= dibbytes::kInfoHeaderSize) return FALSE;
  const BITMAPINFOHEADER header = dibbytes::InfoHeader(bytes + 4);
  if (!IsValidDIBHeader(&header)) return FALSE;
  width = header.biWidth;
  // The height is passed on as stored, negative for top-down rows.
  height = header.biHeight;
  bitsPerPixel = header.biBitCount;
  return TRUE;
}

BOOL CDPXImageIO::OnRead(CFile* file, DWORD length, HGLOBAL* dib) {
  if (!dib) return FALSE;
  *dib = nullptr;
  if (!file) return FALSE;
  try {
    const ULONGLONG left = BytesLeft(file, length);
    BYTE count[4];
    if (left < 4 || !ReadExact(file, count, 4)) DPXThrowException();
    // Left is at least 4 here, so left - 4 cannot wrap: with 100 bytes left, a count of 96 is
    // accepted and 97 refused.
    const DWORD size = dibbytes::Get32(count);
    // A damaged count must not make us allocate more than the file still holds.
    if (size == 0 || size > left - 4) DPXThrowException();
    *dib = ReadPackedDIB(file, size);
  } catch (CException* e) {
    e->Delete();
  }
  // Every failure inside the try block leaves *dib null, which is what the result reports.
  return *dib != nullptr;
}

BOOL CDPXImageIO::OnWrite(CFile* file, DWORD& written, HGLOBAL dib) {
  written = 0;
  const SIZE_T size = dib ? GlobalSize(dib) : 0;
  // Keeping the size at least 4 below the DWORD maximum lets written = 4 + size fit in a DWORD.
  if (!file || size == 0 || size > std::numeric_limits<DWORD>::max() - 4) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  if (!bytes) return FALSE;
  BOOL done = FALSE;
  try {
    BYTE count[4];
    dibbytes::Put32(count, DWORD(size));
    file->Write(count, 4);
    file->Write(bytes, UINT(size));
    written = DWORD(4 + size);
    done = TRUE;
  } catch (CException* e) {
    e->Delete();
  }
  // The block is unlocked on both paths and stays the caller's.
  GlobalUnlock(dib);
  return done;
}
