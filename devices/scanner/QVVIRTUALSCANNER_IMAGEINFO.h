#pragma once
#pragma GCC visibility push(default)
// QVVIRTUALSCANNER_IMAGEINFO: what the virtual scanner knows of one delivered image, namely the
// TWAIN image information (absent for native and file transfers) and the block of extended image
// attributes the data source reported (absent when it reported none). The object owns both. It
// packs into one movable global block, so that the description can travel with the image, and
// unpacks from one.
//
// Getters answer FALSE, leaving their arguments alone, when what they read is missing: the record,
// the attribute block, an entry with that InfoID, or when the first entry with it carries a
// non-zero CondCode or another item type.

#include "devices/scanner/QVTwainImageTypes.h"

#include "platform/core/CRect.h"
#include "platform/core/CString.h"

#include <initializer_list>
#include <memory>
#include <vector>

struct QVVIRTUALSCANNER_FRAME {
  double left { 0 };
  double top { 0 };
  double right { 0 };
  double bottom { 0 };
};

struct QVVIRTUALSCANNER_DATA256 {
  BYTE data[256] {};
};

class QVVIRTUALSCANNER_IMAGEINFO {
public:
  // The first four bytes of the packed form, and the size of the form without attributes.
  static constexpr DWORD kPackedMagic = 0x12345678;
  static constexpr DWORD kPackedRecordSize = 46;

  // Takes ownership of both (either may be null); the attribute block must come from
  // QVAllocExtImageInfo.
  explicit QVVIRTUALSCANNER_IMAGEINFO(TW_IMAGEINFO* record = nullptr, TW_EXTIMAGEINFO* attributes = nullptr);
  ~QVVIRTUALSCANNER_IMAGEINFO();
  QVVIRTUALSCANNER_IMAGEINFO(const QVVIRTUALSCANNER_IMAGEINFO&) = delete;
  QVVIRTUALSCANNER_IMAGEINFO& operator=(const QVVIRTUALSCANNER_IMAGEINFO&) = delete;

  const TW_IMAGEINFO* GetImageInfo() const { return m_record.get(); }
  const TW_EXTIMAGEINFO* GetExtImageInfo() const { return m_attributes.get(); }

  // A new description with a new record and no attributes, for 1-, 8- and 24-bit images (null for
  // any other depth); compressed images are Group 4 at 1 bit and JPEG otherwise.
  static QVVIRTUALSCANNER_IMAGEINFO* CreateSimpleInfo(double xres, double yres, int width, int height,
                                                      int bitsPerPixel, bool compressed);
  // x * 65536 rounded half away from zero, split into Whole and Frac.
  static TW_FIX32 FloatToFIX32(double x);
  static double FIX32ToFloat(TW_FIX32 value);

  // Packing. ToData answers a new movable block the caller owns (null without a record): the
  // magic, the record and, when there is an attribute block, the packed attributes. FromData fills
  // the record from such a block and replaces the attributes with the packed ones; a block that
  // holds the record but no whole attribute block answers FALSE with the record filled and the
  // attributes as they were.
  HGLOBAL ToData() const;
  BOOL FromData(HGLOBAL block);

  // The record.
  BOOL GetSize(int& width, int& height) const;
  BOOL GetBitsPerPixel(int& bitsPerPixel) const;
  BOOL GetResolution(double& x, double& y) const;
  BOOL GetResolution(int& x, int& y) const;
  // The kernel's compression code: 0 none, 1 packbits, 2 Group 3 1-D with end-of-line codes,
  // 3 Group 3 1-D, 4 Group 3 2-D, 5 Group 4, 6 JPEG, 7-12 as TWAIN numbers them, -1 any other.
  BOOL GetCompressionType(int& type) const;

  // Standard attributes.
  BOOL GetBookName(CString& text) const { return GetText(TWEI_BOOKNAME, text); }
  BOOL GetCamera(CString& text) const { return GetText(TWEI_CAMERA, text); }
  BOOL GetChapterNumber(DWORD& value) const { return GetUInt32(TWEI_CHAPTERNUMBER, value); }
  BOOL GetDocumentNumber(DWORD& value) const { return GetUInt32(TWEI_DOCUMENTNUMBER, value); }
  BOOL GetPageNumber(DWORD& value) const { return GetUInt32(TWEI_PAGENUMBER, value); }
  BOOL GetFrameNumber(DWORD& value) const { return GetUInt32(TWEI_FRAMENUMBER, value); }
  BOOL GetFrame(QVVIRTUALSCANNER_FRAME& frame) const;
  BOOL GetFrame(double& left, double& top, double& right, double& bottom) const;
  // Each value truncated toward zero.
  BOOL GetFrame(int& left, int& top, int& right, int& bottom) const;
  BOOL GetFrame(CRect& rect) const;
  BOOL GetPixelFlavor(WORD& value) const { return GetUInt16(TWEI_PIXELFLAVOR, value); }
  BOOL GetDeskewStatus(DWORD& value) const { return GetUInt32(TWEI_DESKEWSTATUS, value); }
  BOOL GetSkewOriginalAngle(DWORD& value) const { return GetUInt32(TWEI_SKEWORIGINALANGLE, value); }

  // The data source's own attributes; what their values mean is the source's.
  BOOL GetPageSide(DWORD& value) const { return GetUInt32(0x8001, value); }
  BOOL GetDocumentCount(DWORD& value) const { return GetUInt32(0x8002, value); }
  BOOL GetLength(DWORD& value) const { return GetUInt32(0x8003, value); }
  BOOL GetLevel(DWORD& value) const { return GetUInt32(0x8004, value); }
  BOOL GetMode(DWORD& value) const { return GetUInt32(0x8005, value); }
  BOOL GetLineLength(DWORD& value) const { return GetUInt32(0x8006, value); }
  BOOL GetPageLength(DWORD& value) const { return GetUInt32(0x8007, value); }
  BOOL GetCompression(DWORD& value) const { return GetUInt32(0x8008, value); }
  BOOL GetDate(DWORD& value) const { return GetUInt32(0x8009, value); }
  BOOL GetTime(DWORD& value) const { return GetUInt32(0x800A, value); }
  BOOL GetRoll(DWORD& value) const { return GetUInt32(0x800B, value); }
  BOOL GetResolution(DWORD& value) const { return GetUInt32(0x800C, value); }
  BOOL GetBitOrder(DWORD& value) const { return GetUInt32(0x800D, value); }
  BOOL GetSkew(DWORD& value) const { return GetUInt32(0x800E, value); }
  BOOL GetMomentaryFlag(DWORD& value) const { return GetUInt32(0x800F, value); }
  BOOL GetLatchedFlag(DWORD& value) const { return GetUInt32(0x8010, value); }
  BOOL GetBarcode(CString& text) const { return GetText(0x8011, text); }
  BOOL GetDeskew(DWORD& value) const { return GetUInt32(0x8012, value); }
  BOOL GetDeskewAngle(DWORD& value) const { return GetUInt32(0x8013, value); }
  BOOL GetPolarity(DWORD& value) const { return GetUInt32(0x8014, value); }
  BOOL GetPrinterString(CString& text) const { return GetText(0x8015, text); }
  BOOL GetPrinterIndex(DWORD& value) const { return GetUInt32(0x8016, value); }
  BOOL GetPageImageNumber(DWORD& value) const { return GetUInt32(0x8017, value); }
  BOOL GetPageSerialNumber(DWORD& value) const { return GetUInt32(0x8018, value); }
  BOOL GetBookNameA(CString& text) const { return GetText(0x801A, text); }
  BOOL GetBookNameB(CString& text) const { return GetText(0x801B, text); }
  BOOL GetBookNameC(CString& text) const { return GetText(0x801C, text); }
  BOOL GetBookNameD(CString& text) const { return GetText(0x801D, text); }
  BOOL GetImageAddressString(CString& text) const { return GetText(0x801E, text); }
  BOOL GetXOffset(DWORD& value) const { return GetUInt32(0x801F, value); }
  BOOL GetYOffset(DWORD& value) const { return GetUInt32(0x8020, value); }
  BOOL GetFeaturePatch(DWORD& value) const { return GetUInt32(0x8021, value); }
  BOOL GetImageAddressDefs(CString& text) const { return GetText(0x8022, text); }
  BOOL GetDither(CString& text) const { return GetText(0x8028, text); }
  BOOL GetPatchDetected(DWORD& value) const { return GetUInt32(0x8029, value); }
  BOOL GetDeskewConfidenceFactor(DWORD& value) const { return GetUInt32(0x802B, value); }
  BOOL GetBitonalContrastPercentage(WORD& value) const { return GetUInt16(0x802C, value); }
  BOOL GetBitonalContrast(DWORD& value) const { return GetUInt32(0x802D, value); }
  BOOL GetBitonalThreshold(WORD& value) const { return GetUInt16(0x802E, value); }
  BOOL GetSumHistogram(QVVIRTUALSCANNER_DATA256& data) const { return GetData256(0x802F, data); }
  BOOL GetDifferenceHistogram(QVVIRTUALSCANNER_DATA256& data) const { return GetData256(0x8030, data); }
  BOOL GetGammaTable(QVVIRTUALSCANNER_DATA256& data) const { return GetData256(0x8031, data); }
  BOOL GetMultiFeed(DWORD& value) const { return GetUInt32(0x8032, value); }
  BOOL GetDeskewAngleActual(LONG& value) const;
  BOOL GetLongPaperSegment(DWORD& value) const { return GetUInt32(0x8035, value); }
  BOOL GetLongPaperLastSegment(DWORD& value) const { return GetUInt32(0x8036, value); }
  // No source reports it; always FALSE.
  BOOL GetFolderCornerPercentage(DWORD&) const { return FALSE; }

private:
  struct AttributesDeleter {
    void operator()(TW_EXTIMAGEINFO* block) const { QVFreeExtImageInfo(block); }
  };

  // The value bytes of the first entry with the ID, when it is usable and of one of the types;
  // never more than the entry's item size x NumItems, nor than its global block holds.
  BOOL FindValue(TW_UINT16 infoId, std::initializer_list<TW_UINT16> types, std::vector<BYTE>& value,
                 TW_UINT16* numItems = nullptr) const;
  BOOL GetUInt32(TW_UINT16 infoId, DWORD& value) const;
  BOOL GetUInt16(TW_UINT16 infoId, WORD& value) const;
  BOOL GetText(TW_UINT16 infoId, CString& text) const;
  BOOL GetData256(TW_UINT16 infoId, QVVIRTUALSCANNER_DATA256& data) const;

  BOOL ValidateData(HGLOBAL block) const;

  std::unique_ptr<TW_IMAGEINFO> m_record;
  std::unique_ptr<TW_EXTIMAGEINFO, AttributesDeleter> m_attributes;
};
#pragma GCC visibility pop
