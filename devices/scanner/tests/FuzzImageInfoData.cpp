// Packed image descriptions from another component: unpacking reads nothing outside the block,
// and a description it accepts packs again into a block that unpacks to the same description.

#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"
#include "tools/fuzz/FuzzSupport.h"

#include "platform/core/globalmem.h"

#include <cstring>
#include <vector>

namespace {

std::vector<BYTE> Bytes(HGLOBAL block) {
  std::vector<BYTE> bytes(GlobalSize(block));
  std::memcpy(bytes.data(), GlobalLock(block), bytes.size());
  GlobalUnlock(block);
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, size);
  std::memcpy(GlobalLock(block), data, size);
  GlobalUnlock(block);

  QVVIRTUALSCANNER_IMAGEINFO info;
  BOOL accepted = info.FromData(block);
  GlobalFree(block);
  if (!accepted) return 0;

  CString text;
  DWORD number = 0;
  QVVIRTUALSCANNER_DATA256 table;
  QVVIRTUALSCANNER_FRAME frame;
  info.GetBarcode(text);
  info.GetPageSide(number);
  info.GetSumHistogram(table);
  info.GetFrame(frame);

  HGLOBAL packed = info.ToData();
  fuzz::Check(packed != nullptr, "an accepted description did not pack");
  QVVIRTUALSCANNER_IMAGEINFO again;
  fuzz::Check(again.FromData(packed), "a packed description was refused");
  HGLOBAL repacked = again.ToData();
  fuzz::Check(Bytes(packed) == Bytes(repacked), "packing after unpacking changed the block");
  GlobalFree(packed);
  GlobalFree(repacked);
  return 0;
}
