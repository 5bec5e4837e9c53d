#pragma once
// JPEG-coded TIFF pages (compression 6, old-style, and 7) read by the JPEG library itself (not for
// callers): straight into the bitmap, reduced in the decoder when asked, with the same pixels as
// libtiff gives at full size.

#include "platform/imaging/Bitmap.h"

#include <tiffio.h>

namespace imaging {

// Decodes the current page of `tif`, whose whole file is `data`, at 1/scale (2, 4 or 8, as far as
// its strips or tiles allow; whole otherwise), rows as stored (the orientation is not applied).
// False, with the bitmap empty, for a page it does not take: a layout, colour space or set of
// tables it cannot read safely from the file, or data the JPEG library refuses. Such pages are
// left to libtiff.
bool DecodeTiffJpeg(TIFF* tif, const BYTE* data, SIZE_T size, int scale, Bitmap& bitmap);

}  // namespace imaging
