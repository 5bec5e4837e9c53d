/*
 * Generates one test batch on disk per Write call. Write reseeds the random stream from the seed
 * and the batch folder, writes the header file, and then handles each document in turn: it draws
 * the number, page count and index values, writes the page images through WriteImages and
 * WritePage, and appends the index line built by Line. Both text files go through Encode for the
 * batch's encoding. Fault mode adds rejected lines and damaged image sets, keyed on document
 * position and number. The manifest stream, the random stream and a page counter that is never
 * reset between batches are the state shared across calls.
 */
#include "tools/batchgen/BatchWriter.h"

#include "tools/batchgen/PageImage.h"
#include "tools/batchgen/Utf8.h"
#include "tools/batchgen/WideValues.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>

namespace fs = std::filesystem;

namespace {

// Several names hold ';', ',' or '&', and some hold characters above U+00FF, so Value's retry loop
// is exercised by both the delimiter and the encoding.
const std::vector<std::string> kCustomers = {
    "ACME Corp", "Baker & Sons", "Müller GmbH", "Société Générale", "Nordwind AG", "Øresund AS",
    "東京商事", "Hansen; Berg KG", "Smith, Jones & Co", "O'Neill Ltd", "Café Central", "Zeta Systems", "Ålesund Fisk",
};
const std::vector<std::string> kCities = {"Berlin", "Zürich", "Lyon", "Oslo", "Kraków", "Porto", "Wien", "Bergen"};
const std::vector<std::string> kDepartments = {"Sales", "Purchasing", "Legal", "HR", "Accounting", "R&D"};
const std::vector<std::string> kPeople = {"Anna Berg", "Jörg Haas", "Li Wei", "Marta Nowak", "Peter Olsen", "Zoë Hart"};
const std::vector<std::string> kWords = {"delivery", "order", "claim", "renewal", "audit", "notice", "report", "offer"};

// True when every code point is ASCII or in U+00A0..U+00FF, the range that Encode's ANSI branch
// writes as a single byte; U+0080..U+009F is rejected as well.
bool FitsAnsi(const std::string& text) {
  for (char32_t code : CodePoints(text)) {
    if (code >= 0x80 && (code < 0xA0 || code > 0xFF)) return false;
  }
  return true;
}

// Returns the bytes written to disk. UTF-8 text passes through, with or without a byte order mark;
// ANSI keeps one byte per code point; UTF-16LE gets a BOM and two-byte units.
std::string Encode(const std::string& text, TextEncoding encoding) {
  switch (encoding) {
    case TextEncoding::Utf8Bom:
      return "\xEF\xBB\xBF" + text;
    case TextEncoding::Utf8:
      return text;
    case TextEncoding::Ansi: {
      std::string out;
      // Code points above 0xFF become '?', which Value avoids by checking FitsAnsi first.
      for (char32_t code : CodePoints(text)) out.push_back(code <= 0xFF ? static_cast<char>(code) : '?');
      return out;
    }
    case TextEncoding::Utf16Le: {
      std::string out = "\xFF\xFE";
      const auto put = [&out](char32_t unit) {
        out.push_back(static_cast<char>(unit & 0xFF));
        out.push_back(static_cast<char>(unit >> 8));
      };
      for (char32_t code : CodePoints(text)) {
        // Example: U+1F600 minus 0x10000 is 0xF600, giving the pair 0xD800+0x3D = 0xD83D and
        // 0xDC00+0x200 = 0xDE00, each written low byte first.
        if (code >= 0x10000) {
          put(0xD800 + ((code - 0x10000) >> 10));
          put(0xDC00 + ((code - 0x10000) & 0x3FF));
        } else {
          put(code);
        }
      }
      return out;
    }
  }
  return text;
}

// Both ints are always passed, and a format that uses only one ignores the second; the result is
// cut to 63 bytes.
std::string Format(const char* format, int a, int b = 0) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, format, a, b);
  return buffer;
}

// Truncates any earlier file and reports the stream state after the write, so an open or write
// failure gives false.
bool WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// Single-page files of the project's TIFF test data that stand in for pages scanned elsewhere.
const std::vector<std::string> kForeignPages = {"G4.TIF",        "CCITT_1.TIF",  "bitonal.tif", "quad-jpeg.tif",
                                                "zackthecat.tif", "jello.tif",    "strike.tif",  "palette1bpp.tif"};

}  // namespace

// The manifest stream is held by reference and must outlive the writer.
BatchWriter::BatchWriter(std::string setFolder, uint64_t seed, std::string testdataFolder, std::ostream& manifest)
    : m_setFolder(std::move(setFolder)), m_seed(seed), m_testdata(std::move(testdataFolder)), m_manifest(manifest) {}

// Picks a sample value by field name; unknown names get two random words. Index is the document's
// position, used only for invoice numbers.
std::string BatchWriter::Value(const BatchSpec& spec, const std::string& field, int index) {
  std::string value;
  if (field == "Customer" || field == "Party") {
    do {
      value = m_random.Pick(kCustomers);
      // A value holding the delimiter is only publishable inside quotes.
    } while ((spec.encoding == TextEncoding::Ansi && !FitsAnsi(value)) ||
             (!spec.quoted && value.find(spec.delimiter) != std::string::npos));
  } else if (field == "Invoice No") {
    // Index 0 gives "INV-000001", so invoice numbers follow document order rather than the random
    // stream.
    value = Format("INV-%06d", index + 1);
  } else if (field == "Contract") {
    value = Format("C-%05d", m_random.Range(1, 99999));
  } else if (field == "Date") {
    value = Format("2008-%02d-%02d", m_random.Range(1, 12), m_random.Range(1, 28));
  } else if (field == "Year") {
    value = Format("%d", m_random.Range(1998, 2008));
  } else if (field == "Amount") {
    value = Format("%d.%02d", m_random.Range(1, 99999), m_random.Range(0, 99));
  } else if (field == "City") {
    value = m_random.Pick(kCities);
  } else if (field == "Department") {
    value = m_random.Pick(kDepartments);
  } else if (field == "Employee") {
    value = m_random.Pick(kPeople);
  } else if (field == "Account") {
    value = Format("%08d", m_random.Range(1, 99999999));
  } else {
    value = m_random.Pick(kWords) + " " + m_random.Pick(kWords);
  }
  // Last guard for ANSI batches: any value that still does not fit is replaced by a single plain
  // word.
  if (spec.encoding == TextEncoding::Ansi && !FitsAnsi(value)) value = m_random.Pick(kWords);
  return value;
}

// Fields 0 to 12 as a publisher writes them (sequence, volume, number, batch ID, date, six flags,
// the page count, one more flag), then the index values.
std::string BatchWriter::Line(const BatchSpec& spec, const Document& document, int pageField) const {
  // Thirteen fixed fields, with the document number third and the page count twelfth; a negative
  // pageField writes "x" instead of a number. When quoting is on, every field is quoted, not only
  // those holding the delimiter.
  std::vector<std::string> fields = {"001", "1", document.number, "B0000001", "20080220", "0", "0", "0", "0", "0", "0",
                                     pageField < 0 ? std::string("x") : std::to_string(pageField), "0"};
  fields.insert(fields.end(), document.values.begin(), document.values.end());
  std::string line;
  for (size_t i = 0; i < fields.size(); ++i) {
    if (i > 0) line.push_back(spec.delimiter);
    line += spec.quoted ? "\"" + fields[i] + "\"" : fields[i];
  }
  return line;
}

bool BatchWriter::Write(const BatchSpec& spec) {
  // Reseeding per batch makes each batch depend only on the seed and its folder name, not on which
  // batches were written before it.
  m_random = Random(m_seed ^ std::hash<std::string>()(spec.folder));
  const fs::path root = fs::path(m_setFolder) / spec.folder / spec.docCd;
  const fs::path database = root / spec.database;
  const fs::path data = root / spec.data;
  std::error_code error;
  fs::create_directories(database, error);
  fs::create_directories(data, error);
  // Only the second call's error reaches this check, because both calls share the error code.
  if (error) return false;

  const std::string eol = spec.crlf ? "\r\n" : "\n";
  // The header lists the batch name, a fixed date, volume and publisher, then the field count
  // followed by one quoted line per field name.
  std::string header = "\"PUBLISHED INDEX\"" + eol + "\"" + spec.name + "\"" + eol + "2008-02-20" + eol + "VOL001" + eol +
                       "\"Sample Publisher\"" + eol + std::to_string(spec.fields.size()) + eol;
  for (const std::string& field : spec.fields) header += "\"" + field + "\"" + eol;
  if (!WriteFile(database / spec.header, Encode(header, spec.encoding))) return false;

  std::string index;
  int lines = 0;
  int valid = 0;
  std::map<std::string, int> firstFieldCounts;
  // Every added line is counted, but only document lines count as valid; the manifest reports both
  // counts.
  const auto addLine = [&](const std::string& line, bool isValid) {
    index += line + eol;
    ++lines;
    valid += isValid ? 1 : 0;
  };
  for (int i = 0; i < spec.documents; ++i) {
    Document document;
    document.number = Format("%08d", spec.firstNumber + i);
    document.pages = m_random.Range(spec.minPages, spec.maxPages);
    for (size_t field = 0; field < spec.fields.size(); ++field) {
      document.values.push_back(spec.wideValues ? WideValue(m_random, field, i) : Value(spec, spec.fields[field], i));
    }
    // Number "00000123" goes to DATA/3/12: its last digit, then digits six and seven.
    fs::create_directories(data / document.number.substr(7, 1) / document.number.substr(5, 2), error);
    if (error) return false;
    // With imagesFor 2, only documents 0 and 1 get image files, while later documents still get
    // index lines.
    if ((spec.imagesFor < 0 || i < spec.imagesFor) && !WriteImages(spec, (data).string(), document)) return false;
    // Counts how many documents share each first-field value, for the manifest's value lines.
    if (!spec.fields.empty()) ++firstFieldCounts[document.values[0]];
    // Now and then a page count that is not a number, which reads as 0.
    addLine(Line(spec, document, spec.faults && i % 50 == 7 ? -1 : document.pages), true);

    if (spec.faults && i % 40 == 3) {
      // This line uses literal semicolons whatever the batch delimiter is.
      addLine("001;1;0000", false);  // shorter than any document line
      Document shortLine = document;
      shortLine.values.clear();
      std::string line = Line(spec, shortLine, 1);
      // Dropping the text after the last delimiter twice turns the 13 fixed fields into 11.
      line = line.substr(0, line.rfind(spec.delimiter));  // eleven fields only
      line = line.substr(0, line.rfind(spec.delimiter));
      addLine(line, false);
      Document homeless = document;
      homeless.number = "00000Z90";  // its image folder DATA/0/Z9 is never made
      addLine(Line(spec, homeless, 1), false);
      // Bytes of a damaged file: control characters, a NUL and (in UTF-8 files) invalid sequences.
      std::string garbage = std::string("\x01\x02garbage\x7F") + std::string(30, spec.delimiter);
      garbage += std::string(1, '\0') + "tail";
      if (spec.encoding == TextEncoding::Utf8Bom || spec.encoding == TextEncoding::Utf8) garbage += "\xC3\x28\xFF";
      addLine(garbage, false);
    }
  }
  // The index is encoded as a whole, so the ANSI and UTF-16 conversions also apply to the garbage
  // lines.
  if (!WriteFile(database / spec.index, Encode(index, spec.encoding))) return false;

  // One tab-separated batch line: folder, batch name, total lines and valid lines.
  m_manifest << "batch\t" << spec.folder << '\t' << spec.name << '\t' << lines << '\t' << valid << '\n';
  if (!spec.fields.empty()) {
    // std::map yields the values in sorted byte order, one line per distinct value.
    for (const auto& [value, count] : firstFieldCounts) {
      m_manifest << "value\t" << spec.folder << '\t' << spec.fields[0] << '\t' << value << '\t' << count << '\n';
    }
  }
  return static_cast<bool>(m_manifest);
}

bool BatchWriter::WriteImages(const BatchSpec& spec, const std::string& dataFolder, const Document& document) {
  // Must give the same folder as Write's create_directories call, which has already created it.
  const fs::path folder = fs::path(dataFolder) / document.number.substr(7, 1) / document.number.substr(5, 2);
  const std::string prefix = document.number.substr(0, 5);
  // The serial drives the faults, so they depend on the document number and not on its position in
  // the batch.
  const int serial = std::stoi(document.number);
  int found = document.pages;
  // With serial 5, 102 or 199, no images are written; the manifest reports 0 found.
  if (spec.faults && serial % 97 == 5) found = 0;  // a document whose pages never arrived
  if (spec.faults && serial % 97 == 11 && document.pages > 2) found = document.pages - 1;
  // The first three documents are always reported, even when complete, so the manifest names some
  // normal image sets too.
  if (found != document.pages || serial - spec.firstNumber < 3) {
    m_manifest << "images\t" << spec.folder << '\t' << document.number << '\t' << found << '\n';
  }
  if (found == 0) return true;
  for (int page = 1; page <= document.pages; ++page) {
    // Numbering with a gap: the pages after it are not the document's.
    const int number = page > found ? page + 1 : page;
    const fs::path path = folder / (prefix + Format("%03d", number) + spec.imageExtension);
    if (!WritePage(spec, document, page, path.string())) return false;
    // Written first all the same, so that the pages after it come out as they did before.
    if (!spec.lastPage.empty() && serial == spec.firstNumber + spec.documents - 1 && page == document.pages) {
      if (!CopyTestPage(spec.lastPage, path.string())) return false;
      m_manifest << "page\t" << spec.folder << '\t' << document.number << '\t' << number << '\t' << spec.lastPage << '\n';
    }
  }
  // The stray file "<prefix>001A" holds a drawn copy of page 1; it advances the page counter and
  // random stream like a real page.
  if (spec.faults && serial % 97 == 17) {
    const fs::path stray = folder / (prefix + "001A" + spec.imageExtension);
    if (!WritePage(spec, document, 1, stray.string())) return false;
  }
  return true;
}

bool BatchWriter::CopyTestPage(const std::string& name, const std::string& path) {
  // An empty test data folder fails at once, before any filesystem call.
  if (m_testdata.empty()) return false;
  std::error_code error;
  if (!fs::copy_file(fs::path(m_testdata) / "tiff" / name, path, fs::copy_options::overwrite_existing, error)) return false;
  // Sets owner read/write and read for group and others; only an error from this call decides the
  // result.
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read, error);
  return !error;
}

bool BatchWriter::WritePage(const BatchSpec& spec, const Document& document, int page, const std::string& path) {
  // Mostly Group 4 pages, now and then a grey or colour JPEG page or a page from elsewhere.
  const int kind = m_pageCounter++ % 17;
  // Every 17th page, counted across all batches of this writer, tries a foreign page; if there is
  // no test data or the copy fails, the page is drawn instead.
  if (kind == 16 && !m_testdata.empty() && CopyTestPage(m_random.Pick(kForeignPages), path)) return true;
  // 827 by 1169 hundredths of an inch is A4; at 100 dpi that is 827 x 1169 pixels, at 300 dpi 2481
  // x 3507.
  const int width = spec.dpi * 827 / 100;
  const int height = spec.dpi * 1169 / 100;
  PageImage image(width, height);
  // At 100 dpi this is 827/110 = 7; the floor of 2 keeps the half-size value text at least 1.
  const int scale = std::max(2, width / 110);
  const int left = width / 10;
  int y = height / 12;
  // A rule across the top, inset by half the left margin on both sides.
  image.FillRect(left / 2, left / 2, width - left, scale, 0);
  for (const std::string& text : {spec.folder, "DOC " + document.number, "PAGE " + std::to_string(page) + " / " + std::to_string(document.pages)}) {
    image.DrawText(left, y, scale, text);
    y += scale * 10;
  }
  // Up to four index values, at half text size and half line spacing, below the three heading
  // lines.
  for (size_t i = 0; i < document.values.size() && i < 4; ++i) {
    image.DrawText(left, y, scale / 2, spec.fields[i] + ": " + document.values[i]);
    y += scale * 5;
  }
  // Filler print lines fill the page from just under the text down to the bottom tenth of the
  // page.
  image.DrawPrintLines(y + scale * 4, height - height / 10, m_random);
  // Kinds 5 and 11 write JPEG pages, with the last argument differing between them; every other
  // kind writes Group 4.
  if (kind == 5) return image.WriteJpeg(path, spec.dpi, false);
  if (kind == 11) return image.WriteJpeg(path, spec.dpi, true);
  return image.WriteGroup4(path, spec.dpi);
}
