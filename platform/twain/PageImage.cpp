/*
 * Turns one scanned SANE frame, described by its `params`, its `bytes` and its `dpi`, into TWAIN
 * image information, a packed bottom-up DIB in global memory, a BMP file or an uncompressed TIFF.
 * IsSupported accepts only 1-bit gray and 8- or 16-bit gray or RGB frames whose rows are long
 * enough, and the other methods index rows by `bytes_per_line` on that basis. WriteBmp builds on
 * MakeDib and prepends a file header. WriteTiff writes SANE's rows unchanged, so 16-bit samples
 * keep their full depth there, while the DIB reduces every sample to 8 bits.
 */
#include "platform/twain/PageImage.h"

#include "platform/core/globalmem.h"
#include "platform/gdi/gditypes.h"

#include <tiffio.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace qvtwain {
namespace {

// Only an RGB frame counts as colour; every other format accepted by IsSupported is gray.
bool IsColour(const SANE_Parameters& p) { return p.format == SANE_FRAME_RGB; }

// Colour is always 24 bits per pixel, because 8- and 16-bit samples alike are reduced to 8 bits.
// Gray is 8 bits, and 1-bit stays packed.
int DibBits(const SANE_Parameters& p) {
  if (p.depth == 1) return 1;
  return IsColour(p) ? 24 : 8;
}

size_t DibStride(const SANE_Parameters& p) {
  // Rows are padded to a multiple of 4 bytes: 10 colour pixels give 240 bits, (240 + 31) / 32 = 8
  // words, so 32 bytes; 10 one-bit pixels give 4 bytes.
  return ((static_cast<size_t>(p.pixels_per_line) * DibBits(p) + 31) / 32) * 4;
}

// A 1-bit image uses two entries, 8-bit gray uses a full 256-step ramp, and colour uses none;
// MakeDib and WriteBmp both use this count for the header size.
int PaletteSize(const SANE_Parameters& p) {
  if (IsColour(p)) return 0;
  return p.depth == 1 ? 2 : 256;
}

// One sample of SANE's row (8- or 16-bit, the latter in host order) as 8 bits.
unsigned char Sample8(const unsigned char* row, int index, int depth) {
  // The 16-bit sample is copied out with memcpy, so no unaligned read happens. Only the high byte
  // is kept, so 0xABCD becomes 0xAB.
  if (depth == 16) {
    uint16_t value;
    std::memcpy(&value, row + 2 * index, 2);
    return static_cast<unsigned char>(value >> 8);
  }
  return row[index];
}

// Writes the bytes little-endian whatever the host order is, as the BMP file header needs.
void PutLe16(unsigned char* at, unsigned value) {
  at[0] = static_cast<unsigned char>(value);
  at[1] = static_cast<unsigned char>(value >> 8);
}
void PutLe32(unsigned char* at, uint32_t value) {
  for (int i = 0; i < 4; ++i) at[i] = static_cast<unsigned char>(value >> (8 * i));
}

}  // namespace

bool PageImage::IsSupported(const SANE_Parameters& p) {
  if (p.format != SANE_FRAME_GRAY && p.format != SANE_FRAME_RGB) return false;
  if (p.depth != 1 && p.depth != 8 && p.depth != 16) return false;
  if (p.depth == 1 && p.format != SANE_FRAME_GRAY) return false;
  const int samples = IsColour(p) ? 3 : 1;
  // This is the bytes that one row's samples need, rounded up: 100 RGB pixels at 16 bits need
  // (100*3*16 + 7) / 8 = 600 bytes, and 10 one-bit pixels need 2. Rows may be longer, but never
  // shorter.
  const long long needed = (static_cast<long long>(p.pixels_per_line) * samples * p.depth + 7) / 8;
  return p.lines > 0 && p.pixels_per_line > 0 && p.bytes_per_line >= needed;
}

void PageImage::Describe(TW_IMAGEINFO& info) const {
  info = {};
  const int whole = static_cast<int>(dpi);
  // The resolution is split into a whole part and a 1/65536 fraction: 300.5 dpi gives {300,
  // 32768}.
  info.XResolution = {static_cast<TW_INT16>(whole), static_cast<TW_UINT16>((dpi - whole) * 65536.0)};
  info.YResolution = info.XResolution;
  info.ImageWidth = params.pixels_per_line;
  info.ImageLength = params.lines;
  info.SamplesPerPixel = IsColour(params) ? 3 : 1;
  // This reports SANE's own depth, so 16 is reported even though MakeDib keeps only 8 bits per
  // sample.
  for (int i = 0; i < info.SamplesPerPixel; ++i) info.BitsPerSample[i] = static_cast<TW_INT16>(params.depth);
  info.BitsPerPixel = static_cast<TW_INT16>(info.SamplesPerPixel * params.depth);
  info.Planar = FALSE;
  info.PixelType = params.depth == 1 ? TWPT_BW : IsColour(params) ? TWPT_RGB : TWPT_GRAY;
  info.Compression = TWCP_NONE;
}

HGLOBAL PageImage::MakeDib() const {
  const size_t stride = DibStride(params);
  const size_t height = static_cast<size_t>(params.lines);
  const size_t head = sizeof(BITMAPINFOHEADER) + PaletteSize(params) * sizeof(RGBQUAD);
  // GHND zero-fills the block, so the row padding beyond each row's pixels stays 0.
  HGLOBAL block = GlobalAlloc(GHND, head + stride * height);
  if (!block) return nullptr;
  auto* base = static_cast<unsigned char*>(GlobalLock(block));
  BITMAPINFOHEADER header {};
  header.biSize = sizeof header;
  header.biWidth = params.pixels_per_line;
  header.biHeight = params.lines;
  header.biPlanes = 1;
  header.biBitCount = static_cast<WORD>(DibBits(params));
  header.biSizeImage = static_cast<DWORD>(stride * height);
  // Pixels per metre are derived from dpi: 300 dpi / 0.0254 rounds to 11811.
  const LONG perMetre = static_cast<LONG>(std::lround(dpi / 0.0254));
  header.biXPelsPerMeter = header.biYPelsPerMeter = perMetre;
  header.biClrUsed = static_cast<DWORD>(PaletteSize(params));
  std::memcpy(base, &header, sizeof header);
  auto* palette = reinterpret_cast<RGBQUAD*>(base + sizeof header);
  if (params.depth == 1) {
    // Index 1 is black, because SANE's 1-bit gray uses 1 for black; copying the packed rows
    // unchanged below depends on this.
    palette[0] = {255, 255, 255, 0};
    palette[1] = {0, 0, 0, 0};
  } else if (!IsColour(params)) {
    for (int i = 0; i < 256; ++i) {
      const auto v = static_cast<BYTE>(i);
      palette[i] = {v, v, v, 0};
    }
  }
  unsigned char* bits = base + head;
  const int width = params.pixels_per_line;
  for (size_t y = 0; y < height; ++y) {
    const unsigned char* in = bytes->data() + y * params.bytes_per_line;
    // A DIB with positive height is stored bottom-up, so SANE's first row goes to the last DIB
    // row.
    unsigned char* out = bits + (height - 1 - y) * stride;
    if (params.depth == 1) {
      std::memcpy(out, in, static_cast<size_t>((width + 7) / 8));
    } else if (IsColour(params)) {
      for (int x = 0; x < width; ++x) {
        // DIB pixels are stored blue, green, red, so each pixel's samples are taken in reverse of
        // SANE's red, green, blue.
        out[3 * x + 0] = Sample8(in, 3 * x + 2, params.depth);
        out[3 * x + 1] = Sample8(in, 3 * x + 1, params.depth);
        out[3 * x + 2] = Sample8(in, 3 * x + 0, params.depth);
      }
    } else {
      for (int x = 0; x < width; ++x) out[x] = Sample8(in, x, params.depth);
    }
  }
  GlobalUnlock(block);
  return block;
}

bool PageImage::WriteBmp(const std::string& path) const {
  HGLOBAL dib = MakeDib();
  if (!dib) return false;
  const size_t size = GlobalSize(dib);
  const auto* packed = static_cast<const unsigned char*>(GlobalLock(dib));
  unsigned char head[14] = {'B', 'M'};
  // The pixel data starts after the 14-byte file header, the info header and the palette: for
  // 8-bit gray that is 14 + 40 + 256*4 = 1078.
  const size_t offset = 14 + sizeof(BITMAPINFOHEADER) + PaletteSize(params) * sizeof(RGBQUAD);
  // The file size is this header plus the whole DIB block as GlobalSize reports it.
  PutLe32(head + 2, static_cast<uint32_t>(14 + size));
  PutLe16(head + 6, 0);
  PutLe16(head + 8, 0);
  PutLe32(head + 10, static_cast<uint32_t>(offset));
  bool ok = false;
  if (FILE* file = std::fopen(path.c_str(), "wb")) {
    ok = std::fwrite(head, 1, sizeof head, file) == sizeof head && std::fwrite(packed, 1, size, file) == size;
    // The result of fclose also counts, so a failed final flush makes the write report false.
    ok = std::fclose(file) == 0 && ok;
  }
  // The DIB is unlocked and freed on every path after MakeDib succeeded, including a failed open.
  GlobalUnlock(dib);
  GlobalFree(dib);
  return ok;
}

bool PageImage::WriteTiff(const std::string& path) const {
  // The unique_ptr closes the TIFF on every return, including a failed scanline.
  std::unique_ptr<TIFF, decltype(&TIFFClose)> tiff(TIFFOpen(path.c_str(), "w"), &TIFFClose);
  if (!tiff) return false;
  TIFF* t = tiff.get();
  const int samples = IsColour(params) ? 3 : 1;
  TIFFSetField(t, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(params.pixels_per_line));
  TIFFSetField(t, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(params.lines));
  TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, static_cast<uint16_t>(samples));
  TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, static_cast<uint16_t>(params.depth));
  TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // SANE's 1-bit gray has 1 = black.
  TIFFSetField(t, TIFFTAG_PHOTOMETRIC,
               IsColour(params) ? PHOTOMETRIC_RGB : params.depth == 1 ? PHOTOMETRIC_MINISWHITE : PHOTOMETRIC_MINISBLACK);
  TIFFSetField(t, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
  TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  TIFFSetField(t, TIFFTAG_XRESOLUTION, static_cast<float>(dpi));
  TIFFSetField(t, TIFFTAG_YRESOLUTION, static_cast<float>(dpi));
  // A row count of 0 lets libtiff choose its default rows per strip.
  TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(t, 0));
  for (int y = 0; y < params.lines; ++y) {
    // TIFFWriteScanline takes a non-const buffer; the row is only read.
    auto* row = const_cast<unsigned char*>(bytes->data() + static_cast<size_t>(y) * params.bytes_per_line);
    if (TIFFWriteScanline(t, row, static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // TIFFFlush answers 1 on success, and only then is the file reported as written.
  return TIFFFlush(t) == 1;
}

}  // namespace qvtwain
