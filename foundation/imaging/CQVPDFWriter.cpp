/*
 * Streams a PDF of image pages into an atomic file. Each added image goes out at once as its five
 * objects, through a 64 KB string buffer except for large blocks, while m_offset counts every byte
 * so that each object's start can be recorded for the cross-reference table. The titles of
 * documents, pages and images wait in m_documents and become outline objects only in WriteTrailer,
 * which numbers them after the last image's objects. Bitmaps are first coded by PrepareAddImage
 * into Group 4 or JPEG data and then take the same _AddImage path as ready-encoded data. Finish,
 * or the destructor, comes last; after it, adding an image returns FALSE.
 */
#include "foundation/imaging/CQVPDFWriter.h"

#include "foundation/imaging/CQVBitmapHandle.h"
#include "foundation/imaging/QVImagingText.h"
#include "foundation/imaging/QVJpegEncode.h"
#include "platform/core/codepage.h"
#include "platform/core/globalmem.h"
#include "platform/imaging/Bitmap.h"
#include "platform/imaging/Color.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>

namespace {

// Bytes gathered before a write to the file; Put flushes first when the next block would overflow
// it.
constexpr size_t kBufferSize = 64 * 1024;
// Blocks from this size on (image data) go to the file from where they are, not through the buffer.
constexpr size_t kDirectSize = 4 * 1024;
// Pages whose bitmap does not know its resolution are laid out at this one.
constexpr int kDefaultDpi = 150;
// The cross-reference table has ten digits per offset.
constexpr ULONGLONG kMaxOffset = 9999999999ull;

// Integers carry no decimal separator, so this text is the same under every locale.
std::string Number(long long value) { return std::to_string(value); }

// A page is its picture's physical size (an A4 page at 300 dpi is 595.2 x 841.92 points), never
// below one point, and the picture fills it exactly. The size is taken to single precision and
// written to four decimals, as the TIFF-to-PDF tool writes it: renderers round a page's size in
// pixels up, so a size a hair larger or smaller than theirs would give a page a row more or less
// at some resolutions. Written without the process locale's decimal separator.
std::string PagePoints(int pixels, int dpi) {
  // The product is taken in double, so large pixel counts cannot overflow int. For example, 2480
  // pixels at 300 dpi give 2480 * 72 / 300 = 595.2 points, and a tiny picture is held at 1 point.
  const float points = std::max(1.0f, static_cast<float>(pixels * 72.0 / dpi));
  char text[64];  // room for any int over any positive int, in points
  // to_chars ignores the locale. 595.2f comes out as "595.2000" and the loops trim it to "595.2";
  // 612 points comes out as "612.0000", then "612.", then "612".
  std::string out(text, std::to_chars(text, text + sizeof(text), static_cast<double>(points), std::chars_format::fixed, 4).ptr);
  while (out.back() == '0') out.pop_back();
  if (out.back() == '.') out.pop_back();
  return out;
}

// A PDF text string: ASCII text as it is, other text as UTF-16BE after a byte order mark; the
// delimiters and backslash escaped, bytes outside printable ASCII written as octal escapes.
std::string TextString(const std::string& utf8) {
  std::string bytes;
  bool ascii = true;
  // One byte of 0x80 or above anywhere switches the whole string to UTF-16.
  for (unsigned char c : utf8) ascii = ascii && c < 0x80;
  if (ascii) {
    bytes = utf8;
  } else {
    const std::u16string wide = Utf8ToWide(utf8);
    bytes = "\xFE\xFF";
    // Each UTF-16 unit, the halves of a surrogate pair included, is written high byte first.
    for (char16_t u : wide) {
      bytes += static_cast<char>(u >> 8);
      bytes += static_cast<char>(u & 0xFF);
    }
  }
  std::string out = "(";
  for (unsigned char c : bytes) {
    // An unescaped parenthesis or backslash would end the string early or start an escape.
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 0x20 || c > 0x7E) {
      char octal[8];
      std::snprintf(octal, sizeof(octal), "\\%03o", c);
      out += octal;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

// Narrow titles are UTF-8; text that is not valid UTF-8 is taken as the ANSI code page.
std::string TitleText(const char* title) {
  // A null title gives an empty title.
  const std::string text = title ? title : "";
  const std::u16string wide = Utf8ToWide(text);
  // The decoder puts U+FFFD where bytes are not valid UTF-8. A U+FFFD that the text did not
  // already spell out in its own UTF-8 form therefore means invalid input, and the bytes are read
  // again as the ANSI code page.
  if (wide.find(u'\xFFFD') != std::u16string::npos && text.find("\xEF\xBF\xBD") == std::string::npos) {
    return WideToUtf8(AnsiToWide(text));
  }
  return text;
}

// A null wide title gives an empty title.
std::string Utf8Of(LPCWSTR title) { return WideToUtf8(title ? std::u16string_view(title) : std::u16string_view()); }

// Row source for the JPEG encoder, with the Bitmap as its context. Bottom-up bitmaps store the
// picture's rows last first, so in a picture 100 rows high, row 0 is read from stored row 99.
const BYTE* BitmapRow(void* context, int row) {
  const auto& b = *static_cast<imaging::Bitmap*>(context);
  const int stored = b.perspective == imaging::kBottomLeft ? b.height - 1 - row : row;
  return b.bits + static_cast<size_t>(stored) * b.bytesPerLine;
}

}  // namespace

CQVPDFWriter::CQVPDFWriter(LPCWSTR path) {
  CFileException error;
  // A failed open is thrown again with its cause, system error and file name, so no object exists
  // without an open file.
  if (!Open(path, modeCreate | modeWrite | typeBinary, &error)) {
    AfxThrowFileException(error.m_cause, error.m_lOsError, error.m_strFileName);
  }
  // Reserved once, so that appends up to kBufferSize do not reallocate.
  m_buffer.reserve(kBufferSize);
  WriteHeader();
  // The header goes to the file at once, before any image is added.
  FlushBuffer();
}

CQVPDFWriter::~CQVPDFWriter() {
  // Any failure is absorbed inside Finish, so the destructor never throws from here.
  if (!m_finished) Finish();
}

void CQVPDFWriter::WriteHeader() { Put("%PDF-1.4\n"); }

void CQVPDFWriter::Put(const void* bytes, size_t size) {
  // The buffer is flushed before a direct write so that the bytes reach the file in order. For
  // example, with 100 bytes buffered, a 5000-byte image block writes those 100 bytes and then the
  // 5000 directly.
  if (m_buffer.size() + size > kBufferSize || size >= kDirectSize) FlushBuffer();
  if (size >= kDirectSize) {
    Write(bytes, static_cast<UINT>(size));
  } else {
    m_buffer.append(static_cast<const char*>(bytes), size);
  }
  // Buffered bytes are counted too, so m_offset is always the file position the next byte will
  // take.
  m_offset += size;
}

void CQVPDFWriter::Put(const std::string& text) { Put(text.data(), text.size()); }

void CQVPDFWriter::FlushBuffer() {
  if (m_buffer.empty()) return;
  Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
  m_buffer.clear();
}

void CQVPDFWriter::PutObjectStart(DWORD object) {
  // The offset is taken before the "obj" line, so the cross-reference entry points at the object's
  // first byte.
  m_objectOffsets[object] = m_offset;
  Put(Number(object) + " 0 obj\n");
}

BOOL CQVPDFWriter::AddDoc(const char* title) {
  // The object number stays 0 until WriteTrailer numbers the outline.
  m_documents.push_back(DocEntry { TitleText(title), 0, {} });
  return TRUE;
}

BOOL CQVPDFWriter::AddDoc(LPCWSTR title) {
  m_documents.push_back(DocEntry { Utf8Of(title), 0, {} });
  return TRUE;
}

BOOL CQVPDFWriter::AddPage(const char* title) {
  // A page needs a document to hang under; without one nothing is recorded.
  if (m_documents.empty()) return FALSE;
  m_documents.back().pages.push_back(PageEntry { TitleText(title), 0, {} });
  return TRUE;
}

BOOL CQVPDFWriter::AddPage(LPCWSTR title) {
  if (m_documents.empty()) return FALSE;
  m_documents.back().pages.push_back(PageEntry { Utf8Of(title), 0, {} });
  return TRUE;
}

BOOL CQVPDFWriter::_AddImage(int width, int height, int dpi, int bitsPerPixel, PDFDECODE filter, int length,
                             BYTE* data) {
  return _AddImage(width, height, dpi, dpi, bitsPerPixel, filter, length, data);
}

BOOL CQVPDFWriter::_AddImage(int width, int height, int xDpi, int yDpi, int bitsPerPixel, PDFDECODE filter,
                             int length, const BYTE* data) {
  // Every check comes before the first write, so a rejected call leaves the file unchanged. data
  // may be null only when length is 0.
  if (m_finished || width <= 0 || height <= 0 || xDpi <= 0 || yDpi <= 0 || length < 0 || (!data && length > 0)) {
    return FALSE;
  }
  const char* filterName = nullptr;
  const char* colorSpace = "DeviceGray";
  const char* procSet = "ProcSet [ /PDF /ImageC ]>>";
  std::string decodeParms;
  int bits = 8;
  // Only 1 bit with CCITT or JBIG2, and 8 or 24 bits with DCT or JPX, find a filter name. Any
  // other pairing, such as 24 bits with CCITTFaxDecode, returns FALSE below with nothing written.
  if (bitsPerPixel == 1) {
    if (filter == CCITTFaxDecode) filterName = "CCITTFaxDecode";
    if (filter == JBIG2Decode) filterName = "JBIG2Decode";
    bits = 1;
    procSet = "ProcSet [ /PDF /ImageB ]>>";
    if (filter == CCITTFaxDecode) {
      // K -1 selects pure two-dimensional (Group 4) coding in the PDF CCITT filter.
      decodeParms = "/DecodeParms <</K -1 /Columns " + Number(width) + " /Rows " + Number(height) + ">>\n";
    }
  } else if (bitsPerPixel == 8 || bitsPerPixel == 24) {
    if (filter == DCTDecode) filterName = "DCTDecode";
    if (filter == JPXDecode) filterName = "JPXDecode";
    if (bitsPerPixel == 24) colorSpace = "DeviceRGB";
  }
  if (!filterName) return FALSE;

  // Objects 1 to 3 are written by WriteTrailer. For n = 2: page 14, content 15, content length 16,
  // image 17, image length 18.
  const DWORD n = m_imageCount, page = 5 * n + 4;
  const std::string pw = PagePoints(width, xDpi), ph = PagePoints(height, yDpi), name = "Im" + Number(n);
  PutObjectStart(page);
  Put("<</Type /Page\n/Parent 3 0 R\n/Resources<</XObject<</" + name + " " + Number(page + 3) + " 0 R>>\n/" + procSet +
      "\n/MediaBox [ 0 0 " + pw + " " + ph + " ]\n/Contents " + Number(page + 1) + " 0 R\n>>\nendobj\n");
  // The cm operator scales the image's unit square to the whole page, pw by ph points.
  const std::string content = pw + " 0 0 " + ph + " 0 0 cm\n/" + name + " Do";
  PutObjectStart(page + 1);
  // Length refers to the object written right after the stream, which holds the content's byte
  // count.
  Put("<</Length " + Number(page + 2) + " 0 R>>\nstream\n" + content + "\nendstream\nendobj\n");
  PutObjectStart(page + 2);
  Put(Number(static_cast<long long>(content.size())) + "\nendobj\n");
  PutObjectStart(page + 3);
  Put("<</Type /XObject\n/Subtype /Image\n/Name /" + name + "\n/Filter /" + filterName + "\n/Width " + Number(width) +
      "\n/Height " + Number(height) + "\n/BitsPerComponent " + Number(bits) + "\n/ColorSpace /" + colorSpace + "\n" +
      decodeParms + "/Length " + Number(page + 4) + " 0 R>>\nstream\n");
  // Image data of 4 KB or more goes straight to the file, bypassing the buffer.
  Put(data, static_cast<size_t>(length));
  Put("\nendstream\nendobj\n");
  PutObjectStart(page + 4);
  Put(Number(length) + "\nendobj\n");
  // The count rises only once all five objects are written; the page tree and Finish go by it.
  ++m_imageCount;
  return TRUE;
}

BOOL CQVPDFWriter::AddImage(int width, int height, int dpi, int bitsPerPixel, PDFDECODE filter, int length,
                            BYTE* data, const char* title) {
  // Checked before anything is written, so a call without a page leaves the file unchanged.
  if (m_documents.empty() || m_documents.back().pages.empty()) return FALSE;
  // Taken before _AddImage, which increments m_imageCount.
  const DWORD page = 5 * m_imageCount + 4;
  if (!_AddImage(width, height, dpi, bitsPerPixel, filter, length, data)) return FALSE;
  m_documents.back().pages.back().images.push_back(ImageEntry { TitleText(title), page });
  return TRUE;
}

BOOL CQVPDFWriter::PrepareAddImage(CQVBitmapHandle& bitmap, int& width, int& height, int& xDpi, int& yDpi,
                                   int& bitsPerPixel, PDFDECODE& filter, std::vector<BYTE>& data) {
  data.clear();
  width = bitmap.GetWidth();
  height = bitmap.GetHeight();
  BOOL ok = width > 0 && height > 0;
  if (ok) {
    // A missing horizontal resolution falls back to 150 and a missing vertical one to the
    // horizontal one: 0/0 gives 150/150, and 200/0 gives 200/200.
    xDpi = bitmap.GetXDPI() > 0 ? bitmap.GetXDPI() : kDefaultDpi;
    yDpi = bitmap.GetYDPI() > 0 ? bitmap.GetYDPI() : xDpi;
    if (bitmap.GetBitsPerPixel() == 1) {
      HGLOBAL block = nullptr;
      DWORD size = 0;
      // A page still as read passes its Group 4 data on as it was read, without a copy.
      ok = bitmap.TakeFaxG4Source(data) || bitmap.SaveMemory_FaxG4(&block, &size);
      // block stays null when TakeFaxG4Source succeeded (the || skips the save), so the copy
      // happens only for newly coded data; the global block is freed after the copy.
      if (ok && block) {
        const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
        data.assign(bytes, bytes + size);
        GlobalUnlock(block);
        GlobalFree(block);
      }
      bitsPerPixel = 1;
      filter = CCITTFaxDecode;
    } else {
      // JPEG carries grey or colour, never palette indices: other pictures become colour first.
      imaging::Bitmap& pixels = bitmap.StoreRecordToChange();
      // Grey means 8 bits with a plain grey scale. An 8-bit colour palette is converted to 24 bits
      // like any other depth.
      const bool grey = pixels.bitsPerPixel == 8 && imaging::IsNormalGrayScale(pixels);
      if (!grey && pixels.bitsPerPixel != 24) ok = imaging::ChangeBitsPerPixel(pixels, 24);
      QVJpegEncodeParams params;
      params.rgbOrder = pixels.order == imaging::kOrderRgb || pixels.order == imaging::kOrderRgbOrGray;
      params.xDpi = xDpi;
      params.yDpi = yDpi;
      // The ok && keeps a failed conversion from being encoded. One component is used for grey and
      // three otherwise.
      ok = ok && QVJpegEncode(pixels.width, pixels.height, grey ? 1 : 3, BitmapRow, &pixels, params, data);
      bitsPerPixel = grey ? 8 : 24;
      filter = DCTDecode;
    }
  }
  // The bitmap is freed on every path, failures included.
  bitmap.Free();
  // The data is cleared so that a failure never hands out partly filled data.
  if (!ok) data.clear();
  return ok;
}

BOOL CQVPDFWriter::_AddImage(CQVBitmapHandle& bitmap) {
  int width = 0, height = 0, xDpi = 0, yDpi = 0, bits = 0;
  PDFDECODE filter = CCITTFaxDecode;
  std::vector<BYTE> data;
  // The size limit is there because the length travels on as int.
  return PrepareAddImage(bitmap, width, height, xDpi, yDpi, bits, filter, data) && data.size() <= 0x7FFFFFFF &&
         _AddImage(width, height, xDpi, yDpi, bits, filter, static_cast<int>(data.size()), data.data());
}

BOOL CQVPDFWriter::AddImage(CQVBitmapHandle& bitmap, LPCWSTR title) {
  int width = 0, height = 0, xDpi = 0, yDpi = 0, bits = 0;
  PDFDECODE filter = CCITTFaxDecode;
  std::vector<BYTE> data;
  // The bitmap is prepared before the page check, so it is emptied even when the call fails for
  // lack of a page.
  if (!PrepareAddImage(bitmap, width, height, xDpi, yDpi, bits, filter, data) || data.size() > 0x7FFFFFFF) return FALSE;
  if (m_documents.empty() || m_documents.back().pages.empty()) return FALSE;
  const DWORD page = 5 * m_imageCount + 4;
  if (!_AddImage(width, height, xDpi, yDpi, bits, filter, static_cast<int>(data.size()), data.data())) return FALSE;
  m_documents.back().pages.back().images.push_back(ImageEntry { Utf8Of(title), page });
  return TRUE;
}

// Each document counts itself, its pages and their images. A document with 2 pages holding 3
// images in all counts 6.
DWORD CQVPDFWriter::GetItemCount() const {
  DWORD count = 0;
  for (const DocEntry& d : m_documents) {
    count += 1 + static_cast<DWORD>(d.pages.size());
    for (const PageEntry& p : d.pages) count += static_cast<DWORD>(p.images.size());
  }
  return count;
}

void CQVPDFWriter::WriteTrailer() {
  // root is the first number after the last image's objects: 14 when n = 2.
  const DWORD n = m_imageCount, root = 5 * n + 4, items = GetItemCount();
  // The resources are ANSI text and are turned into UTF-8, so that TextString can choose ASCII or
  // UTF-16.
  const std::string producer = WideToUtf8(AnsiToWide(QVLoadAnsiText(u"STR_PDF_PRODUCTOR")));
  const std::string creator = WideToUtf8(AnsiToWide(QVLoadAnsiText(u"STR_PDF_CREATOR")));
  // The padding before the closing parenthesis stays part of each text.
  PutObjectStart(1);
  Put("<<\n/Producer " + TextString(producer + "     ") + "\n/Creator " + TextString(creator + "     ") +
      "\n>>\nendobj\n");
  PutObjectStart(2);
  Put("<</Type /Catalog\n/Pages 3 0 R\n/Outlines " + Number(root) + " 0 R\n>>\nendobj\n");
  PutObjectStart(3);
  std::string kids = "<</Type /Pages\n/Count " + Number(n) + "\n/Kids [ ";
  // The kids are the page objects 4, 9, 14, and so on, in the order they were added.
  for (DWORD i = 0; i < n; ++i) kids += Number(5 * i + 4) + " 0 R\n";
  Put(kids + "]\n>>\nendobj\n");

  // Number the outline items depth-first.
  DWORD next = root + 1;
  // Each document is followed by its pages, and each page by its images. With root 14, a document
  // holding pages P1 and P2 of one image each gives document 15, P1 16, its image 17, P2 18, its
  // image 19.
  for (DocEntry& d : m_documents) {
    d.object = next++;
    for (PageEntry& p : d.pages) {
      p.object = next;
      next += 1 + static_cast<DWORD>(p.images.size());
    }
  }
  // With no documents, last equals root, and the table ends at the outline.
  const DWORD last = next - 1;
  PutObjectStart(root);
  if (m_documents.empty()) {
    // An outline without items has neither a first nor a last one.
    Put("<< /Type /Outlines\n/Count 0\n>>\nendobj\n\n");
  } else {
    // Count is the total of items at every level, from GetItemCount.
    Put("<< /Type /Outlines\n/First " + Number(root + 1) + " 0 R\n/Last " + Number(m_documents.back().object) +
        " 0 R\n/Count " + Number(items) + "\n>>\nendobj\n\n");
  }
  auto ref = [](DWORD object) { return Number(object) + " 0 R"; };
  for (size_t di = 0; di < m_documents.size(); ++di) {
    const DocEntry& d = m_documents[di];
    DWORD descendants = static_cast<DWORD>(d.pages.size());
    for (const PageEntry& p : d.pages) descendants += static_cast<DWORD>(p.images.size());
    PutObjectStart(d.object);
    std::string text = "<< /Title " + TextString(d.title) + "\n/Parent " + ref(root) + "\n";
    if (di > 0) text += "/Prev " + ref(m_documents[di - 1].object) + "\n";
    // Because of the depth-first numbering, the next document's number is this one's plus its
    // descendants plus one: 15 + 4 + 1 = 20 in the example above.
    if (di + 1 < m_documents.size()) text += "/Next " + ref(d.object + descendants + 1) + "\n";
    if (!d.pages.empty()) {
      text += "/First " + ref(d.object + 1) + "\n/Last " + ref(d.pages.back().object) + " \n/Count " +
              Number(descendants) + "\n";
    }
    Put(text + ">>\nendobj\n\n");
    for (size_t pi = 0; pi < d.pages.size(); ++pi) {
      const PageEntry& p = d.pages[pi];
      const DWORD j = static_cast<DWORD>(p.images.size());
      PutObjectStart(p.object);
      text = "<< /Title " + TextString(p.title) + "\n/Parent " + ref(d.object) + "\n";
      if (pi > 0) text += "/Prev " + ref(d.pages[pi - 1].object) + "\n";
      // The next page follows this page's images, so its number is the page's own plus j + 1.
      if (pi + 1 < d.pages.size()) text += "/Next " + ref(p.object + j + 1) + "\n";
      if (j > 0) text += "/First " + ref(p.object + 1) + "\n/Last " + ref(p.object + j) + " \n/Count " + Number(j) + "\n";
      Put(text + ">>\nendobj\n\n");
      for (DWORD ii = 0; ii < j; ++ii) {
        const DWORD item = p.object + 1 + ii;
        PutObjectStart(item);
        text = "<< /Title " + TextString(p.images[ii].title) + "\n/Parent " + ref(p.object) + "\n";
        if (ii > 0) text += "/Prev " + ref(item - 1) + "\n";
        if (ii + 1 < j) text += "/Next " + ref(item + 1) + "\n";
        // Each image item opens its page fitted to the window.
        Put(text + "/Dest [" + ref(p.images[ii].pageObject) + " /Fit]\n>>\nendobj\n\n");
      }
    }
  }

  // All earlier bytes are counted in m_offset, buffered ones included, so this is where the table
  // starts.
  const ULONGLONG xref = m_offset;
  // The exception is caught in Finish, which then drops the file.
  if (xref > kMaxOffset) throw new CFileException(CFileException::diskFull, EFBIG, GetFilePath().GetString());
  // Entry 0 is the head of the free list, with generation 65535.
  std::string table = "xref\n0 " + Number(last + 1) + "\n0000000000 65535 f \n";
  for (DWORD object = 1; object <= last; ++object) {
    char entry[24];
    // Each entry is exactly 20 bytes. Every object from 1 to last has been started by now, so each
    // has a recorded offset.
    std::snprintf(entry, sizeof(entry), "%010llu 00000 n \n", static_cast<unsigned long long>(m_objectOffsets[object]));
    table += entry;
  }
  Put(table + "trailer\n<<\n/Size " + Number(last + 1) + "\n/Root 2 0 R\n/Info 1 0 R\n>>\nstartxref\n" +
      Number(static_cast<long long>(xref)) + "\n%%EOF");
  // The trailer must be in the file before Close puts the file in place.
  FlushBuffer();
}

// A PDF without pages is no PDF to a reader: it is not written.
void CQVPDFWriter::Discard() {
  // Set first, so that the destructor does not try to finish the dropped file.
  m_finished = TRUE;
  Abort();
}

BOOL CQVPDFWriter::Finish(CFileException* error) {
  // A second call returns FALSE and does not touch the file.
  if (m_finished) return FALSE;
  // Set before writing, so that a throw from WriteTrailer is not retried by the destructor.
  m_finished = TRUE;
  // Without images the file has no pages and goes straight to Abort.
  if (m_imageCount > 0) {
    try {
      WriteTrailer();
      Close();
      return TRUE;
    } catch (CException* e) {
      // Only a CFileException carries a cause; any other exception leaves `error` unchanged.
      if (const auto* file = dynamic_cast<CFileException*>(e); file && error) {
        error->m_cause = file->m_cause;
        error->m_lOsError = file->m_lOsError;
      }
      e->Delete();
    }
  }
  // Reached on failure and when no image was added; the target stays as it was.
  Abort();
  return FALSE;
}
