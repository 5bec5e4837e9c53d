#pragma once
// Whether a TIFF page's coded data can fill what the page declares (not for callers). A page of
// a few hundred bytes may declare gigabytes of samples; such a page is refused before anything
// is allocated for it.

#include <tiffio.h>

namespace imaging {

// Whether the strips or tiles of the current page of `tif`, counted as far as they lie within
// `fileSize` bytes and each byte of the file once however many of them name it, can decode to all
// the samples the page declares. What a coding can give is taken at its worst case (the most a
// coded byte can stand for), so that no real page is refused.
bool TiffDataCanFill(TIFF* tif, unsigned long long fileSize);

}  // namespace imaging
