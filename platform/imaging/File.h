#pragma once
#pragma GCC visibility push(default)
// Image files and memory images for bitmaps of the store.
//
// Paths are found without regard to case where the exact name is missing. Loading tells formats
// by their content, not by their names: TIFF (page by page, every
// compression libtiff decodes; 1-bit pages stay 1 bit; a fax page with damaged lines loads with
// what decodes, white elsewhere, and says so by kDamaged), JPEG, PNG and BMP.
// A file is read, never mapped, and only as far as its reader needs: a TIFF file as far as the
// directories and strips of the page point, a BMP file its headers and the rows where they point,
// any other within what a picture of the size its header gives can take; what lies beyond or
// between (gigabytes of anything, holes of a sparse file) is never read.
// A file that somebody shortens while it is read gives a cut picture (refused, or damaged). Loaded bitmaps are
// top-left, except BMP files, whose DIB is taken over as it lies (bottom-up files stay bottom-left).
// Saving writes BMP, JPEG and one-page Group 4 TIFF files; a file that is replaced is written
// beside the old one first, so a failed save keeps what was there.

#include "platform/imaging/Bitmap.h"

#include <vector>

namespace imaging {

enum FileFormat : int {
  kFormatUnknown = 0,
  kFormatTiff = 4,  // a TIFF file of any compression but Group 4
  kFormatBmp = 6,
  kFormatJpeg = 10,
  kFormatFaxG3_1D = 66,  // Group 3 one-dimensional, each row after an EOL code
  kFormatFaxG3_2D = 67,  // Group 3 two-dimensional, each row after an EOL code
  kFormatFaxG4 = 68,     // raw Group 4 data; as a file, a one-page Group 4 TIFF
  kFormatPng = 75,
  kFormatFaxG3_1DNoEol = 162,  // Modified Huffman rows without EOL codes, each from a byte boundary
};

struct LoadOptions {
  int bitsPerPixel{0};  // 0: as stored; else 1, 8 (grey), 24 or 32
  int order{kOrderBgr};
  int page{0};      // of multi-page files
  // JPEG pictures decode at 1/1, 1/2, 1/4 or 1/8 of their size (rounded up) in the decoder; so do
  // JPEG pages of TIFF files whose strips or tiles allow it (others come whole, or less reduced:
  // the bitmap's size tells).
  int jpegScale{1};
};

// What makes a TIFF page one that the loaders do not decode (FileInfo::unsupported).
enum Unsupported : int {
  kSupported = 0,
  kFloatSamples,    // floating-point samples of sampleBits each
  kSignedSamples,   // signed integer samples of sampleBits each
  kComplexSamples,  // complex numbers
  kCompression,     // a compression no codec here decodes (compression)
  kSampleLayout,    // samples of a depth and colour model no reader here takes (sampleBits, photometric)
};

struct FileInfo {
  int format{kFormatUnknown};
  int width{0};
  int height{0};
  int bitsPerPixel{0};  // as the bitmap of a plain load would have it
  int xResolution{0};
  int yResolution{0};
  int pageCount{0};
  // TIFF pages: whether the loaders decode the page, and the fields that tell its kind.
  int unsupported{kSupported};
  int sampleBits{0};
  int compression{0};
  int photometric{0};
  unsigned long long storedBytes{0};  // the page's samples as they lie uncompressed
};

bool Load(LPCWSTR path, Bitmap& bitmap, const LoadOptions& options = {});
// The same from a plain file the caller opened and keeps open (read from its start).
bool LoadOpenFile(int fd, Bitmap& bitmap, const LoadOptions& options = {});
bool LoadMemory(const BYTE* data, SIZE_T size, Bitmap& bitmap, const LoadOptions& options = {});
// Facts about a page without decoding its pixels, read from the file's header and directories only,
// whatever the size of the file.
bool GetFileInfo(LPCWSTR path, FileInfo& info, int page = 0);
bool GetOpenFileInfo(int fd, FileInfo& info, int page = 0);
// The most of a file that can be of use to a decoder of the page these facts tell: twice what the
// page takes decoded or as its samples lie uncompressed, whichever is more, and a megabyte for what
// headers hold. 0 for a page too large to decode.
unsigned long long MostUsefulBytes(const FileInfo& info);
bool GetMemoryInfo(const BYTE* data, SIZE_T size, FileInfo& info, int page = 0);

// Raw fax data without any header (kFormatFaxG3_1D, kFormatFaxG3_2D, kFormatFaxG4 or
// kFormatFaxG3_1DNoEol) as a 1-bit bitmap (black and white) of the given size. Data whose first
// pixel of a byte is its most significant bit is read as such; data that only decodes with the
// bits of every byte reversed is read that way, unless reversedBitsToo is false. Damaged data
// loads as far as it decodes (kDamaged).
bool LoadFaxRaw(const BYTE* data, SIZE_T size, Bitmap& bitmap, int width, int height, int xResolution, int yResolution,
                int faxFormat, bool reversedBitsToo = true);

// Writes kFormatBmp, kFormatJpeg or kFormatFaxG4 (one-page TIFF). bitsPerPixel 0 keeps the depth,
// else the bitmap is written as converted to it. JPEG quality is a factor from 2 (best) to 255
// (smallest): the libjpeg quality is 100 - factor, kept within 5..95. Group 4 writes dark pixels
// as black whatever the palette order.
bool Save(LPCWSTR path, const Bitmap& bitmap, int format, int bitsPerPixel, int quality);
// The bytes of the file Save writes, for a caller that puts them in place itself.
bool SaveFileImage(const Bitmap& bitmap, int format, int bitsPerPixel, int quality, std::vector<BYTE>& bytes);
// The same into a new movable block: a BMP or JPEG file image, or for kFormatFaxG4 the raw Group 4
// data of the page (no EOL codes, most significant bit first, dark pixels black).
bool SaveMemory(const Bitmap& bitmap, int format, int bitsPerPixel, int quality, HGLOBAL* block, DWORD* size);

}  // namespace imaging
#pragma GCC visibility pop
