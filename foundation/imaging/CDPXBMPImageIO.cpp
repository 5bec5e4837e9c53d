#include "foundation/imaging/CDPXBMPImageIO.h"

#include "foundation/imaging/CDPXDIBHandle.h"
#include "foundation/imaging/DIBBytes.h"
#include "foundation/util/CDPXBuffer.h"
#include "foundation/util/CDPXException.h"
#include "platform/core/CFile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

IMPLEMENT_DYNAMIC(CDPXBMPImageIO, CDPXImageIO)

using namespace dibbytes;

BOOL CDPXBMPImageIO::OnReadInfo(CFile* file, DWORD length, int& width, int& height, int& bitsPerPixel) {
  if (!file || (length != 0 && length < kFileHeaderSize + kInfoHeaderSize)) return FALSE;
  BYTE bytes[kFileHeaderSize + kInfoHeaderSize];
  if (!ReadExact(file, bytes, sizeof bytes) || Get16(bytes) != kBmpSignature) return FALSE;
  const BITMAPINFOHEADER header = InfoHeader(bytes + kFileHeaderSize);
  if (!IsValidDIBHeader(&header)) return FALSE;
  width = header.biWidth;
  height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  bitsPerPixel = header.biBitCount;
  return TRUE;
}

BOOL CDPXBMPImageIO::OnRead(CFile* file, DWORD length, HGLOBAL* dib) {
  if (!dib) return FALSE;
  *dib = nullptr;
  if (!file) return FALSE;
  try {
    const ULONGLONG start = file->GetPosition();
    const ULONGLONG left = BytesLeft(file, length);
    BYTE bytes[kFileHeaderSize + kInfoHeaderSize];
    if (left < sizeof bytes || !ReadExact(file, bytes, sizeof bytes)) DPXThrowException();
    const DWORD fileSize = Get32(bytes + 2);
    const BITMAPINFOHEADER header = InfoHeader(bytes + kFileHeaderSize);
    // The file size from the header must not take us past what the file still holds.
    if (Get16(bytes) != kBmpSignature || fileSize <= kFileHeaderSize || fileSize > left || !IsValidDIBHeader(&header))
      DPXThrowException();
    // Only what the header's rows need is allocated and read: the rows stand where the file
    // header says, or straight after the palette when it points into the headers (some writers
    // leave it 0); what lies between the palette and the rows (possibly gigabytes) is skipped.
    const ULONGLONG palette = PaletteBytes(header.biBitCount);
    const ULONGLONG rows = ULONGLONG(GetDIBStride(header.biWidth, header.biBitCount)) * ULONGLONG(std::llabs(header.biHeight));
    const ULONGLONG rowsAt = std::max<ULONGLONG>(Get32(bytes + 10), sizeof bytes + palette);
    if (rowsAt > fileSize || rows > fileSize - rowsAt) DPXThrowException();
    CDPXGMemBuffer buffer;
    LPBYTE block = buffer.AllocAndLock(DWORD(kInfoHeaderSize + palette + rows));
    if (!block) DPXThrowException();
    std::memcpy(block, bytes + kFileHeaderSize, kInfoHeaderSize);
    if (!ReadExact(file, block + kInfoHeaderSize, UINT(palette))) DPXThrowException();
    file->Seek(LONGLONG(start + rowsAt), CFile::begin);
    if (!ReadExact(file, block + kInfoHeaderSize + palette, UINT(rows))) DPXThrowException();
    // The file as a whole is consumed, as its header counts it.
    file->Seek(LONGLONG(start + fileSize), CFile::begin);
    *dib = TakeValidDIB(buffer);
  } catch (CException* e) {
    e->Delete();
  }
  return *dib != nullptr;
}

BOOL CDPXBMPImageIO::OnWrite(CFile* file, DWORD& written, HGLOBAL dib) {
  written = 0;
  CDPXDIBHandle handle;
  if (!file || !handle.Attach(dib)) return FALSE;
  BOOL done = FALSE;
  const BYTE* bytes = reinterpret_cast<const BYTE*>(handle.Lock());
  if (bytes) {
    const DWORD size = handle.GetDIBSize();
    BYTE header[kFileHeaderSize] {};
    Put16(header, kBmpSignature);
    Put32(header + 2, size + kFileHeaderSize);
    Put32(header + 10, DWORD(handle.GetPaletteSize()) + kFileHeaderSize + kInfoHeaderSize);
    try {
      file->Write(header, kFileHeaderSize);
      file->Write(bytes, size);
      written = size + kFileHeaderSize;
      done = TRUE;
    } catch (CException* e) {
      e->Delete();
    }
  }
  handle.Detach();
  return done;
}
