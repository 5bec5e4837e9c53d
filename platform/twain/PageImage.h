#pragma once
#pragma GCC visibility push(default)
// PageImage: one scanned page as SANE delivered it (rows top-down, SANE's sample layout) and the
// forms the source hands it out in: the TWAIN image description, a device-independent bitmap in
// global memory, and BMP or TIFF files (internal to the source manager).

#include "platform/twain/twain.h"

#include <sane/sane.h>

#include <string>
#include <vector>

namespace qvtwain {

struct PageImage {
  SANE_Parameters params {};
  double dpi { 0 };
  const std::vector<unsigned char>* bytes {};

  // False for a layout the source does not hand out (separate colour frames, unknown height).
  static bool IsSupported(const SANE_Parameters& params);
  void Describe(TW_IMAGEINFO& info) const;
  // A packed DIB (header, colour table, rows bottom-up padded to four bytes; 16-bit samples
  // reduced to 8), or null when memory runs out. 1-bit pages keep SANE's 1 = black with a colour
  // table to match.
  HGLOBAL MakeDib() const;
  bool WriteBmp(const std::string& path) const;
  bool WriteTiff(const std::string& path) const;
};

}  // namespace qvtwain
#pragma GCC visibility pop
