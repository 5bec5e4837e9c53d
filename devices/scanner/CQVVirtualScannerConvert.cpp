// CQVVirtualScanner's converters from buffered transfer data to bitmaps.

#include "devices/scanner/CQVVirtualScanner.h"

#include "foundation/imaging/CDPXJPGImageIO.h"
#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/util/CDPXBuffer.h"

#include "platform/core/CException.h"

#include <climits>
#include <cstdint>
#include <cstring>

namespace {

// Colour order of a bitmap that keeps 8-bit pictures grey (CQVBitmapHandle's "BGR or grey").
constexpr UINT kOrderBgrOrGrey = 4;

// Copies the resolution from info into the bitmap only when info is non-null and gives one;
// otherwise the bitmap's DPI stays as it was.
void SetResolution(const QVVIRTUALSCANNER_IMAGEINFO* info, CQVBitmapHandle& bitmap) {
  int x = 0, y = 0;
  if (info && info->GetResolution(x, y)) {
    bitmap.SetXDPI(x);
    bitmap.SetYDPI(y);
  }
}

// The high byte of a 16-bit sample, which the source gives in the machine's byte order.
BYTE Sample8(const BYTE* row, int index) {
  uint16_t value;
  // memcpy reads the sample without needing row to be 2-byte aligned; index counts 16-bit samples,
  // so sample 3 starts at byte 6.
  std::memcpy(&value, row + 2 * size_t(index), sizeof value);
  return BYTE(value >> 8);
}

// Lends the caller's bytes to a buffer for the length of a call, without copying them.
class LentBuffer {
public:
  // Attaches the caller's bytes for the wrapper's lifetime; the destructor detaches them again, so
  // the wrapper must not outlive data.
  LentBuffer(void* data, ULONG length) { m_buffer.Attach(data, length); }
  ~LentBuffer() { m_buffer.Detach(); }
  CDPXBuffer& Get() { return m_buffer; }

private:
  CDPXMemBuffer m_buffer;
};

}  // namespace

BOOL CQVVirtualScanner::BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                          CQVBitmapHandle& bitmap) {
  return ConvertBuffer(data, length, info, std::nullopt, bitmap);
}

BOOL CQVVirtualScanner::BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                          CQVBitmapHandle& bitmap) {
  return ConvertBuffer(data, length, info, scale, bitmap);
}

// Empties bitmap first, then picks the converter by compression type: 0 for raw samples, 2 to 5
// for CCITT fax, 6 for JPEG. Type 1, any other type, or info without a type gives FALSE. A scale
// is used only for JPEG, where it selects the scaled decoder.
BOOL CQVVirtualScanner::ConvertBuffer(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                      std::optional<int> scale, CQVBitmapHandle& bitmap) {
  bitmap.Free();
  int type = -1;
  if (!info || !info->GetCompressionType(type)) return FALSE;
  if (type == 0) return BufferData_Bitmap_NoCompress(data, length, info, bitmap);
  if (type >= 2 && type <= 5) return BufferData_Bitmap_CCITT(data, length, info, bitmap);
  if (type != 6) return FALSE;
  return scale ? BufferData_Bitmap_JPEG(data, length, info, *scale, bitmap)
               : BufferData_Bitmap_JPEG(data, length, info, bitmap);
}

BOOL CQVVirtualScanner::BufferData_Bitmap_NoCompress(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                                     CQVBitmapHandle& bitmap) {
  bitmap.Free();
  int width = 0, height = 0, bitsPerPixel = 0, xDpi = 0, yDpi = 0;
  if (!data || !length || !info || !info->GetSize(width, height) || !info->GetBitsPerPixel(bitsPerPixel) ||
      !info->GetResolution(xDpi, yDpi))
    return FALSE;
  if (width <= 0 || height <= 0) return FALSE;
  size_t rowLength = 0;
  int depth = bitsPerPixel;
  switch (bitsPerPixel) {
    // Source rows are packed with no padding: a 1-bit row of width 10 takes (10+7)/8 = 2 bytes,
    // and a 48-bit one takes 60 bytes and is reduced to a 24-bit target.
    case 1: rowLength = (size_t(width) + 7) / 8; break;
    case 8: rowLength = size_t(width); break;
    case 24: rowLength = 3 * size_t(width); break;
    // 16-bit samples are reduced to 8 bits, as the native and file transfers of the same page are.
    case 16: rowLength = 2 * size_t(width); depth = 8; break;
    case 48: rowLength = 6 * size_t(width); depth = 24; break;
    default: return FALSE;
  }
  // Dividing instead of multiplying avoids overflow: with length 100, rowLength 30 and height 4,
  // 100/30 = 3 rows fit, fewer than 4, so FALSE. Bytes after the last row are ignored.
  if (size_t(length) / rowLength < size_t(height)) return FALSE;

  if (!bitmap.Create(width, height, depth)) return FALSE;
  // Target lines may be longer than source rows, so the two pointers advance by their own strides.
  const size_t bytesPerLine = size_t(bitmap.GetBytesPerLine());
  BYTE* target = bitmap.Access();
  if (!target) {
    bitmap.Free();
    return FALSE;
  }
  const BYTE* source = static_cast<const BYTE*>(data);
  for (int row = 0; row < height; ++row, source += rowLength, target += bytesPerLine) {
    switch (bitsPerPixel) {
    case 24:
      for (int x = 0; x < width; ++x) {
        // Reverses the three bytes of each pixel.
        target[3 * x] = source[3 * x + 2];
        target[3 * x + 1] = source[3 * x + 1];
        target[3 * x + 2] = source[3 * x];
      }
      break;
    case 16:
      for (int x = 0; x < width; ++x) target[x] = Sample8(source, x);
      break;
    case 48:
      for (int x = 0; x < width; ++x) {
        // Same reversal as for 24-bit, keeping the high byte of each 16-bit sample, so each
        // pixel's third sample becomes its first target byte.
        target[3 * x] = Sample8(source, 3 * x + 2);
        target[3 * x + 1] = Sample8(source, 3 * x + 1);
        target[3 * x + 2] = Sample8(source, 3 * x);
      }
      break;
    default: std::memcpy(target, source, rowLength); break;
    }
  }
  // Release pairs with the Access above; palette and resolution are set only after it.
  bitmap.Release();

  if (bitsPerPixel == 1) {
    // Chocolate data has 0 for black; otherwise a set bit is black.
    WORD flavor = TWPF_VANILLA;
    bool chocolate = info->GetPixelFlavor(flavor) && flavor == TWPF_CHOCOLATE;
    RGBQUAD black {0, 0, 0, 0}, white {255, 255, 255, 0};
    // Palette index 0 is white and 1 is black unless the source reports chocolate, which swaps
    // them; a failed flavour query counts as vanilla.
    RGBQUAD palette[2] = {chocolate ? black : white, chocolate ? white : black};
    bitmap.SetPalette(0, 2, palette);
  } else if (depth == 8) {
    RGBQUAD palette[256];
    for (int i = 0; i < 256; ++i) palette[i] = {BYTE(i), BYTE(i), BYTE(i), 0};
    bitmap.SetPalette(0, 256, palette);
  }
  bitmap.SetXDPI(xDpi);
  bitmap.SetYDPI(yDpi);
  return TRUE;
}

BOOL CQVVirtualScanner::BufferData_Bitmap_CCITT(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                                CQVBitmapHandle& bitmap) {
  bitmap.Free();
  int width = 0, height = 0, bitsPerPixel = 0, type = -1, xDpi = 0, yDpi = 0;
  // The length must fit the int that the fax loader takes.
  if (!data || !length || length > ULONG(INT_MAX) || !info || !info->GetSize(width, height) ||
      !info->GetBitsPerPixel(bitsPerPixel) || !info->GetCompressionType(type) || !info->GetResolution(xDpi, yDpi))
    return FALSE;
  if (width <= 0 || height <= 0 || bitsPerPixel != 1) return FALSE;
  // Compression types 2-5 are fax kinds 1-4.
  if (type < 2 || type > 5) return FALSE;
  // Maps compression types 2..5 to fax kinds 1..4; on failure the bitmap is emptied so no partial
  // image remains.
  if (!bitmap.LoadMemory_FaxRaw(static_cast<BYTE*>(data), int(length), width, height, xDpi, yDpi, UINT(type - 1))) {
    bitmap.Free();
    return FALSE;
  }
  return TRUE;
}

BOOL CQVVirtualScanner::BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                               CQVBitmapHandle& bitmap) {
  bitmap.Free();
  // Refuses lengths that would not fit the int LoadMemory takes.
  if (!data || !length || length > ULONG(INT_MAX)) return FALSE;
  if (!bitmap.LoadMemory(static_cast<BYTE*>(data), int(length), 0, kOrderBgrOrGrey)) {
    bitmap.Free();
    return FALSE;
  }
  SetResolution(info, bitmap);
  return TRUE;
}

BOOL CQVVirtualScanner::BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                               CQVBitmapHandle& bitmap) {
  bitmap.Free();
  if (!data || !length) return FALSE;
  LentBuffer buffer(data, length);
  CDPXJPGImageIO codec;
  codec.SetScaleDenom(scale);
  HGLOBAL dib = nullptr;
  BOOL decoded = FALSE;
  try {
    // A CException thrown while decoding is deleted and counts as a failed decode.
    decoded = codec.ReadMemory(buffer.Get(), &dib);
  } catch (CException* e) {
    e->Delete();
  }
  // On any failure a DIB that was produced is freed here; on success it is passed to ChangeFromDIB
  // and not freed by this method.
  if (!decoded || !dib || !bitmap.ChangeFromDIB(dib)) {
    if (dib) GlobalFree(dib);
    bitmap.Free();
    return FALSE;
  }
  SetResolution(info, bitmap);
  return TRUE;
}
