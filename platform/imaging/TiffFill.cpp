#include "platform/imaging/TiffFill.h"

#include <algorithm>
#include <vector>

namespace imaging {

namespace {

unsigned long long Times(unsigned long long a, unsigned long long b) {
  unsigned long long product = 0;
  return __builtin_mul_overflow(a, b, &product) ? ~0ull : product;
}

unsigned long long Plus(unsigned long long a, unsigned long long b) { return a > ~0ull - b ? ~0ull : a + b; }

// The most bytes `coded` bytes of data can decode to, where a row of the page takes `rowBytes`.
unsigned long long MostDecodedBytes(uint16_t compression, unsigned long long coded, unsigned long long rowBytes) {
  switch (compression) {
    case COMPRESSION_NONE: return coded;
    // A run of 128 bytes in two.
    case COMPRESSION_PACKBITS: return Times(coded, 64);
    // A two-dimensional row like the one above takes one bit, whatever its width.
    case COMPRESSION_CCITTRLE:
    case COMPRESSION_CCITTRLEW:
    case COMPRESSION_CCITTFAX3:
    case COMPRESSION_CCITTFAX4: return Times(Times(coded, 8), rowBytes);
    // A run of 64 four-bit pixels in a byte.
    case COMPRESSION_THUNDERSCAN: return Times(coded, 32);
    // Runs of 128 samples in two bytes, decoded into floating-point values thrice the size.
    case COMPRESSION_SGILOG:
    case COMPRESSION_SGILOG24: return Times(coded, 256);
    // Deflate's worst case, its 16-bit samples decoded into floating-point values.
    case COMPRESSION_PIXARLOG: return Times(coded, 2064);
    // A block of 128 KB repeating one byte, in four.
    case COMPRESSION_ZSTD: return Times(coded, 32768);
    // A match of 258 bytes in two bits.
    case COMPRESSION_ADOBE_DEFLATE:
    case COMPRESSION_DEFLATE: return Times(coded, 1032);
    // The k-th code after a clear stands for at most k + 1 bytes, and codes stand for at most
    // 4,096 bytes; with the entries libtiff's reader allows beyond a full table, that is at most
    // about 1,630 bytes a coded byte (a blank page gives some 1,340).
    case COMPRESSION_LZW: return Times(coded, 2048);
    // Every 8 x 8 block takes at least a bit; upsampled colour and 16-bit samples make that
    // at most about 2,700 bytes a coded byte.
    case COMPRESSION_JPEG:
    case COMPRESSION_OJPEG: return Times(coded, 4096);
    // Codings of runs or of whole constant tiles, in a few bytes each.
    default: return Times(coded, 65536);
  }
}

bool IsFaxCoding(uint16_t compression) {
  return compression == COMPRESSION_CCITTRLE || compression == COMPRESSION_CCITTRLEW || compression == COMPRESSION_CCITTFAX3 ||
         compression == COMPRESSION_CCITTFAX4;
}

// A byte range of the file, [start, end).
struct Span {
  uint64_t start{0};
  uint64_t end{0};
  bool operator<(const Span& other) const { return start < other.start; }
};

// The span that strip or tile `index` names, cut at the file's end; empty where it names nothing.
Span NamedSpan(TIFF* tif, uint32_t index, unsigned long long fileSize) {
  const uint64_t offset = TIFFGetStrileOffset(tif, index);
  if (offset >= fileSize) return {};
  return {offset, offset + std::min<uint64_t>(TIFFGetStrileByteCount(tif, index), fileSize - offset)};
}

// Counts the bytes of `span` that lie at or after `reached`, the end of what the spans before it
// (none starting later) counted.
void CountOnce(const Span& span, uint64_t& reached, unsigned long long& counted) {
  if (span.end <= reached) return;
  counted += span.end - std::max(span.start, reached);
  reached = span.end;
}

// The bytes of the file that the page's `count` strips or tiles name, each byte once however many
// of them name it: a page whose strips all name one small stream has that stream to decode, not
// the stream as often as it has strips. Never more than the file's size. Strips and tiles mostly
// follow each other through the file and are counted as they come; only a page whose strips lie
// out of order takes a sorted copy of their spans, no larger than libtiff's own tables of them.
unsigned long long NamedBytes(TIFF* tif, uint64_t count, unsigned long long fileSize) {
  unsigned long long counted = 0;
  uint64_t reached = 0, lastStart = 0;
  uint64_t i = 0;
  for (; i < count; ++i) {
    const Span span = NamedSpan(tif, static_cast<uint32_t>(i), fileSize);
    if (span.start == span.end) continue;
    if (span.start < lastStart) break;
    lastStart = span.start;
    CountOnce(span, reached, counted);
  }
  if (i == count) return counted;
  std::vector<Span> spans;
  spans.reserve(static_cast<size_t>(count));
  for (i = 0; i < count; ++i) {
    const Span span = NamedSpan(tif, static_cast<uint32_t>(i), fileSize);
    if (span.start != span.end) spans.push_back(span);
  }
  std::sort(spans.begin(), spans.end());
  counted = reached = 0;
  for (const Span& span : spans) CountOnce(span, reached, counted);
  return counted;
}

}  // namespace

bool TiffDataCanFill(TIFF* tif, unsigned long long fileSize) {
  uint32_t height = 0;
  uint16_t compression = COMPRESSION_NONE, bits = 1, samples = 1;
  if (!TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height) || height == 0) return false;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
  // Fax codings code rows of one-bit pixels; other rows would each take a bit however long.
  if (IsFaxCoding(compression) && (bits != 1 || samples != 1)) return false;
  const bool tiled = TIFFIsTiled(tif) != 0;
  const uint64_t count = tiled ? TIFFNumberOfTiles(tif) : TIFFNumberOfStrips(tif);
  const uint64_t rowBytes = TIFFScanlineSize64(tif);
  // Every strip or tile has its offset in the file.
  if (count == 0 || count > fileSize || rowBytes == 0) return false;
  uint32_t rowsPerStrip = height;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
  const uint64_t stripsPerPlane = height / rowsPerStrip + (height % rowsPerStrip ? 1 : 0);
  const uint64_t tileBytes = tiled ? TIFFTileSize64(tif) : 0;
  unsigned long long needed = 0;
  for (uint64_t i = 0; i < count; ++i) {
    const uint32_t top = static_cast<uint32_t>(i % stripsPerPlane * rowsPerStrip);
    needed = Plus(needed, tiled ? tileBytes : TIFFVStripSize64(tif, std::min(rowsPerStrip, height - top)));
  }
  // Old-style JPEG pages may keep their stream apart from the strips, anywhere in the file.
  const unsigned long long coded = compression == COMPRESSION_OJPEG ? fileSize : NamedBytes(tif, count, fileSize);
  return needed > 0 && needed <= MostDecodedBytes(compression, coded, rowBytes);
}

}  // namespace imaging
