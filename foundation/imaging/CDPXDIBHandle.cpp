/*
 * Validates, creates, owns and reads packed DIBs held in movable global memory. IsValidDIBHeader,
 * built on GetDIBStride, decides which headers are accepted. Create and Attach store width, row
 * count and depth in the handle's fields, and the size getters compute the layout from those
 * fields rather than from the block. Lock keeps a single lock in m_pLocked that GetBits and
 * CreateDDB reuse; Free, Detach and Unlock release that lock before the block is freed or handed
 * on. Read goes through ReadAnyDIB, which tries each reader in turn from the same file position.
 */
#include "foundation/imaging/CDPXDIBHandle.h"

#include "foundation/imaging/CDPXBMPImageIO.h"
#include "foundation/imaging/CDPXJPGImageIO.h"
#include "foundation/imaging/DIBBytes.h"
#include "platform/core/CFile.h"
#include "platform/core/globalmem.h"
#include "platform/gdi/CBitmap.h"
#include "platform/gdi/gdi.h"

#include <climits>
#include <cstring>

IMPLEMENT_DYNAMIC(CDPXDIBHandle, CObject)

namespace {

// Every size of a DIB must fit the 32-bit fields of the headers and the stream's count.
constexpr long long kMaxDIBSize = INT_MAX;

}  // namespace

int GetDIBStride(int width, int bitsPerPixel) {
  // A negative palette size rejects every depth but 1, 8 and 24, and the product runs in 64 bits,
  // so a very wide row is refused instead of wrapping.
  if (width <= 0 || dibbytes::PaletteBytes(bitsPerPixel) < 0) return -1;
  // Width 3 at 24 bits: (72 + 31) / 32 * 4 = 12 bytes; width 10 at 1 bit: (10 + 31) / 32 * 4 = 4
  // bytes.
  const long long stride = (static_cast<long long>(width) * bitsPerPixel + 31) / 32 * 4;
  return stride > INT_MAX ? -1 : static_cast<int>(stride);
}

BOOL IsValidDIBHeader(const BITMAPINFOHEADER* header) {
  if (!header || header->biSize != dibbytes::kInfoHeaderSize || header->biHeight == 0 || header->biPlanes != 1 ||
      header->biCompression != BI_RGB || header->biXPelsPerMeter < 0 || header->biYPelsPerMeter < 0 ||
      header->biClrImportant != 0) {
    return FALSE;
  }
  const int stride = GetDIBStride(header->biWidth, header->biBitCount);
  if (stride < 0) return FALSE;
  // The stride check has already limited the depth to 1, 8 or 24, so the shift is at most 8: 2
  // colours at 1 bit, 256 at 8 bits.
  const DWORD fullPalette = header->biBitCount == 24 ? 0 : DWORD(1) << header->biBitCount;
  if (header->biClrUsed != 0 && header->biClrUsed != fullPalette) return FALSE;
  // Negated in 64 bits so that the lowest int height does not overflow.
  const long long rows = header->biHeight < 0 ? -static_cast<long long>(header->biHeight) : header->biHeight;
  const long long image = static_cast<long long>(stride) * rows;
  if (header->biSizeImage != 0 && header->biSizeImage < image) return FALSE;
  // Header, palette and rows together must stay within INT_MAX; a 24-bit 1000 x 1000 DIB needs 40
  // + 0 + 3000000 bytes.
  return image + dibbytes::kInfoHeaderSize + dibbytes::PaletteBytes(header->biBitCount) <= kMaxDIBSize;
}

HGLOBAL ReadAnyDIB(CFile* file) {
  if (!file) return nullptr;
  ULONGLONG start = 0;
  try {
    // Every reader starts from this position; a file that cannot report its position yields null.
    start = file->GetPosition();
  } catch (CException* e) {
    e->Delete();
    return nullptr;
  }
  CDPXBMPImageIO bmp;
  CDPXJPGImageIO jpeg;
  CDPXImageIO prefixed;
  CDPXImageIO* readers[] = {&bmp, &jpeg, &prefixed};
  for (CDPXImageIO* reader : readers) {
    try {
      // A reader that fails leaves the file wherever it stopped, so each attempt seeks back to the
      // start first.
      file->Seek(static_cast<LONGLONG>(start), CFile::begin);
    } catch (CException* e) {
      e->Delete();
      return nullptr;
    }
    HGLOBAL dib = nullptr;
    // A length of 0 leaves each reader unbounded; the first reader that succeeds supplies the
    // block.
    if (reader->Read(file, 0, &dib)) return dib;
  }
  return nullptr;
}

CDPXDIBHandle::~CDPXDIBHandle() { Free(); }

int CDPXDIBHandle::GetPaletteSize() const { return dibbytes::PaletteBytes(m_bitsPerPixel); }

DWORD CDPXDIBHandle::GetImageSize() const {
  const int stride = GetBytesPerLine();
  // A width or depth that the stride rejects, including an empty handle's zeros, gives 0.
  return stride < 0 ? 0 : DWORD(stride) * DWORD(m_height);
}

DWORD CDPXDIBHandle::GetDIBSize() const {
  const int palette = GetPaletteSize();
  return palette < 0 ? 0 : dibbytes::kInfoHeaderSize + DWORD(palette) + GetImageSize();
}

void CDPXDIBHandle::Free() {
  if (m_hDIB) {
    // The single lock held in m_pLocked is released before the block is freed.
    if (m_pLocked) GlobalUnlock(m_hDIB);
    GlobalFree(m_hDIB);
  }
  m_width = m_height = m_bitsPerPixel = 0;
  m_hDIB = nullptr;
  m_pLocked = nullptr;
}

BOOL CDPXDIBHandle::Create(int width, int height, int bitsPerPixel) {
  Free();
  BITMAPINFOHEADER header {};
  header.biSize = dibbytes::kInfoHeaderSize;
  header.biWidth = width;
  header.biHeight = height;
  header.biPlanes = 1;
  // The WORD cast could turn an out-of-range depth into a valid one (65544 becomes 8), which is
  // why the int is range-checked below before the header is validated.
  header.biBitCount = WORD(bitsPerPixel);
  header.biCompression = BI_RGB;
  // Only positive heights are accepted, so a created DIB is always bottom-up.
  if (height < 1 || bitsPerPixel < 0 || bitsPerPixel > 24 || !IsValidDIBHeader(&header)) return FALSE;
  // The fields must be set before GetImageSize and GetDIBSize, which compute from them.
  m_width = width;
  m_height = height;
  m_bitsPerPixel = bitsPerPixel;
  header.biSizeImage = GetImageSize();
  header.biClrUsed = bitsPerPixel == 1 ? 2 : bitsPerPixel == 8 ? 256 : 0;
  // Zero fill makes the pixels, and palette entry 0 of a 1-bit DIB, black; only the white entry
  // needs writing.
  m_hDIB = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, GetDIBSize());
  BYTE* bytes = m_hDIB ? static_cast<BYTE*>(GlobalLock(m_hDIB)) : nullptr;
  if (!bytes) {
    Free();
    return FALSE;
  }
  std::memcpy(bytes, &header, sizeof header);
  RGBQUAD* palette = reinterpret_cast<RGBQUAD*>(bytes + dibbytes::kInfoHeaderSize);
  if (bitsPerPixel == 1) {
    palette[1] = RGBQUAD {255, 255, 255, 0};
  } else if (bitsPerPixel == 8) {
    for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD {BYTE(i), BYTE(i), BYTE(i), 0};
  }
  // The block is left unlocked, and m_pLocked stays null until Lock.
  GlobalUnlock(m_hDIB);
  return TRUE;
}

BOOL CDPXDIBHandle::Attach(HGLOBAL dib) {
  Free();
  const SIZE_T size = dib ? GlobalSize(dib) : 0;
  // A block no larger than the header cannot hold a DIB; Free has already emptied the handle.
  if (size <= dibbytes::kInfoHeaderSize) return FALSE;
  const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(dib));
  if (!bytes) return FALSE;
  // The header is copied out so that the block can be unlocked before anything is decided.
  const BITMAPINFOHEADER header = dibbytes::InfoHeader(bytes);
  GlobalUnlock(dib);
  if (!IsValidDIBHeader(&header)) return FALSE;
  // The fields are set first because GetDIBSize computes from them; for a short block they are
  // cleared again and the block is not taken.
  m_width = header.biWidth;
  m_height = header.biHeight < 0 ? -header.biHeight : header.biHeight;
  m_bitsPerPixel = header.biBitCount;
  if (size < GetDIBSize()) {
    m_width = m_height = m_bitsPerPixel = 0;
    return FALSE;
  }
  m_hDIB = dib;
  return TRUE;
}

HGLOBAL CDPXDIBHandle::Detach() {
  HGLOBAL dib = m_hDIB;
  if (m_pLocked) GlobalUnlock(m_hDIB);
  // m_hDIB is cleared before Free, so Free only resets the fields and does not free the block
  // being handed out.
  m_hDIB = nullptr;
  Free();
  return dib;
}

BITMAPINFOHEADER* CDPXDIBHandle::Lock() {
  // No lock count is kept: repeated calls take one GlobalLock, and a single Unlock releases it.
  if (!m_pLocked && m_hDIB) m_pLocked = static_cast<LPBYTE>(GlobalLock(m_hDIB));
  return reinterpret_cast<BITMAPINFOHEADER*>(m_pLocked);
}

void CDPXDIBHandle::Unlock() {
  if (m_pLocked) GlobalUnlock(m_hDIB);
  m_pLocked = nullptr;
}

LPBYTE CDPXDIBHandle::GetBits() {
  const int palette = GetPaletteSize();
  if (!Lock() || palette < 0) return nullptr;
  // The pixels follow the header and palette; at 8 bits they start at 40 + 1024 = 1064 bytes.
  return m_pLocked + dibbytes::kInfoHeaderSize + palette;
}

BOOL CDPXDIBHandle::CreateDDB(CBitmap& bitmap, HDC dc) {
  bitmap.DeleteObject();
  // A lock the caller already holds is kept; only a lock taken by GetBits here is released.
  const bool lockedHere = m_pLocked == nullptr;
  LPBYTE bits = GetBits();
  HDC display = nullptr;
  HBITMAP made = nullptr;
  if (bits) {
    if (!dc) dc = display = CreateDCW(u"Display", nullptr, nullptr, nullptr);
    const BITMAPINFOHEADER* header = reinterpret_cast<const BITMAPINFOHEADER*>(m_pLocked);
    // The packed header serves as the BITMAPINFO because the palette directly follows it.
    if (dc) made = CreateDIBitmap(dc, header, CBM_INIT, bits, reinterpret_cast<const BITMAPINFO*>(header), DIB_RGB_COLORS);
  }
  if (display) DeleteDC(display);
  if (lockedHere) Unlock();
  if (!made) return FALSE;
  if (!bitmap.Attach(made)) {
    // If the CBitmap does not take the bitmap, it is deleted here so that it is not leaked.
    DeleteObject(made);
    return FALSE;
  }
  return TRUE;
}

BOOL CDPXDIBHandle::Read(CFile* file) {
  Free();
  HGLOBAL dib = ReadAnyDIB(file);
  if (!dib) return FALSE;
  if (!Attach(dib)) {
    // Attach does not take a block it refuses, so the block is freed here.
    GlobalFree(dib);
    return FALSE;
  }
  return TRUE;
}
