#pragma once
// JPEG-coded TIFF pages (compression 6, old-style, and 7) read by the JPEG library itself (not for
// callers): straight into the bitmap, reduced in the decoder when asked, with the same pixels as
// libtiff gives at full size.

#include "platform/imaging/Bitmap.h"

#include <tiffio.h>

namespace imaging {

class ByteSource;

// Decodes the current page of `tif`, whose file is `source`, at 1/scale (2, 4 or 8, as far as
// its strips or tiles allow; whole otherwise), rows as stored (the orientation is not applied).
// False, with the bitmap empty, for a page it does not take: a layout, colour space or set of
// tables it cannot read safely from the file, or data the JPEG library refuses. Such pages are
// left to libtiff.
// The strips or tiles are read from the file one at a time.
bool DecodeTiffJpeg(TIFF* tif, const ByteSource& source, int scale, Bitmap& bitmap);

}  // namespace imaging
