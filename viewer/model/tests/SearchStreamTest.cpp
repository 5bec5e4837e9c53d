// The search against a plain reading of the same batch: every line made a document, in line order,
// and each matched by the rules of the query without regard to how the search gets there. The
// batch is generated with lines that are hard on a fast search: quoted values holding the
// delimiter or doubled quote marks, values whose plain text the query wants standing in another
// field, letters in other cases (also beyond ASCII), blanks, short and broken lines, a NUL, CR LF
// and LF, and a line longer than the window the search reads the file in. The same lines are
// written in each encoding a file may come in.

#include "foundation/util/CDPXStringList.h"
#include "platform/core/codepage.h"
#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/Wildcard.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

namespace {

const std::vector<std::string> kFields = {"Customer", "City", "Note", "Customer"};

// One line of the batch, with document number `number`; `random` picks what it holds.
std::string MakeLine(std::mt19937& random, int number) {
  static const char* const kCustomers[] = {
      "Meyer GmbH", "MEYER GMBH", "meyer gmbh & co", "Kelvin AG", "\xE2\x84\xAA" "elvin GmbH", "M\xC3\xBCller GmbH",
      "M\xC3\x9CLLER", "\xC4\xB0nge GmbH", "  Padded  GmbH  ", "Hansen; Berg", "Say \"\"Hi\"\"", "O'Neill", "", "gmbh",
  };
  static const char* const kCities[] = {"Bern", "BERLIN", "Z\xC3\xBCrich", "Zurich GmbH", "Gera", "", "Herne", "Kerpen"};
  const auto pick = [&random](const auto& table) { return std::string(table[random() % std::size(table)]); };
  char digits[16];
  // Numbers whose last character or middle pair name folders that are missing, or that exist in
  // another letter case.
  const std::string middle = random() % 7 == 0 ? "Ab" : "0" + std::to_string(random() % 3);
  std::snprintf(digits, sizeof digits, "%05d%s%c", number % 100000, middle.c_str(), "0123456789x"[random() % 11]);
  std::string customer = pick(kCustomers);
  std::string city = pick(kCities);
  std::string note = random() % 4 == 0 ? "gmbh ber" : "plain";
  const int pages = static_cast<int>(random() % 5);
  switch (random() % 10) {
    case 0: {  // quoted, a doubled quote mark and the delimiter kept inside the quotes
      std::string line = "\"001\";\"1\";\"" + std::string(digits) + "\";\"B\";\"D\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"" +
                         std::to_string(pages) + "\";\"0\"";
      for (const std::string& value : {customer, city, note, customer + " \"\"x\"\";y"}) line += ";\"" + value + "\"";
      return line;
    }
    case 1:  // cut by tabs
      return "001\t1\t" + std::string(digits) + "\tB\tD\t0\t0\t0\t0\t0\t0\t" + std::to_string(pages) + "\t0\t" + customer + "\t" + city;
    case 2:  // too short, or too few fields
      return random() % 2 ? "001;1;" + std::string(digits) : "001;1;" + std::string(digits) + ";B;D;0;0;0;0;0";
    case 3:  // ends before its last fields
      return "001;1;" + std::string(digits) + ";B;D;0;0;0;0;0;0;" + std::to_string(pages) + ";0;" + customer;
    case 4:  // a NUL cuts the line
      return "001;1;" + std::string(digits) + ";B;D;0;0;0;0;0;0;1;0;" + customer + std::string(1, '\0') + ";Bern";
    default:
      return "001;1;" + std::string(digits) + ";B;D;0;0;0;0;0;0;" + std::to_string(pages) + ";0; " + customer + " ;" + city + ";" +
             note + ";" + customer;
  }
}

// The batch's index as UTF-8 lines (three megabytes, so that the search reads several windows),
// with one line longer than a window.
std::vector<std::string> MakeLines() {
  std::mt19937 random(42);
  std::vector<std::string> lines;
  size_t bytes = 0;
  for (int number = 1; bytes < (3u << 20); ++number) {
    lines.push_back(MakeLine(random, number));
    if (number == 9000) lines.back() += ";" + std::string(3u << 19, 'g');
    bytes += lines.back().size();
  }
  return lines;
}

std::string Utf16Le(const std::string& utf8) {
  std::string bytes = "\xFF\xFE";
  for (char16_t unit : Utf8ToWide(utf8)) {
    bytes += static_cast<char>(unit & 0xFF);
    bytes += static_cast<char>(unit >> 8);
  }
  return bytes;
}

// The index file in an encoding: UTF-8 with and without its mark, UTF-8 with one line in the ANSI
// code page deep in the file, UTF-16.
std::string IndexFile(const std::vector<std::string>& lines, int encoding) {
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string line = lines[i];
    if (encoding == 2 && i == lines.size() - 10) line += ";Gr\xFC\xDF" "e";  // not UTF-8: read in the ANSI code page
    text += line + (i % 3 == 0 ? "\r\n" : "\n");
  }
  if (encoding == 0) return "\xEF\xBB\xBF" + text;
  if (encoding == 3) return Utf16Le(text);
  return text;
}

struct Query {
  LPCWSTR number;
  std::vector<std::pair<LPCWSTR, LPCWSTR>> pairs;
};

// "number pages|value|value...".
std::string Describe(const CIBSDocument& document) {
  CString text;
  document.GetDocumentNumber(text);
  std::string described = text.ToUtf8() + " " + std::to_string(document.GetPageCount());
  for (int field = 0; field < document.GetValueCount(); ++field) {
    document.GetValue(field, text);
    described += "|" + text.ToUtf8();
  }
  return described;
}

// The plain reading: every document of the batch in line order, matched field by field.
std::vector<std::string> Reference(const std::filesystem::path& root, const Query& query) {
  CIBSBatch batch;
  batch.SetPaths(CString::FromUtf8(root.string() + "/"), CString::FromUtf8((root / "DOC_CD/Database/index.dat").string()),
                 CString::FromUtf8((root / "DOC_CD/Database/indexhdr.dat").string()));
  std::vector<std::string> hits;
  if (!batch.ReadIndexHeader() || !batch.ReadIndex()) return {"unreadable"};
  CString number;
  CString value;
  CString name;
  for (int i = 0; i < batch.GetDocumentCount(); ++i) {
    const CIBSDocument* document = batch.GetDocument(i);
    if (!document->GetDocumentNumber(number) || !WildcardMatchNoCase(query.number, number)) continue;
    bool match = true;
    for (const auto& [queryName, pattern] : query.pairs) {
      for (int field = 0; field < batch.GetFieldCount(); ++field) {
        batch.GetFieldName(field, name);
        if (name != queryName || IsAllWildcards(pattern) || !document->HasValue(field)) continue;
        document->GetValue(field, value);
        match = match && WildcardMatchNoCase(pattern, value);
      }
    }
    if (match) hits.push_back(Describe(*document));
  }
  return hits;
}

// Searches the plant's batches for the query and expects the plain reading's hits of the batch at
// `root`, and some.
void ExpectAsReference(CIBSPlant& plant, const std::filesystem::path& root, const Query& query, const std::string& label) {
  const int hits = SearchAll(plant, query.number, query.pairs);
  std::vector<std::string> found;
  for (int i = 0; i < plant.GetResultCount(); ++i) found.push_back(Describe(*plant.GetResult(i)));
  const std::vector<std::string> expected = Reference(root, query);
  EXPECT_EQ(hits, static_cast<int>(found.size())) << label;
  EXPECT_GT(expected.size(), 0u) << label;
  EXPECT_EQ(found, expected) << label;
}

TEST(SearchAgainstReference, GeneratedLinesInEveryEncoding) {
  const std::vector<std::string> lines = MakeLines();
  const Query queries[] = {
      {u"*", {}},
      {u"*", {{u"Customer", u"*gmbh"}}},
      {u"*", {{u"Customer", u"k*"}}},
      {u"*", {{u"Customer", u"m\u00fcller*"}, {u"City", u"*"}}},
      {u"*", {{u"City", u"?er*"}}},
      {u"*", {{u"Customer", u"*; *"}}},
      {u"*", {{u"Customer", u"*\"hi\"*"}}},
      {u"*", {{u"Customer", u"padded  gmbh"}}},
      {u"*", {{u"Note", u"gmbh*"}, {u"City", u"?er*"}}},
      {u"*ab?", {{u"Customer", u"*e*"}}},
      {u"*", {{u"Customer", u"?*"}, {u"City", u"*?"}}},
      {u"*", {{u"Customer", u"*gr\u00fc\u00dfe"}}},
  };
  for (int encoding = 0; encoding < 4; ++encoding) {
    TempFolder folder;
    BatchFiles batch;
    batch.header = Header("Generated", kFields);
    batch.index = IndexFile(lines, encoding);
    // Folders for most numbers; the pair "Ab" stands on disk as "AB", or as "ab" that is a file.
    for (const char last : std::string("0123456789x"))
      for (const char* middle : {"00", "01", "02", "AB"})
        if ((last != '3' || middle[1] != '1') && last != '5') batch.folders.push_back(std::string(1, last) + "/" + middle);
    batch.folders.erase(std::find(batch.folders.begin(), batch.folders.end(), "2/AB"));
    batch.images = {"2/ab"};
    batch.Write(folder.Path() / "G");

    CIBSPlant plant;
    plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
    ASSERT_TRUE(plant.Load());
    for (const Query& query : queries) {
      const std::string label = "encoding " + std::to_string(encoding) + ", " +
                                (query.pairs.empty() ? std::string("number only") : CString(query.pairs[0].second).ToUtf8());
      ExpectAsReference(plant, folder.Path() / "G", query, label);
    }
  }
}

// Lines that are hard on reading a line by the fields a query asks about: delimiters of every kind
// (letters and wildcards among them), lines that end before a queried field, on the empty field
// after the last delimiter or just after it, values padded with white space, long values across
// the blocks the delimiters are looked for in, a character beyond ASCII in the first columns, a
// number cut by trailing CRs, fields beyond the header's, and quoted lines.
std::string MakeFieldLine(std::mt19937& random, int number) {
  static const char* const kValues[] = {
      "", " ", "gmbh", "Meyer GmbH", " Padded GmbH\t", "\x0bung\x0c", "Kelvin", "\xE2\x84\xAA" "elvin", "\xC4\xB0nge",
      "Pr\xC3\xBC" "fung ung", "K\xC3\xB6ln", "a;b", "x*y?z", "a long value that runs across several blocks of bytes ung",
      "\xE6\x9D\xB1\xE4\xBA\xAC", "\xF0\x9F\x98\x80" "ung",
  };
  const char delimiters[] = {';', ';', ';', ',', '|', 'u', '*', '?', 'K'};
  const char d = delimiters[random() % std::size(delimiters)];
  char digits[16];
  std::snprintf(digits, sizeof digits, "%05d0%d%d", number % 100000, static_cast<int>(random() % 3), static_cast<int>(random() % 10));
  if (random() % 25 == 0) return "001" + std::string(1, d) + "1" + std::string(1, d) + std::string(digits).substr(0, 7) + "\r\r\r\r\r\r\r\r";
  std::string line = "001" + std::string(1, d) + "1" + std::string(1, d) + digits + d + (random() % 8 == 0 ? "\xC3\xBC" : "B") + d +
                     "D;0;0;0;0;0;0;" + std::to_string(random() % 5) + ";0";
  if (d != ';') std::replace(line.begin() + 16, line.end(), ';', d);
  const int values = static_cast<int>(random() % 9);  // the header names six
  for (int v = 0; v < values; ++v) line += d + std::string(kValues[random() % std::size(kValues)]);
  if (random() % 6 == 0) line += d;  // an empty field at the end
  if (random() % 10 == 0) line += "\r";
  if (random() % 12 == 0) {
    std::string quoted = "\"";
    for (char ch : line) quoted += ch == d ? std::string("\"") + d + "\"" : std::string(1, ch);
    line = quoted + "\"";
  }
  return line;
}

TEST(SearchAgainstReference, LinesReadByTheFieldsAsked) {
  std::mt19937 random(11);
  std::vector<std::string> lines;
  for (int number = 1; number <= 6000; ++number) lines.push_back(MakeFieldLine(random, number));
  const Query queries[] = {
      {u"*", {{u"A", u"*gmbh"}}},
      {u"*", {{u"D", u"*ung*"}}},
      {u"*", {{u"F", u"k*"}, {u"A", u"?"}}},
      {u"*", {{u"A", u"*"}, {u"F", u"?*"}}},
      {u"*", {{u"D", u""}}},
      {u"*", {{u"B", u"k\u00f6ln"}, {u"E", u"*\u00fc*"}}},
      {u"*", {{u"C", u"x*y?z"}, {u"F", u"*?*"}}},
      {u"00*1?", {{u"D", u"*e*"}}},
      {u"???????2", {}},
      {u"*", {{u"F", u"*\U0001F600*"}}},
  };
  for (const int encoding : {1, 3}) {
    TempFolder folder;
    BatchFiles batch;
    batch.header = Header("Fields", {"A", "B", "C", "D", "E", "F"});
    batch.index = IndexFile(lines, encoding);
    for (const char last : std::string("0123456789"))
      for (const char* middle : {"00", "01", "02"}) batch.folders.push_back(std::string(1, last) + "/" + middle);
    batch.Write(folder.Path() / "F");

    CIBSPlant plant;
    plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
    ASSERT_TRUE(plant.Load());
    for (const Query& query : queries) {
      const std::string label = "encoding " + std::to_string(encoding) + ", number " + CString(query.number).ToUtf8() +
                                (query.pairs.empty() ? std::string() : ", " + CString(query.pairs[0].second).ToUtf8());
      ExpectAsReference(plant, folder.Path() / "F", query, label);
    }
  }
}

}  // namespace
