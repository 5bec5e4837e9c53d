/*
 * Reads one image's description: the record's size, depth, resolution and compression, and the
 * typed values of its extended attributes. Every attribute getter goes through FindValue, which
 * finds the first entry with the InfoID, checks its CondCode and item type, and copies its value
 * bytes, whether they sit inline in Item or in a global block that Item refers to. The typed
 * getters then check the byte count they got and decode it little-endian. Fixed-point values
 * become doubles through FIX32ToFloat, and the integer overloads truncate those doubles toward
 * zero.
 */
#include "devices/scanner/QVVIRTUALSCANNER_IMAGEINFO.h"

#include "devices/scanner/LittleEndian.h"

#include "platform/core/codepage.h"
#include "platform/core/globalmem.h"

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace qvscanner;

// Adopts both pointers, and the unique_ptr members free them when the object goes, so the caller
// must not free either one.
QVVIRTUALSCANNER_IMAGEINFO::QVVIRTUALSCANNER_IMAGEINFO(TW_IMAGEINFO* record, TW_EXTIMAGEINFO* attributes)
    : m_record(record), m_attributes(attributes) {}

QVVIRTUALSCANNER_IMAGEINFO::~QVVIRTUALSCANNER_IMAGEINFO() = default;

// Whole is the signed integer part and Frac counts 1/65536ths added to it. Whole 1 with Frac 32768
// gives 1.5, and Whole -2 with Frac 32768 gives -1.5.
double QVVIRTUALSCANNER_IMAGEINFO::FIX32ToFloat(TW_FIX32 value) { return value.Whole + value.Frac / 65536.0; }

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetSize(int& width, int& height) const {
  if (!m_record) return FALSE;
  width = m_record->ImageWidth;
  height = m_record->ImageLength;
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetBitsPerPixel(int& bitsPerPixel) const {
  if (!m_record) return FALSE;
  bitsPerPixel = m_record->BitsPerPixel;
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetResolution(double& x, double& y) const {
  if (!m_record) return FALSE;
  x = FIX32ToFloat(m_record->XResolution);
  y = FIX32ToFloat(m_record->YResolution);
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetResolution(int& x, int& y) const {
  double dx = 0, dy = 0;
  if (!GetResolution(dx, dy)) return FALSE;
  // Truncation goes toward zero, so 299.99 becomes 299.
  x = int(std::trunc(dx));
  y = int(std::trunc(dy));
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetCompressionType(int& type) const {
  if (!m_record) return FALSE;
  // TWAIN numbers Group 3 1-D without end-of-line codes before the one with them; the kernel's
  // fax kinds have them the other way round.
  switch (m_record->Compression) {
    case TWCP_GROUP31D: type = 3; break;
    case TWCP_GROUP31DEOL: type = 2; break;
    // Other codes up to TWCP_BITFIELDS pass through unchanged. Larger ones become -1, and the call
    // still answers TRUE.
    default: type = m_record->Compression <= TWCP_BITFIELDS ? int(m_record->Compression) : -1; break;
  }
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::FindValue(TW_UINT16 infoId, std::initializer_list<TW_UINT16> types,
                                           std::vector<BYTE>& value, TW_UINT16* numItems) const {
  if (!m_attributes) return FALSE;
  const TW_INFO* entries = QVExtImageInfoEntries(m_attributes.get());
  const TW_INFO* entry = std::find_if(entries, entries + m_attributes->NumInfos,
                                      [infoId](const TW_INFO& e) { return e.InfoID == infoId; });
  // Only the first entry with the ID counts. A later duplicate is never looked at, even when the
  // first one carries a non-zero CondCode.
  if (entry == entries + m_attributes->NumInfos || entry->CondCode != 0) return FALSE;
  if (std::find(types.begin(), types.end(), entry->ItemType) == types.end()) return FALSE;

  // This is the size the type and count claim; for example, 256 UINT8 items make 256 bytes.
  size_t bytes = size_t(QVTwainItemSize(entry->ItemType)) * entry->NumItems;
  if (!QVExtImageInfoIsOutOfLine(*entry)) {
    BYTE inlineValue[4];
    // An inline value sits in Item's low bytes, and writing Item little-endian puts those bytes
    // first. One UINT16 item therefore gives Item's two low bytes.
    WriteLE32(inlineValue, DWORD(entry->Item));
    value.assign(inlineValue, inlineValue + bytes);
  } else {
    HGLOBAL block = reinterpret_cast<HGLOBAL>(entry->Item);
    const BYTE* data = block ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
    if (!data) return FALSE;
    // A global block smaller than the claimed size yields fewer bytes, which is why each typed
    // getter checks the length it got.
    value.assign(data, data + std::min(bytes, size_t(GlobalSize(block))));
    GlobalUnlock(block);
  }
  if (numItems) *numItems = entry->NumItems;
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetUInt32(TW_UINT16 infoId, DWORD& value) const {
  std::vector<BYTE> bytes;
  if (!FindValue(infoId, {TWTY_UINT32}, bytes) || bytes.size() < 4) return FALSE;
  value = ReadLE32(bytes.data());
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetUInt16(TW_UINT16 infoId, WORD& value) const {
  std::vector<BYTE> bytes;
  if (!FindValue(infoId, {TWTY_UINT16}, bytes) || bytes.size() < 2) return FALSE;
  value = ReadLE16(bytes.data());
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetDeskewAngleActual(LONG& value) const {
  std::vector<BYTE> bytes;
  if (!FindValue(0x8033, {TWTY_INT32}, bytes) || bytes.size() < 4) return FALSE;
  // The unsigned bits are read as signed, so 0xFFFFFFFF gives -1.
  value = LONG(ReadLE32(bytes.data()));
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetText(TW_UINT16 infoId, CString& text) const {
  std::vector<BYTE> bytes;
  if (!FindValue(infoId, {TWTY_STR32, TWTY_STR64, TWTY_STR128, TWTY_STR255, TWTY_STR1024}, bytes)) return FALSE;
  // A source that fills the whole field leaves no terminator; the field's end is the text's end.
  auto end = std::find(bytes.begin(), bytes.end(), BYTE(0));
  std::string ansi(bytes.begin(), end);
  text = CString(AnsiToWide(ansi));
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetData256(TW_UINT16 infoId, QVVIRTUALSCANNER_DATA256& data) const {
  std::vector<BYTE> bytes;
  TW_UINT16 numItems = 0;
  // Both the declared count and the copied byte count must be exactly 256. A shorter global block
  // makes this fail instead of being padded.
  if (!FindValue(infoId, {TWTY_UINT8}, bytes, &numItems) || numItems != 256 || bytes.size() != 256) return FALSE;
  std::memcpy(data.data, bytes.data(), 256);
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetFrame(double& left, double& top, double& right, double& bottom) const {
  std::vector<BYTE> bytes;
  if (!FindValue(TWEI_FRAME, {TWTY_FRAME}, bytes) || bytes.size() < 16) return FALSE;
  // Each 4-byte frame field holds a signed 16-bit Whole followed by a 16-bit Frac, in the order
  // left, top, right, bottom.
  auto fix = [&bytes](size_t at) { return FIX32ToFloat({TW_INT16(ReadLE16(&bytes[at])), ReadLE16(&bytes[at + 2])}); };
  left = fix(0);
  top = fix(4);
  right = fix(8);
  bottom = fix(12);
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetFrame(QVVIRTUALSCANNER_FRAME& frame) const {
  return GetFrame(frame.left, frame.top, frame.right, frame.bottom);
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetFrame(int& left, int& top, int& right, int& bottom) const {
  QVVIRTUALSCANNER_FRAME frame;
  if (!GetFrame(frame)) return FALSE;
  // Each edge is truncated on its own, so -0.5 becomes 0 and 10.9 becomes 10.
  left = int(std::trunc(frame.left));
  top = int(std::trunc(frame.top));
  right = int(std::trunc(frame.right));
  bottom = int(std::trunc(frame.bottom));
  return TRUE;
}

BOOL QVVIRTUALSCANNER_IMAGEINFO::GetFrame(CRect& rect) const {
  return GetFrame(rect.left, rect.top, rect.right, rect.bottom);
}
