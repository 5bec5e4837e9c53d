#include "platform/core/globalmem.h"
#include "platform/imaging/Dib.h"
#include "platform/imaging/TiffStream.h"
#include "platform/imaging/codecs.h"
#include "platform/imaging/dibstorage.h"
#include "platform/imaging/pixels.h"

#include <algorithm>
#include <cstring>

// A BMP file is a 14-byte file header ("BM", file size, two reserved words, offset of the rows)
// in front of a packed DIB.

namespace imaging {

namespace {

constexpr SIZE_T kFileHeaderSize = 14;

DWORD Little32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<DWORD>(p[3]) << 24); }
WORD Little16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
void PutLittle32(BYTE* p, DWORD v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<BYTE>(v >> (8 * i));
}

// The most of a file's start that its headers and palette can take: the file header, the largest
// DIB header and 256 colours.
constexpr SIZE_T kMostHeadBytes = kFileHeaderSize + 124 + 4 * 256;

// The parts of the file: header and palette bytes, and where the rows start.
struct Layout {
  SIZE_T headerAndPalette{0};
  unsigned long long rowsAt{0};
  unsigned long long rowBytes{0};
};

// Measures the file from its first bytes (`head`, up to kMostHeadBytes) against the size of the
// whole file, so that a header claiming more than the file holds is refused before anything is
// allocated or read.
bool Measure(const BYTE* head, SIZE_T headSize, unsigned long long fileSize, Layout& layout) {
  if (!IsBmp(head, headSize)) return false;
  const DWORD headerSize = Little32(head + 14);
  const LONG width = static_cast<LONG>(Little32(head + 18));
  const LONG height = static_cast<LONG>(Little32(head + 22));
  const int bpp = Little16(head + 28);
  const DWORD colorsUsed = Little32(head + 46);
  const int stride = StrideFor(width, bpp);
  if (headerSize < 40 || headerSize > 124 || stride < 0 || height == 0 || height == INT32_MIN || colorsUsed > 256) return false;
  const unsigned long long colors = colorsUsed ? colorsUsed : (HasPalette(bpp) ? 1u << bpp : 0);
  layout.headerAndPalette = static_cast<SIZE_T>(headerSize + 4 * colors);
  layout.rowBytes = static_cast<unsigned long long>(stride) * static_cast<unsigned>(height < 0 ? -height : height);
  const unsigned long long after = kFileHeaderSize + layout.headerAndPalette;
  if (after > headSize || after > fileSize) return false;
  // The rows start where the file header says, or straight after the palette when it points into
  // the headers (some writers leave it 0).
  const DWORD offset = Little32(head + 10);
  layout.rowsAt = std::max<unsigned long long>(offset, after);
  return layout.rowsAt <= fileSize && layout.rowBytes <= fileSize - layout.rowsAt;
}

bool Measure(const ByteSource& file, BYTE (&head)[kMostHeadBytes], Layout& layout) {
  return Measure(head, file.ReadAt(0, head, sizeof head), file.Size(), layout);
}

}  // namespace

bool IsBmp(const BYTE* data, SIZE_T size) { return size >= kFileHeaderSize + 40 && data[0] == 'B' && data[1] == 'M'; }

bool DecodeBmp(const ByteSource& file, Bitmap& bitmap) {
  Reset(bitmap);
  BYTE head[kMostHeadBytes];
  Layout layout;
  if (!Measure(file, head, layout) || layout.rowBytes > kMaxImageBytes) return false;
  const SIZE_T rowBytes = static_cast<SIZE_T>(layout.rowBytes);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, layout.headerAndPalette + rowBytes);
  if (!block) return false;
  BYTE* dib = static_cast<BYTE*>(GlobalLock(block));
  std::memcpy(dib, head + kFileHeaderSize, layout.headerAndPalette);
  // Only the rows are read, where they lie: whatever stands between them and the palette is not.
  const bool read = file.ReadAt(layout.rowsAt, dib + layout.headerAndPalette, rowBytes) == rowBytes;
  GlobalUnlock(block);
  if (!read || !ChangeFromDIB(bitmap, block)) {
    GlobalFree(block);
    return false;
  }
  return true;
}

bool BmpInfo(const ByteSource& file, FileInfo& info) {
  BYTE head[kMostHeadBytes];
  Layout layout;
  if (!Measure(file, head, layout)) return false;
  const LONG height = static_cast<LONG>(Little32(head + 22));
  info.format = kFormatBmp;
  info.width = static_cast<int>(Little32(head + 18));
  info.height = height < 0 ? -height : height;
  info.bitsPerPixel = Little16(head + 28);
  info.xResolution = DpiFromPelsPerMeter(static_cast<LONG>(Little32(head + 38)));
  info.yResolution = DpiFromPelsPerMeter(static_cast<LONG>(Little32(head + 42)));
  info.pageCount = 1;
  return true;
}

bool EncodeBmp(const Bitmap& bitmap, std::vector<BYTE>& file) {
  HGLOBAL block = ConvertToDIB(bitmap);
  if (!block) return false;
  const SIZE_T size = GlobalSize(block);
  const BYTE* dib = static_cast<const BYTE*>(GlobalLock(block));
  file.assign(kFileHeaderSize, 0);
  file[0] = 'B';
  file[1] = 'M';
  PutLittle32(file.data() + 2, static_cast<DWORD>(kFileHeaderSize + size));
  PutLittle32(file.data() + 10, static_cast<DWORD>(kFileHeaderSize + 40 + 4 * static_cast<SIZE_T>(bitmap.colorCount)));
  file.insert(file.end(), dib, dib + size);
  GlobalUnlock(block);
  GlobalFree(block);
  return true;
}

}  // namespace imaging
