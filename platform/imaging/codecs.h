#pragma once
#pragma GCC visibility push(default)
// The file codecs behind File.h (not for callers). Decoders leave the bitmap empty on failure and
// make top-left bitmaps whose colour pixels are B, G, R; encoders append a whole file image.

#include "platform/imaging/File.h"

#include <vector>

namespace imaging {

class ByteSource;

bool IsTiff(const BYTE* data, SIZE_T size);
// TIFF pages are read from their file as far as their directories point, strip by strip. JPEG
// pages that the JPEG library reads directly decode at 1/jpegScale (see LoadOptions).
bool DecodeTiff(const ByteSource& source, int page, int jpegScale, Bitmap& bitmap);
bool TiffInfo(const ByteSource& source, int page, FileInfo& info);
// Raw fax data as a 1-bit bitmap; lsbFirst reads each byte from its least significant bit.
bool DecodeFax(const BYTE* data, SIZE_T size, int width, int height, int faxFormat, bool lsbFirst, Bitmap& bitmap);
// One-page Group 4 TIFF of a 1-bit bitmap, and the raw Group 4 data alone.
bool EncodeG4Tiff(const Bitmap& bitmap, std::vector<BYTE>& file);
bool EncodeG4Raw(const Bitmap& bitmap, std::vector<BYTE>& data);

bool IsJpeg(const BYTE* data, SIZE_T size);
bool DecodeJpeg(const BYTE* data, SIZE_T size, int scale, Bitmap& bitmap);
// The facts come from the markers before the picture's data, however long they are; the markers
// the header reader skips are stepped over unread.
bool JpegInfo(const ByteSource& source, FileInfo& info);
// 8-bit grey, 24- or 32-bit bitmaps; quality 1..100.
bool EncodeJpeg(const Bitmap& bitmap, int quality, std::vector<BYTE>& file);

bool IsPng(const BYTE* data, SIZE_T size);
bool DecodePng(const BYTE* data, SIZE_T size, Bitmap& bitmap);
// The facts come from the chunks that tell them before the image data, however many others stand
// there; those others are stepped over unread.
bool PngInfo(const ByteSource& source, FileInfo& info);

bool IsBmp(const BYTE* data, SIZE_T size);
// BMP files are read as their headers say: the headers and palette from the start, the rows where
// the file header puts them, and nothing else. The facts need the rows within the file, unread.
bool DecodeBmp(const ByteSource& source, Bitmap& bitmap);
bool BmpInfo(const ByteSource& source, FileInfo& info);
bool EncodeBmp(const Bitmap& bitmap, std::vector<BYTE>& file);

}  // namespace imaging
#pragma GCC visibility pop
