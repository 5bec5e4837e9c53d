#pragma once
#pragma GCC visibility push(default)
// What every JPEG codec of the system sets up on a libjpeg object the same way.
//
// Fatal errors: libjpeg's error exit must not return, so it jumps back to the setjmp of the small
// function that started the sequence of libjpeg calls. The frames between that setjmp and the jump
// hold nothing that needs a destructor. Warnings (a truncated stream, for one) are no reason to
// fail and are not printed.
//
//   JpegErrors errors;
//   InstallJpegErrors(reinterpret_cast<j_common_ptr>(&info), errors);
//   if (setjmp(errors.jump)) return false;

#include "platform/core/wintypes.h"
#include "platform/imaging/Bitmap.h"

#include <csetjmp>
#include <cstdio>

#include <jpeglib.h>

namespace imaging {

struct JpegErrors {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

void InstallJpegErrors(j_common_ptr info, JpegErrors& errors);

// After the header is read: grey output for one component, blue-green-red for three, decoded at
// 1/scale (2, 4 or 8; anything else is full size). False for other pictures (CMYK), which the
// system does not hold.
bool ChooseJpegOutput(jpeg_decompress_struct& info, int scale);

// Whether `size` bytes can hold the coded picture at all (after the header is read): every 8 x 8
// block of every component takes at least two bits in a sequential stream (its DC value and the
// end of its block) and one in a progressive one (its first DC scan). A stream that declares far
// more is refused before the picture is allocated.
bool DataCanFill(const jpeg_decompress_struct& info, SIZE_T size);

// After the decompression has started: decodes the picture's rows up to `rows` straight into the
// bitmap's rows from `top` on, several at a time.
void ReadJpegRows(jpeg_decompress_struct& info, Bitmap& bitmap, int top, int rows);

}  // namespace imaging
#pragma GCC visibility pop
