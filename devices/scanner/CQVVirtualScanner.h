#pragma once
// CQVVirtualScanner: the kernel's scanner facade. Its static converters turn the image data a
// transfer buffered into a bitmap, described by the image's QVVIRTUALSCANNER_IMAGEINFO. Each one
// frees the target bitmap first and, on any failure, answers FALSE with the bitmap left empty; the
// data and the description stay the caller's.

#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "platform/core/CObject.h"

#include <optional>

class CQVBitmapHandle;

class CQVVirtualScanner : public CObject {
public:
  // By the description's compression type: none, the four fax codings, or JPEG.
  static BOOL BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, CQVBitmapHandle& bitmap);
  // The same, decoding JPEG data at 1/scale of its size (1, 2, 4 or 8).
  static BOOL BufferData_Bitmap(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                CQVBitmapHandle& bitmap);
  // Rows of 1 bit (packed, the first pixel in the high bit), 8 bits grey or 24 bits RGB, top row
  // first, without padding; a longer buffer is allowed.
  static BOOL BufferData_Bitmap_NoCompress(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                           CQVBitmapHandle& bitmap);
  // Raw fax data of a 1-bit image of the description's size.
  static BOOL BufferData_Bitmap_CCITT(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                      CQVBitmapHandle& bitmap);
  // A JPEG stream; the resolution comes from the description when there is one.
  static BOOL BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info,
                                     CQVBitmapHandle& bitmap);
  static BOOL BufferData_Bitmap_JPEG(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, int scale,
                                     CQVBitmapHandle& bitmap);

private:
  static BOOL ConvertBuffer(void* data, ULONG length, QVVIRTUALSCANNER_IMAGEINFO* info, std::optional<int> scale,
                            CQVBitmapHandle& bitmap);
};
