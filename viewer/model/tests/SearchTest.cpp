// Queries over two published batches with different fields.

#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/tests/BatchFixture.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace fs = std::filesystem;

namespace {

// Each test gets its own fixture: two batches written under a fresh temporary folder, "A" holding
// the Invoices batch with three fields and "B" the Contracts batch with two, both loaded into one
// plant opened in folder mode. The expected answers name batches by their header names, not by
// their folder names.
class Search : public ::testing::Test {
protected:
  void SetUp() override {
    BatchFiles invoices;
    invoices.header = Header("Invoices", {"Customer", "Invoice No", "City"});
    // Six index lines: the fourth ends before the header's fields, the fifth has an empty Customer
    // and City, and the sixth stops inside its document number. kAllInvoices lists only five
    // documents, so that cut line yields none.
    invoices.index = "\xEF\xBB\xBF"
                     "001;1;00012345;B;D;0;0;0;0;0;0;1;0;ACME Corp;INV-1;Berlin\r\n"
                     "001;1;00012346;B;D;0;0;0;0;0;0;1;0;M\xC3\xBCller GmbH;INV-2;Z\xC3\xBCrich\r\n"
                     "001;1;00012347;B;D;0;0;0;0;0;0;1;0;acme gmbh;INV-3;Oslo\r\n"
                     "001;1;00012348;B;D;0;0;0;0;0;0;1\r\n"
                     "001;1;00012349;B;D;0;0;0;0;0;0;1;0;;INV-5;\r\n"
                     "001;1;0001\r\n";
    // Five folders, one for each document the expected results list.
    invoices.folders = {"5/34", "6/34", "7/34", "8/34", "9/34"};
    invoices.Write(m_folder.Path() / "A");
    BatchFiles contracts;
    contracts.header = Header("Contracts", {"Customer", "Contract"});
    contracts.index = "001;1;00020001;B;D;0;0;0;0;0;0;1;0;ACME Corp;C-1\r\n"
                      "001;1;00020002;B;D;0;0;0;0;0;0;1;0;Zeta;C-2\r\n";
    contracts.folders = {"1/00", "2/00"};
    contracts.Write(m_folder.Path() / "B");
    m_plant.SetOpenMode(CIBSPlant::openFolder, m_folder.Wide());
    // Load must succeed before any search; ASSERT_TRUE ends SetUp, and with it the test, if it
    // does not.
    ASSERT_TRUE(m_plant.Load());
  }

  // Runs a query and answers "searched N:" followed by the hits as "batch/number", in order.
  std::string Run(LPCWSTR pattern, const std::vector<std::pair<LPCWSTR, LPCWSTR>>& pairs, int selection = 0,
                  LPCWSTR batch = u"") {
    // The steps run in this order on every call. ClearQuery matters because the Queries test runs
    // many cases on one plant; without it each case would keep the pairs of every earlier one.
    m_plant.SetDocumentPattern(pattern);
    m_plant.ClearQuery();
    // Each pair must be accepted; a refused pair fails the case here even when the answer happens
    // to match.
    for (const auto& [name, value] : pairs) EXPECT_TRUE(m_plant.AddQueryPair(name, value));
    // Selection 0 with an empty name searches every batch, 1 with a name searches only the batch
    // of exactly that name, and -1 searches none, as the BatchSelection test shows.
    m_plant.SetBatchSelection(selection, batch);
    // Starting at -1 means a Search that leaves the counts untouched shows up as "searched -1:" or
    // as a failed comparison below.
    int searched = -1;
    int hits = -1;
    m_plant.Search(searched, hits);
    // The hit count Search reports must agree with the number of results the plant holds.
    EXPECT_EQ(hits, m_plant.GetResultCount());
    std::string answer = "searched " + std::to_string(searched) + ":";
    for (int i = 0; i < m_plant.GetResultCount(); ++i) {
      const CIBSDocument* document = m_plant.GetResult(i);
      EXPECT_TRUE(document->IsHit());
      CString name;
      CString number;
      // Each result prints as batch name and document number, so a case checks which documents
      // hit, from which batch and in what order.
      document->GetBatch()->GetBatchName(name);
      document->GetDocumentNumber(number);
      answer += " " + name.ToUtf8() + "/" + number.ToUtf8();
    }
    return answer;
  }

  TempFolder m_folder;
  CIBSPlant m_plant;
};

// Listed in index line order. Each string starts with a blank so it can follow "searched N:"
// directly.
const std::string kAllInvoices = " Invoices/00012345 Invoices/00012346 Invoices/00012347 Invoices/00012348 Invoices/00012349";
const std::string kAllContracts = " Contracts/00020001 Contracts/00020002";

// Searches every document of the plant for the pairs and answers the hits' numbers, in order.
std::string HitNumbers(CIBSPlant& plant, const std::vector<std::pair<LPCWSTR, LPCWSTR>>& pairs) {
  // Unlike Run, the pattern and selection are fixed, refused pairs and the reported counts go
  // unchecked, and only numbers are printed. Resetting the pattern, selection and query on every
  // call lets one plant serve a whole table of cases.
  plant.SetDocumentPattern(u"*");
  plant.SetBatchSelection(0, u"");
  plant.ClearQuery();
  for (const auto& [name, value] : pairs) plant.AddQueryPair(name, value);
  int searched = 0;
  int hits = 0;
  plant.Search(searched, hits);
  std::string found;
  CString number;
  for (int i = 0; i < plant.GetResultCount(); ++i) {
    plant.GetResult(i)->GetDocumentNumber(number);
    found += " " + number.ToUtf8();
  }
  return found;
}

}  // namespace

// "searched" counts the batches whose headers have every queried field, where a field whose value
// is all stars counts as present. For example, "Invoice No" gives 1 because Contracts lacks it,
// and "customer" in lower case gives 0. Within a searched batch, 00012348, whose line ends before
// the fields, is a hit for every field query, even "nobody". By contrast, 00012349's empty
// Customer matches neither "acme*" nor "nobody".
TEST_F(Search, Queries) {
  const struct {
    const char* what;
    LPCWSTR pattern;
    std::vector<std::pair<LPCWSTR, LPCWSTR>> pairs;
    std::string expected;
  } cases[] = {
      {"everything, batch by batch in line order", u"*", {}, "searched 2:" + kAllInvoices + kAllContracts},
      {"an empty number pattern matches no number", u"", {}, "searched 2:"},
      {"a star at the end, without regard to case; a line without the field is a hit, an empty value is not",
       u"*", {{u"Customer", u"acme*"}}, "searched 2: Invoices/00012345 Invoices/00012347 Invoices/00012348 Contracts/00020001"},
      {"a question mark first", u"*", {{u"Customer", u"?CME*"}}, "searched 2: Invoices/00012345 Invoices/00012347 Invoices/00012348 Contracts/00020001"},
      {"a star inside, non-ASCII text", u"*", {{u"Customer", u"m\u00fcller *"}}, "searched 2: Invoices/00012346 Invoices/00012348"},
      {"a question mark inside; the batch without the field does not qualify",
       u"*", {{u"Invoice No", u"INV-?"}}, "searched 1: Invoices/00012345 Invoices/00012346 Invoices/00012347 Invoices/00012348 Invoices/00012349"},
      {"a field one batch lacks", u"*", {{u"City", u"z*rich"}}, "searched 1: Invoices/00012346 Invoices/00012348"},
      {"a field one batch lacks, asked with stars only", u"*", {{u"City", u"**"}}, "searched 2:" + kAllInvoices + kAllContracts},
      {"a field name in another letter case is another field", u"*", {{u"customer", u"acme*"}}, "searched 0:"},
      {"... unless its value is all stars", u"*", {{u"customer", u"*"}}, "searched 2:" + kAllInvoices + kAllContracts},
      {"the document number with a question mark", u"0001234?", {}, "searched 2:" + kAllInvoices},
      {"the document number with a leading star", u"*01", {}, "searched 2: Contracts/00020001"},
      {"two conditions", u"*", {{u"Customer", u"*a*"}, {u"City", u"B*"}}, "searched 1: Invoices/00012345 Invoices/00012348"},
      {"no match at all", u"*", {{u"Customer", u"nobody"}}, "searched 2: Invoices/00012348"},
  };
  // Every case runs through Run with selection 0, and the case's text is printed on failure. Trace
  // of "two conditions": Contracts lacks City, so only Invoices is searched. 00012345 has "a" in
  // "ACME Corp" with case ignored and City Berlin, 00012346's City fails "B*", and 00012348 has
  // neither field.
  for (const auto& c : cases) EXPECT_EQ(Run(c.pattern, c.pairs), c.expected) << c.what;
}

// The batch name matches only in the same letter case. A query on a field the chosen batch lacks
// leaves nothing to search, yet the plant still ends in stateSearched.
TEST_F(Search, BatchSelection) {
  EXPECT_EQ(Run(u"*", {}, 1, u"Contracts"), "searched 1:" + kAllContracts);
  EXPECT_EQ(Run(u"*", {}, 1, u"contracts"), "searched 0:");
  EXPECT_EQ(Run(u"*", {}, -1), "searched 0:");
  EXPECT_EQ(Run(u"*", {{u"City", u"Oslo"}}, 1, u"Contracts"), "searched 0:");
  EXPECT_EQ(m_plant.GetState(), CIBSPlant::stateSearched);
}

// The index lives at B/DOC_CD/Database/index.dat under the fixture's folder. Rewriting it between
// searches changes the next answer without reloading the plant.
TEST_F(Search, EachSearchReadsTheIndexAfresh) {
  EXPECT_EQ(Run(u"*", {}, 1, u"Contracts"), "searched 1:" + kAllContracts);
  WriteBytes(m_folder.Path() / "B/DOC_CD/Database/index.dat", "001;1;00020002;B;D;0;0;0;0;0;0;1;0;Zeta;C-2\r\n");
  EXPECT_EQ(Run(u"*", {}, 1, u"Contracts"), "searched 1: Contracts/00020002");
  // An index that cannot be read is searched and has nothing.
  fs::remove(m_folder.Path() / "B/DOC_CD/Database/index.dat");
  EXPECT_EQ(Run(u"*", {}, 1, u"Contracts"), "searched 1:");
}

// A full search first fills the results with all seven documents. Searching only Contracts
// afterwards must drop that batch's two old results and hold its four new ones, leaving the five
// Invoices results in place.
TEST_F(Search, ABatchSearchedAgainReplacesItsOwnResults) {
  EXPECT_EQ(Run(u"*", {}), "searched 2:" + kAllInvoices + kAllContracts);
  // The index has grown since: its documents are read into new memory.
  WriteBytes(m_folder.Path() / "B/DOC_CD/Database/index.dat",
             "001;1;00020001;B;D;0;0;0;0;0;0;1;0;ACME Corp;C-1\r\n001;1;00020002;B;D;0;0;0;0;0;0;1;0;Zeta;C-2\r\n"
             "001;1;00020002;B;D;0;0;0;0;0;0;1;0;Zeta;C-3\r\n001;1;00020001;B;D;0;0;0;0;0;0;1;0;Omega;C-4\r\n");
  int searched = 0;
  int hits = 0;
  // SearchBatches takes the pointer FindBatch returns, and its counts cover that one batch: one
  // batch searched, four hits.
  m_plant.SearchBatches(searched, hits, m_plant.FindBatch(u"Contracts"));
  EXPECT_EQ(searched, 1);
  EXPECT_EQ(hits, 4);
  std::string contracts;
  for (int i = 0; i < m_plant.GetResultCount(); ++i) {
    const CIBSDocument* document = m_plant.GetResult(i);
    CString value;
    // Numbers 00020001 and 00020002 each appear twice in the new index, so documents are told
    // apart by value 1, the Contract field, not by number.
    if (document->GetBatch() == m_plant.FindBatch(u"Contracts") && document->GetValue(1, value)) contracts += " " + value.ToUtf8();
  }
  // The five Invoices results are kept, plus the four new Contracts ones.
  EXPECT_EQ(m_plant.GetResultCount(), 5 + 4);
  EXPECT_EQ(contracts, " C-1 C-2 C-3 C-4");
}

// Pairs are added without ClearQuery, so each check sees all pairs added so far. Customer exists
// in Contracts; City asked with "*" alone does not disqualify the batch, but City "B*" does. A
// null batch gives false.
TEST_F(Search, QualifyingBatches) {
  CIBSBatch* contracts = m_plant.FindBatch(u"Contracts");
  ASSERT_NE(contracts, nullptr);
  m_plant.AddQueryPair(u"Customer", u"x");
  EXPECT_TRUE(m_plant.BatchHasQueryFields(contracts));
  m_plant.AddQueryPair(u"City", u"*");
  EXPECT_TRUE(m_plant.BatchHasQueryFields(contracts));
  m_plant.AddQueryPair(u"City", u"B*");
  EXPECT_FALSE(m_plant.BatchHasQueryFields(contracts));
  EXPECT_FALSE(m_plant.BatchHasQueryFields(nullptr));
}

// Lines a search may pass over by their text alone, and lines it must read in full: the results
// are those of reading every line.
TEST(SearchByText, LinesThatLookLikeMissesButAreNot) {
  using namespace std::string_literals;
  // Seven lines built to catch a search that skips lines by looking for the query's text in the
  // raw bytes. 00030001 has "GmbH" only in its City, so "*gmbh" on Customer misses it. 00030005,
  // which has no City at all, is a hit for both City queries.
  TempFolder folder;
  BatchFiles batch;
  batch.header = Header("Mixed", {"Customer", "City"});
  // The trailing s makes the whole concatenated literal a std::string, so the NUL byte and every
  // line after it reach the file. The Kelvin line ends its escape in a separate literal so that
  // 'e' is not read as another hex digit.
  batch.index = "001;1;00030001;B;D;0;0;0;0;0;0;1;0;Zeta;GmbH Town\r\n"              // the text elsewhere in the line
                "001;1;00030002;B;D;0;0;0;0;0;0;1;0;\xE2\x84\xAA" "elvin GmbH;Wien\r\n"  // the Kelvin sign lower-cases to 'k'
                "001;1;00030003;B;D;0;0;0;0;0;0;1;0;\xC4\xB0nge GmbH;Bern\r\n"           // a capital I with a dot
                "\"001\";\"1\";\"00030004\";\"B\";\"D\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"1\";\"0\";\"Hansen; Berg\";\"Oslo\"\r\n"
                "001;1;00030005;B;D;0;0;0;0;0;0;1;0\r\n"                              // no City at all
                "001;1;00030006;B;D;0;0;0;0;0;0;1;0;ACME\0 GmbH;Graz\r\n"              // cut at the NUL
                "001\t1\t00030007\tB\tD\t0\t0\t0\t0\t0\t0\t1\t0\tKelvin GMBH\tWien\r\n"s; // cut at tabs
  // One folder for each of the seven lines.
  batch.folders = {"1/00", "2/00", "3/00", "4/00", "5/00", "6/00", "7/00"};
  batch.Write(folder.Path() / "M");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  const struct {
    std::vector<std::pair<LPCWSTR, LPCWSTR>> pairs;
    std::string expected;
  } cases[] = {
      {{{u"Customer", u"*gmbh"}}, " 00030002 00030003 00030007"},
      {{{u"Customer", u"kelvin*"}}, " 00030002 00030007"},
      {{{u"Customer", u"inge*"}}, " 00030003"},
      {{{u"Customer", u"*berg"}}, " 00030004"},
      {{{u"City", u"oslo"}}, " 00030004 00030005"},
      {{{u"City", u"gmbh*"}}, " 00030001 00030005"},
      {{{u"Customer", u"acme"}}, " 00030006"},
  };
  // HitNumbers resets the query on each call; the first pair's pattern labels a failure.
  for (const auto& c : cases) {
    EXPECT_EQ(HitNumbers(plant, c.pairs), c.expected) << CString(c.pairs[0].second).ToUtf8();
  }
}

// A query's plain text found in a line says nothing about the field asked about, and a value may
// hold it without holding its bytes: the search must find exactly the hits of reading each line's
// fields. The text stands in another field, across a delimiter, at a line's end (CR LF, LF, the
// file's end), in letters beyond ASCII that lower-case to it or to the pattern's own (the Kelvin
// sign, a capital I with a dot, an upper-case umlaut), and in lines that end before the field.
TEST(SearchByText, PlainTextOutsideTheValueOrInOtherForms) {
  // Twelve lines mixing LF and CR LF ends, the last with none; each case expects exactly the
  // documents whose own field value matches. "*ung*" on City hits Sprung, Zeitung, UNGARN and
  // 00050011, which has no City. It does not hit 00050001, 00050002 or 00050012, whose "ung" lies
  // in Remarks or Customer.
  TempFolder folder;
  BatchFiles batch;
  batch.header = Header("Plain", {"Customer", "City", "Remarks"});
  batch.index = "001;1;00050001;B;D;0;0;0;0;0;0;1;0;Meyer;Bern;Ungarn\n"
                "001;1;00050002;B;D;0;0;0;0;0;0;1;0;Jung AG;Wien;x\n"
                "001;1;00050003;B;D;0;0;0;0;0;0;1;0;Zeta;Bern;Wien\r\n"
                "001;1;00050004;B;D;0;0;0;0;0;0;1;0;Zeta;Sprung\r\n"
                "001;1;00050005;B;D;0;0;0;0;0;0;1;0;Zeta;M\xC3\x9CNCHEN;Ost\n"
                "001;1;00050006;B;D;0;0;0;0;0;0;1;0;Zeta;\xE2\x84\xAA\xC3\xB6ln;Ost\n"
                "001;1;00050007;B;D;0;0;0;0;0;0;1;0;Zeta;Sol\xC4\xB0ngen;Ost\n"
                "001;1;00050008;B;D;0;0;0;0;0;0;1;0;Zeta\n"
                "001;1;00050009;B;D;0;0;0;0;0;0;1;0;Zeta;Zeitung  ;Ost\n"
                "001;1;00050010;B;D;0;0;0;0;0;0;1;0;Zeta;UNGARN;\n"
                "001;1;00050011;B;D;0;0;0;0;0;0;1;0\n"
                "001;1;00050012;B;D;0;0;0;0;0;0;1;0;Zeta;Hamburg;Ostsee Jung  ";
  // Twelve folders, one per index line.
  batch.folders = {"1/00", "2/00", "3/00", "4/00", "5/00", "6/00", "7/00", "8/00", "9/00", "0/01", "1/01", "2/01"};
  batch.Write(folder.Path() / "P");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  const struct {
    const char* what;
    std::vector<std::pair<LPCWSTR, LPCWSTR>> pairs;
    std::string expected;
  } cases[] = {
      {"the text anywhere in the value", {{u"City", u"*ung*"}}, " 00050004 00050009 00050010 00050011"},
      {"the text at the value's start", {{u"City", u"ung*"}}, " 00050010 00050011"},
      {"the text at the value's end, before blanks and line ends", {{u"City", u"*ung"}}, " 00050004 00050009 00050011"},
      {"the text across a delimiter", {{u"City", u"*n;w*"}}, " 00050011"},
      {"one character in the text", {{u"City", u"*u?g*"}}, " 00050004 00050009 00050010 00050011 00050012"},
      {"one character and a star", {{u"City", u"*r?ng"}}, " 00050004 00050011"},
      {"an upper-case umlaut", {{u"City", u"*\u00fcnch*"}}, " 00050005 00050011"},
      {"an umlaut as one character", {{u"City", u"m?nchen"}}, " 00050005 00050011"},
      {"the Kelvin sign for k", {{u"City", u"k?ln"}}, " 00050006 00050011"},
      {"the Kelvin sign beside an umlaut", {{u"City", u"*K\u00d6*"}}, " 00050006 00050011"},
      {"a capital I with a dot for i", {{u"City", u"*inge*"}}, " 00050007 00050011"},
      {"the last field, the file's end without a line end", {{u"Remarks", u"*ung*"}}, " 00050001 00050008 00050011 00050012"},
      {"the last value's end at the file's end", {{u"Remarks", u"*jung"}}, " 00050008 00050011 00050012"},
      {"the text in the first field only", {{u"Customer", u"*ung*"}}, " 00050002"},
      {"two fields asked in the other order", {{u"Remarks", u"*ost*"}, {u"City", u"*n*"}}, " 00050005 00050006 00050007 00050009 00050011"},
  };
  // "*ung" hits "Zeitung  " even though two blanks follow, so trailing blanks are not matched.
  // "*n;w*" hits only 00050011, the line without the field, because 00050003's "Bern;Wien" spans
  // two values and a delimiter is never part of one.
  for (const auto& c : cases) {
    EXPECT_EQ(HitNumbers(plant, c.pairs), c.expected) << c.what;
  }
}

// A value is matched as it is read: a quoted line's value without its quote marks, a delimiter
// inside the quotes kept, a quote mark written twice inside as one; an unquoted line as it stands.
TEST(SearchByText, ValuesAreMatchedAsRead) {
  TempFolder folder;
  BatchFiles batch;
  batch.header = Header("Quotes", {"Customer"});
  batch.index = "001;1;00040001;B;D;0;0;0;0;0;0;1;0;Plain Sons\r\n"
                "\"001\";\"1\";\"00040002\";\"B\";\"D\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"1\";\"0\";\"Hansen; Berg\"\r\n"
                "\"001\";\"1\";\"00040003\";\"B\";\"D\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"1\";\"0\";\"Smith \"\"Quick\"\" & Sons\"\r\n"
                "\"001\";\"1\";\"00040004\";\"B\";\"D\";\"0\";\"0\";\"0\";\"0\";\"0\";\"0\";\"1\";\"0\";\"Say \"\"Hi\"\"\"\r\n"
                "001;1;00040005;B;D;0;0;0;0;0;0;1;0;O\"\"Brien\r\n";
  batch.folders = {"1/00", "2/00", "3/00", "4/00", "5/00"};
  batch.Write(folder.Path() / "Q");
  CIBSPlant plant;
  plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
  ASSERT_TRUE(plant.Load());
  const struct {
    LPCWSTR pattern;
    std::string expected;  // the hits' numbers and values as the document gives them
  } cases[] = {
      {u"plain sons", " 00040001=Plain Sons"},
      {u"hansen; berg", " 00040002=Hansen; Berg"},
      {u"*; *", " 00040002=Hansen; Berg"},
      {u"smith \"quick\" & sons", " 00040003=Smith \"Quick\" & Sons"},
      {u"*\"quick\"*", " 00040003=Smith \"Quick\" & Sons"},
      {u"smith ?quick? *", " 00040003=Smith \"Quick\" & Sons"},
      {u"*\"\"quick*", ""},
      {u"say \"hi\"", " 00040004=Say \"Hi\""},
      {u"*\"", " 00040004=Say \"Hi\""},
      {u"*\"\"*", " 00040005=O\"\"Brien"},
      {u"o??brien", " 00040005=O\"\"Brien"},
  };
  // Pattern and selection are set once because nothing in the loop changes them; only the query is
  // cleared and refilled for each case.
  plant.SetDocumentPattern(u"*");
  plant.SetBatchSelection(0, u"");
  for (const auto& c : cases) {
    plant.ClearQuery();
    plant.AddQueryPair(u"Customer", c.pattern);
    int searched = 0;
    int hits = 0;
    plant.Search(searched, hits);
    std::string found;
    CString number;
    CString value;
    for (int i = 0; i < plant.GetResultCount(); ++i) {
      plant.GetResult(i)->GetDocumentNumber(number);
      // Value 0 is the Customer field, the header's only one, printed as the document gives it so
      // a case checks what was read and not only that it hit.
      plant.GetResult(i)->GetValue(0, value);
      found += " " + number.ToUtf8() + "=" + value.ToUtf8();
    }
    EXPECT_EQ(found, c.expected) << CString(c.pattern).ToUtf8();
  }
}
