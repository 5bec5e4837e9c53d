// The results dialog over the hits of a search: its columns and rows, the widths and the sort it
// takes from the settings and keeps there, which output commands the selection allows, and opening
// a document.

#include "viewer/model/CIBSBatch.h"
#include "viewer/model/CIBSDocument.h"
#include "viewer/model/CIBSPlant.h"
#include "viewer/model/CMainSettings.h"
#include "viewer/search/CSearchResultsDlg.h"
#include "viewer/search/tests/SearchTestSupport.h"

#include "framework/dialogs/tests/DialogsTestSupport.h"
#include "platform/ui/afx/CHeaderCtrl.h"
#include "platform/ui/afx/CMenu.h"
#include "platform/ui/tests/DialogTestSupport.h"
#include "platform/ui/tests/UiTestSupport.h"
#include "platform/core/tests/TestFolder.h"

#include <QApplication>
#include <QImage>
#include <QMenu>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <cstdio>
#include <set>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

std::string U8(const CString& text) { return text.ToUtf8(); }

class RecordingHandler : public CSearchResultsHandler {
public:
  void OpenResult(LPCWSTR batchName, LPCWSTR documentNumber) override {
    opened.push_back(U8(batchName) + "/" + U8(documentNumber));
  }
  void RunOutput(int request, CSearchResultsDlg& dialog) override {
    outputs.push_back(std::to_string(request) + ":" + std::to_string(dialog.GetSelectedRows().size()));
  }
  std::vector<std::string> opened;
  std::vector<std::string> outputs;
};

// Once a pop-up menu shows (looking for a second at most), writes down its items and closes it.
void LookAtNextPopup(std::vector<std::string>& offered, int attempts = 50) {
  QTimer::singleShot(20, [&offered, attempts] {
    auto* shown = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!shown) {
      if (attempts > 0) LookAtNextPopup(offered, attempts - 1);
      return;
    }
    for (QAction* action : shown->actions()) {
      if (action->menu()) offered.push_back("pop-up");
      else if (action->data().toUInt()) offered.push_back(std::to_string(action->data().toUInt()) + (action->isEnabled() ? "" : " off"));
    }
    QTest::keyClick(shown, Qt::Key_Escape);
  });
}

class SearchResults : public ::testing::Test {
protected:
  void SetUp() override {
    UseViewerLanguage();
    BatchFiles orders;
    orders.header = Header("Orders", {"Customer", "Amount", "Date"});
    orders.index = "001;1;00000001;B;D;0;0;0;0;0;0;1;0;Zeta;9;05.03.2024\r\n"
                   "001;1;00000002;B;D;0;0;0;0;0;0;1;0;acme;100;17.12.2023\r\n"
                   "001;1;00000003;B;D;0;0;0;0;0;0;1;0;Baker;10;01.01.2025\r\n";
    orders.folders = {"1/00", "2/00", "3/00"};
    orders.Write(m_folder.Path() / "orders");
    WriteTwoBatches(m_folder.Path());
    m_plant.SetOpenMode(CIBSPlant::openFolder, m_folder.Wide());
    ASSERT_TRUE(m_plant.Load());
  }

  void TearDown() override {
    if (m_dialog.GetSafeHwnd()) m_dialog.DestroyWindow();
  }

  // Runs a query over every batch and shows its hits.
  void Show(std::vector<std::pair<LPCWSTR, LPCWSTR>> pairs, LPCWSTR batch = nullptr) {
    m_plant.ClearQuery();
    m_plant.SetDocumentPattern(u"*");
    for (const auto& [name, value] : pairs) m_plant.AddQueryPair(name, value);
    m_plant.SetBatchSelection(batch ? 1 : 0, batch ? batch : u"All");
    int searched = 0, hits = 0;
    m_plant.Search(searched, hits);
    m_dialog.SetPlant(&m_plant);
    m_dialog.SetHandler(&m_handler);
    m_dialog.ApplySettings(m_settings);
    ASSERT_TRUE(m_dialog.ShowResults(nullptr));
  }

  // Loads the batches of a folder of their own into `plant` and shows every document of them with
  // the fields' values; there must be `hits` of them.
  void ShowEveryDocument(CIBSPlant& plant, const TempFolder& folder, std::vector<LPCWSTR> fields, int hits) {
    plant.SetOpenMode(CIBSPlant::openFolder, folder.Wide());
    ASSERT_TRUE(plant.Load());
    plant.SetDocumentPattern(u"*");
    for (LPCWSTR field : fields) plant.AddQueryPair(field, u"*");
    plant.SetBatchSelection(0, u"All");
    int searched = 0, found = 0;
    plant.Search(searched, found);
    ASSERT_EQ(found, hits);
    m_dialog.SetPlant(&plant);
    m_dialog.ApplySettings(m_settings);
    ASSERT_TRUE(m_dialog.ShowResults(nullptr));
  }

  std::vector<std::string> Headers() {
    std::vector<std::string> headers;
    CResultListCtrl& list = m_dialog.GetList();
    for (int column = 0; column < list.GetColumnInfoCount(); ++column) {
      WCHAR text[64] {};
      LVCOLUMNW description {LVCF_TEXT, 0, 0, text, 64, 0};
      list.GetColumn(column, &description);
      headers.push_back(U8(text));
    }
    return headers;
  }

  // The rows as the list shows them: the texts of its columns joined by "|".
  std::vector<std::string> Rows() {
    std::vector<std::string> rows;
    CResultListCtrl& list = m_dialog.GetList();
    for (int item = 0; item < list.GetItemCount(); ++item) {
      std::string row;
      for (int column = 0; column < list.GetColumnInfoCount(); ++column) row += (column ? "|" : "") + U8(list.GetItemText(item, column));
      rows.push_back(row);
    }
    return rows;
  }

  // A click on a column header, as the header reports it.
  void ClickHeader(int column) {
    CResultListCtrl& list = m_dialog.GetList();
    NMHEADERW click {};
    click.hdr = NMHDR {list.GetHeaderCtrl()->GetSafeHwnd(), 0, HDN_ITEMCLICKW};
    click.iItem = column;
    list.SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&click));
  }

  void Select(std::vector<int> items) {
    CResultListCtrl& list = m_dialog.GetList();
    list.SetItemState(-1, 0, LVIS_SELECTED);
    for (int item : items) list.SetItemState(item, LVIS_SELECTED, LVIS_SELECTED);
    list.SetSelectionMark(items.empty() ? -1 : items.front());
  }

  TempFolder m_folder;
  CIBSPlant m_plant;
  CMainSettings m_settings;
  CSearchResultsDlg m_dialog;
  RecordingHandler m_handler;
};

}  // namespace

TEST_F(SearchResults, ListsOneRowPerHitWithTheValuesOfTheQueryFields) {
  // "Customer" with "*" keeps Contracts in the search, which lacks the field: its rows show none.
  Show({{u"Customer", u"*"}, {u"Amount", u"*"}});
  EXPECT_EQ(Headers(), (std::vector<std::string> {"Batch", "Document number", "Customer", "Amount"}));
  EXPECT_EQ(Rows(), (std::vector<std::string> {"Contracts|00020001||", "Contracts|00020002||", "Invoices|00012345|ACME Corp|",
                                               "Invoices|00012346|Baker|", "Invoices|00012347|acme gmbh|",
                                               "Invoices|00012348|Zeta|", "Orders|00000001|Zeta|9",
                                               "Orders|00000002|acme|100", "Orders|00000003|Baker|10"}));
  EXPECT_TRUE(m_dialog.IsShown());

  // The next search replaces columns and rows.
  Show({{u"Customer", u"a*"}}, u"Orders");
  EXPECT_EQ(Headers(), (std::vector<std::string> {"Batch", "Document number", "Customer"}));
  EXPECT_EQ(Rows(), std::vector<std::string> {"Orders|00000002|acme"});
}

TEST_F(SearchResults, ThousandsOfHitsOverSeveralBatchesKeepTheirOrderAndTheirOwnValues) {
  // Rows are made in shares of the hits side by side; a share boundary falls inside each batch and
  // one share spans both.
  TempFolder folder;
  std::vector<std::string> expected;
  for (const auto& [name, count] : {std::pair {std::string("North"), 5000}, std::pair {std::string("South"), 4500}}) {
    BatchFiles batch;
    batch.header = Header(name, {"Customer"});
    std::set<std::string> folders;
    for (int number = 1; number <= count; ++number) {
      char line[96];
      std::snprintf(line, sizeof line, "001;1;%08d;B;D;0;0;0;0;0;0;1;0;%c%d\r\n", number, name[0], number);
      batch.index += line;
      const std::string digits = std::to_string(100000000 + number);
      folders.insert(digits.substr(8, 1) + "/" + digits.substr(6, 2));
      expected.push_back(name + "|" + digits.substr(1) + "|" + name[0] + std::to_string(number));
    }
    batch.folders.assign(folders.begin(), folders.end());
    batch.Write(folder.Path() / name);
  }
  CIBSPlant plant;
  ASSERT_NO_FATAL_FAILURE(ShowEveryDocument(plant, folder, {u"Customer"}, 9500));
  EXPECT_EQ(Rows(), expected);
}

TEST_F(SearchResults, WidthsComeFromTheSettingsOnlyWhenEveryColumnHasOne) {
  const struct {
    const char* widthList;
    int save;
    bool withField;
    std::vector<int> widths;
  } cases[] = {
      {"150;60;", 1, true, {100, 100, 100}},
      {"150;60;", 1, false, {150, 60}},
      {"150;60;70", 1, true, {150, 60, 70}},
      {"150;60;70;;;", 1, true, {150, 60, 70}},
      {"150;60;70;", 0, true, {100, 100, 100}},
      {"", 1, false, {100, 100}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.widthList) + (c.withField ? " over three columns" : " over two"));
    m_settings.m_strWidthList = CString::FromUtf8(c.widthList);
    m_settings.m_general.nSaveResults = c.save;
    if (c.withField) Show({{u"Customer", u"*"}});
    else Show({});
    std::vector<int> widths;
    for (int column = 0; column < m_dialog.GetList().GetColumnInfoCount(); ++column) widths.push_back(m_dialog.GetList().GetColumnWidth(column));
    EXPECT_EQ(widths, c.widths);
  }
  // A resized column is written back as "%d;" per column once the header says the resize is over.
  m_settings.m_general.nSaveResults = 1;
  Show({{u"Customer", u"*"}});
  m_dialog.GetList().SetColumnWidth(2, 123);
  NMHEADERW end {};
  end.hdr = NMHDR {m_dialog.GetList().GetHeaderCtrl()->GetSafeHwnd(), 0, HDN_ENDTRACKW};
  m_dialog.GetList().SendMessage(WM_NOTIFY, 0, reinterpret_cast<LPARAM>(&end));
  Pump(20);
  EXPECT_EQ(U8(m_settings.m_strWidthList), "100;100;123;");
}

TEST_F(SearchResults, SortsByTheRememberedColumnAndNumbersByValue) {
  const struct {
    const char* sortItem;
    BOOL ascending;
    std::vector<std::string> numbers;
  } cases[] = {
      {"", FALSE, {"00000001", "00000002", "00000003"}},
      {"__DOCUMENT_HEADER__", FALSE, {"00000003", "00000002", "00000001"}},
      {"Customer", TRUE, {"00000002", "00000003", "00000001"}},
      {"Amount", TRUE, {"00000001", "00000003", "00000002"}},
      {"Date", FALSE, {"00000003", "00000001", "00000002"}},
      {"Not a field of this search", FALSE, {"00000001", "00000002", "00000003"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sortItem);
    m_settings.m_strSortItem = CString::FromUtf8(c.sortItem);
    m_settings.m_bSortAsc = c.ascending;
    Show({{u"Customer", u"*"}, {u"Amount", u"*"}, {u"Date", u"*"}}, u"Orders");
    std::vector<std::string> numbers;
    for (int item = 0; item < m_dialog.GetList().GetItemCount(); ++item) numbers.push_back(U8(m_dialog.GetList().GetItemText(item, 1)));
    EXPECT_EQ(numbers, c.numbers);
  }
}

TEST_F(SearchResults, HeaderClicksSortAscendingThenDescendingAndAreRemembered) {
  Show({{u"Customer", u"*"}}, u"Orders");
  const auto numbers = [this] {
    std::vector<std::string> out;
    for (int item = 0; item < m_dialog.GetList().GetItemCount(); ++item) out.push_back(U8(m_dialog.GetList().GetItemText(item, 1)));
    return out;
  };
  ClickHeader(1);
  EXPECT_EQ(numbers(), (std::vector<std::string> {"00000001", "00000002", "00000003"}));
  EXPECT_EQ(U8(m_settings.m_strSortItem), "__DOCUMENT_HEADER__");
  EXPECT_TRUE(m_settings.m_bSortAsc);
  ClickHeader(1);
  EXPECT_EQ(numbers(), (std::vector<std::string> {"00000003", "00000002", "00000001"}));
  EXPECT_FALSE(m_settings.m_bSortAsc);
  ClickHeader(1);
  EXPECT_TRUE(m_settings.m_bSortAsc) << "a third click sorts ascending again";
  ClickHeader(2);
  EXPECT_EQ(U8(m_settings.m_strSortItem), "Customer");
  EXPECT_EQ(numbers(), (std::vector<std::string> {"00000002", "00000003", "00000001"}));
  ClickHeader(0);
  EXPECT_EQ(U8(m_settings.m_strSortItem), "__BATCHNAME_HEADER__");
}

// A German batch: customers and towns with umlauts and ß, amounts with a decimal comma, digit
// grouping and the euro sign. A click on a header sorts them as a German user expects, up and down.
TEST_F(SearchResults, HeaderClicksSortTextsAndAmountsAsAGermanUserExpects) {
  ScopedEnvironment user("LC_ALL", "de_DE.UTF-8");
  TempFolder folder;
  BatchFiles batch;
  batch.header = Header("Kunden", {"Kunde", "Ort", "Betrag"});
  batch.index = "001;1;00000001;B;D;0;0;0;0;0;0;1;0;Zo\xC3\xAB;Saarbr\xC3\xBC" "cken;19968,60 \xE2\x82\xAC\r\n"
                "001;1;00000002;B;D;0;0;0;0;0;0;1;0;\xC3\x9C" "bersee;\xC3\x96sterreich/Graz;2106,99 \xE2\x82\xAC\r\n"
                "001;1;00000003;B;D;0;0;0;0;0;0;1;0;Stra\xC3\x9F" "enbau;Aachen;1.234,50 \xE2\x82\xAC\r\n"
                "001;1;00000004;B;D;0;0;0;0;0;0;1;0;\xC3\x84rztehaus;Zwickau;-5,00 \xE2\x82\xAC\r\n"
                "001;1;00000005;B;D;0;0;0;0;0;0;1;0;\xC3\x96zt\xC3\xBCrk;Oberhausen;0,99 \xE2\x82\xAC\r\n";
  batch.folders = {"1/00", "2/00", "3/00", "4/00", "5/00"};
  batch.Write(folder.Path() / "kunden");
  CIBSPlant plant;
  ASSERT_NO_FATAL_FAILURE(ShowEveryDocument(plant, folder, {u"Kunde", u"Ort", u"Betrag"}, 5));

  CResultListCtrl& list = m_dialog.GetList();
  const auto column = [&list](int sub) {
    std::vector<std::string> texts;
    for (int item = 0; item < list.GetItemCount(); ++item) texts.push_back(U8(list.GetItemText(item, sub)));
    return texts;
  };
  const struct {
    const char* what;
    int column;
    std::vector<std::string> up;
  } cases[] = {
      {"customers: umlauts with their vowels, \xC3\x9F as ss", 2,
       {"\xC3\x84rztehaus", "\xC3\x96zt\xC3\xBCrk", "Stra\xC3\x9F" "enbau", "\xC3\x9C" "bersee", "Zo\xC3\xAB"}},
      {"towns", 3, {"Aachen", "Oberhausen", "\xC3\x96sterreich/Graz", "Saarbr\xC3\xBC" "cken", "Zwickau"}},
      {"amounts by value", 4,
       {"-5,00 \xE2\x82\xAC", "0,99 \xE2\x82\xAC", "1.234,50 \xE2\x82\xAC", "2106,99 \xE2\x82\xAC", "19968,60 \xE2\x82\xAC"}},
  };
  for (const auto& c : cases) {
    ClickHeader(c.column);
    EXPECT_EQ(column(c.column), c.up) << c.what;
    ClickHeader(c.column);
    EXPECT_EQ(column(c.column), std::vector<std::string>(c.up.rbegin(), c.up.rend())) << c.what << ", down";
  }
}

// The rows of a batch share its name, and its empty value of a field it lacks, without their texts
// being made: the rows of a batch sort together, in the results' order among them whatever the
// sort before did to them, ascending and descending.
TEST_F(SearchResults, RowsSharingTheirBatchsTextsSortTogetherInTheResultsOrder) {
  Show({{u"Customer", u"*"}, {u"Amount", u"*"}});
  CResultListCtrl& list = m_dialog.GetList();
  const CResultRow* zeta = list.GetRow(6);
  ASSERT_NE(zeta, nullptr);
  ASSERT_EQ(U8(zeta->GetDocumentNumber()), "00000001");
  const struct {
    const char* what;
    int column;
    std::vector<std::string> numbers;
  } steps[] = {
      {"by customer: Contracts lacks the field",
       2,
       {"00020001", "00020002", "00000002", "00012345", "00012347", "00012346", "00000003", "00012348", "00000001"}},
      {"by batch: Invoices and Orders were mixed",
       0,
       {"00020001", "00020002", "00012345", "00012346", "00012347", "00012348", "00000001", "00000002", "00000003"}},
      {"by batch, down",
       0,
       {"00000001", "00000002", "00000003", "00012345", "00012346", "00012347", "00012348", "00020001", "00020002"}},
      {"by amount: two batches lack it",
       3,
       {"00020001", "00020002", "00012345", "00012346", "00012347", "00012348", "00000001", "00000003", "00000002"}},
      {"by amount, down",
       3,
       {"00000002", "00000003", "00000001", "00020001", "00020002", "00012345", "00012346", "00012347", "00012348"}},
  };
  for (const auto& step : steps) {
    ClickHeader(step.column);
    std::vector<std::string> numbers;
    for (int item = 0; item < list.GetItemCount(); ++item) numbers.push_back(U8(list.GetItemText(item, 1)));
    EXPECT_EQ(numbers, step.numbers) << step.what;
  }
  // A row a caller holds is the one the list gives at the row's new place.
  EXPECT_EQ(list.GetRow(2), zeta);
}

// Rows of one town sort in the results' order, up and down, whatever sort came before, and a
// window filled again by the same sort shows the same rows.
TEST_F(SearchResults, RowsOfEqualValuesKeepTheResultsOrderWhateverCameBefore) {
  TempFolder folder;
  BatchFiles batch;
  batch.header = Header("Akten", {"Ort"});
  const char* const towns[] = {"Bonn", "Aachen", "Bonn", "Celle", "Aachen", "Bonn"};
  for (int number = 1; number <= 6; ++number) {
    char line[96];
    std::snprintf(line, sizeof line, "001;1;%08d;B;D;0;0;0;0;0;0;1;0;%s\r\n", number, towns[number - 1]);
    batch.index += line;
    batch.folders.push_back(std::to_string(number) + "/00");
  }
  batch.Write(folder.Path() / "akten");
  CIBSPlant plant;
  ASSERT_NO_FATAL_FAILURE(ShowEveryDocument(plant, folder, {u"Ort"}, 6));
  CResultListCtrl& list = m_dialog.GetList();
  const auto numbers = [&list] {
    std::string out;
    for (int item = 0; item < list.GetItemCount(); ++item) out += U8(list.GetItemText(item, 1)).substr(7) + " ";
    return out;
  };
  const std::string down = "4 1 3 6 2 5 ", up = "2 5 1 3 6 4 ";
  const struct {
    const char* what;
    std::vector<int> clicks;  // before the town's column is clicked to its direction
    bool ascending;
  } cases[] = {
      {"down, right after the search", {}, false},
      {"down, after the numbers were sorted down", {1, 1}, false},
      {"up, after the numbers were sorted down", {1, 1}, true},
      {"down, after a sort up by town", {2}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    m_settings.m_strSortItem.Empty();
    ASSERT_TRUE(m_dialog.ShowResults(nullptr));
    for (const int column : c.clicks) ClickHeader(column);
    list.SortByColumn(2, c.ascending);
    m_settings.m_strSortItem = u"Ort";
    m_settings.m_bSortAsc = c.ascending;
    EXPECT_EQ(numbers(), c.ascending ? up : down);
    // View > Search results: the window filled again, sorted as the settings remember.
    ASSERT_TRUE(m_dialog.ShowResults(nullptr));
    EXPECT_EQ(numbers(), c.ascending ? up : down) << "filled again";
  }
}

// The list keeps its rows itself: a sort moves the selection with its rows, and the outputs get the
// rows selected in their new places.
TEST_F(SearchResults, ASortKeepsTheSelectedRowsSelected) {
  m_settings.m_general.nAllowMultiSelect = 1;
  Show({{u"Customer", u"*"}, {u"Amount", u"*"}}, u"Orders");
  Select({0, 1});  // 00000001 Zeta 9, 00000002 acme 100
  ClickHeader(3);  // by amount: 9, 10, 100
  EXPECT_EQ(Rows(), (std::vector<std::string> {"Orders|00000001|Zeta|9", "Orders|00000003|Baker|10", "Orders|00000002|acme|100"}));
  std::vector<std::string> selected;
  for (const CResultRow* row : m_dialog.GetSelectedRows()) selected.push_back(U8(row->GetDocumentNumber()));
  EXPECT_EQ(selected, (std::vector<std::string> {"00000001", "00000002"}));
  EXPECT_EQ(m_dialog.GetList().GetNextItem(0, LVNI_SELECTED), 2);
}

// A sort by batch moves the rows in long runs, a batch at a time; the selection goes with them,
// and a sort after it, from the results' order or (asked for directly) from the order it left,
// puts the same rows where a row-by-row sort would.
TEST_F(SearchResults, RowsMovedABatchAtATimeKeepTheirOrderAndTheirSelection) {
  m_settings.m_general.nAllowMultiSelect = 1;
  struct Hit {
    std::string batch, number, town;
  };
  std::vector<Hit> hits;  // in the results' order: the batches' folders in name order
  TempFolder folder;
  const char* const towns[] = {"Kiel", "Bonn", "Essen", "Aue", "Bonn"};
  int serial = 0;
  for (const auto& [name, count] : {std::pair {std::string("Sued"), 40}, std::pair {std::string("Nord"), 30}, std::pair {std::string("Mitte"), 20}}) {
    BatchFiles batch;
    batch.header = Header(name, {"Ort"});
    std::set<std::string> folders;
    for (int i = 0; i < count; ++i, ++serial) {
      const std::string digits = std::to_string(100000000 + 101 + serial);
      const char* town = towns[(serial * 3 + count) % 5];
      batch.index += "001;1;" + digits.substr(1) + ";B;D;0;0;0;0;0;0;1;0;" + town + "\r\n";
      folders.insert(digits.substr(8, 1) + "/" + digits.substr(6, 2));
      hits.push_back({name, digits.substr(1), town});
    }
    batch.folders.assign(folders.begin(), folders.end());
    batch.Write(folder.Path() / ("b" + std::to_string(hits.size())));
  }
  CIBSPlant plant;
  ASSERT_NO_FATAL_FAILURE(ShowEveryDocument(plant, folder, {u"Ort"}, 90));
  CResultListCtrl& list = m_dialog.GetList();
  const auto numbers = [&list] {
    std::vector<std::string> out;
    for (int item = 0; item < list.GetItemCount(); ++item) out.push_back(U8(list.GetItemText(item, 1)));
    return out;
  };
  const auto selected = [this] {
    std::set<std::string> out;
    for (const CResultRow* row : m_dialog.GetSelectedRows()) out.insert(U8(row->GetDocumentNumber()));
    return out;
  };
  // The numbers of `from` sorted stably by a field of the hits.
  const auto sorted = [](std::vector<Hit> from, std::string Hit::*field, bool ascending) {
    std::stable_sort(from.begin(), from.end(), [&](const Hit& a, const Hit& b) { return ascending ? a.*field < b.*field : b.*field < a.*field; });
    std::vector<std::string> out;
    for (const Hit& hit : from) out.push_back(hit.number);
    return out;
  };
  const auto hitsIn = [&hits](const std::vector<std::string>& order) {
    std::vector<Hit> out;
    for (const std::string& number : order)
      out.push_back(*std::find_if(hits.begin(), hits.end(), [&number](const Hit& hit) { return hit.number == number; }));
    return out;
  };

  EXPECT_EQ(numbers(), sorted(hits, &Hit::batch, true)) << "by batch, as a search sorts when nothing is remembered";
  Select({0, 25, 60, 89});
  const std::set<std::string> chosen = selected();
  ASSERT_EQ(chosen.size(), 4u);
  const struct {
    const char* what;
    int column;
    std::string Hit::*field;
    bool ascending;
  } clicks[] = {
      {"by batch, down", 0, &Hit::batch, false},
      {"by town", 2, &Hit::town, true},
      {"by batch again", 0, &Hit::batch, true},
  };
  for (const auto& click : clicks) {
    ClickHeader(click.column);
    EXPECT_EQ(numbers(), sorted(hits, click.field, click.ascending)) << click.what;
    EXPECT_EQ(selected(), chosen) << click.what;
    for (int item = list.GetNextItem(-1, LVNI_SELECTED); item >= 0; item = list.GetNextItem(item, LVNI_SELECTED))
      EXPECT_TRUE(chosen.count(U8(list.GetItemText(item, 1)))) << click.what << ": row " << item;
  }
  // Sorted again from the batches' order left, rather than from the results' order.
  const std::vector<std::string> byBatch = numbers();
  list.GetColumnInfo(2)->m_nSortState = CQVListColumnInfo::stateDescending;
  ASSERT_TRUE(list.SortItems(2, FALSE));
  EXPECT_EQ(numbers(), sorted(hitsIn(byBatch), &Hit::town, false)) << "by town, down, from the order by batch";
  EXPECT_EQ(selected(), chosen) << "by town, down, from the order by batch";
}

// A row is its document: once the store reads its batches again the rows of the search before
// show nothing and give nothing to the outputs, until the next results fill the list.
TEST_F(SearchResults, RowsOfAnEarlierSearchNeverReachDocumentsThatWent) {
  Show({{u"Customer", u"*"}}, u"Orders");
  Select({1});
  ASSERT_EQ(m_dialog.GetSelectedRows().size(), 1u);
  int searched = 0, hits = 0;
  m_plant.Search(searched, hits);
  EXPECT_EQ(m_dialog.GetList().GetRow(1), nullptr);
  EXPECT_EQ(U8(m_dialog.GetList().GetItemText(1, 1)), "");
  EXPECT_TRUE(m_dialog.GetSelectedRows().empty());
  Pump(20);  // painting the rows reads nothing of them
  m_plant.Close();
  EXPECT_EQ(U8(m_dialog.GetList().GetItemText(0, 2)), "");
  m_plant.Load();
  Show({{u"Customer", u"*"}}, u"Orders");
  EXPECT_EQ(Rows(), (std::vector<std::string> {"Orders|00000001|Zeta", "Orders|00000002|acme", "Orders|00000003|Baker"}));
}

namespace {

// The way the triangle of a header item points, from the header as drawn: "up" when its widest
// edge is at the bottom, "down" when at the top, "none" without one. It stands at the right of the
// item, or, where the title needs that room, small above the title.
std::string Triangle(CHeaderCtrl& header, int column) {
  const QImage shot = HostOf(header.GetSafeHwnd())->grab().toImage();
  CRect item;
  header.GetItemRect(column, &item);
  const COLORREF lit = ::GetSysColor(COLOR_BTNHIGHLIGHT), shaded = ::GetSysColor(COLOR_BTNSHADOW);
  auto edge = [&](QRgb pixel) {
    const COLORREF colour = RGB(qRed(pixel), qGreen(pixel), qBlue(pixel));
    return colour == lit || colour == shaded;
  };
  auto shape = [&](int left, int right, int top, int bottom, size_t rows) -> std::string {
    std::vector<int> widths;
    for (int y = top; y < bottom; ++y) {
      int width = 0;
      for (int x = left; x < right; ++x) width += edge(shot.pixel(x, y));
      if (width) widths.push_back(width);
    }
    if (widths.size() < rows) return "none";
    return widths.back() > widths.front() ? "up" : widths.front() > widths.back() ? "down" : "?";
  };
  // Inside the item, clear of its frame: the right third.
  const std::string right = shape(item.right - item.Width() / 3, item.right - 2, item.top + 2, item.bottom - 2, 3);
  if (right != "none") return right;
  // Above the title.
  return shape(item.left + 2, item.right - 2, item.top + 2, item.top + item.Height() / 3, 2);
}

}  // namespace

TEST_F(SearchResults, TheSortedColumnsHeaderShowsATrianglePointingTheSortsWay) {
  m_settings.m_strSortItem = u"Customer";
  m_settings.m_bSortAsc = TRUE;
  Show({{u"Customer", u"*"}, {u"Amount", u"*"}}, u"Orders");
  m_dialog.ShowWindow(SW_SHOW);
  CHeaderCtrl& header = m_dialog.GetList().GetSortHeader();
  ASSERT_EQ(m_dialog.GetList().GetHeaderCtrl(), &header) << "the list's header is the sort header";
  // Only the sorted item is owner-drawn (the grey face); the others keep the header's own look.
  const auto ownerDrawn = [&header] {
    std::vector<bool> drawn;
    for (int column = 0; column < header.GetItemCount(); ++column) {
      HDITEMW item {};
      item.mask = HDI_FORMAT;
      header.GetItem(column, &item);
      drawn.push_back((item.fmt & HDF_OWNERDRAW) != 0);
    }
    return drawn;
  };
  const struct {
    const char* what;
    int click;  // -1: as the settings sorted it; -2: a new search
    std::vector<std::string> triangles;
    std::vector<bool> drawn;
  } steps[] = {
      {"the remembered sort", -1, {"none", "none", "up", "none"}, {false, false, true, false}},
      {"clicked again", 2, {"none", "none", "down", "none"}, {false, false, true, false}},
      {"another column", 1, {"none", "up", "none", "none"}, {false, true, false, false}},
      {"a third column", 3, {"none", "none", "none", "up"}, {false, false, false, true}},
      {"the next search", -2, {"none", "none", "none", "up"}, {false, false, false, true}},
      {"back to the first", 0, {"up", "none", "none", "none"}, {true, false, false, false}},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.what);
    if (step.click >= 0) ClickHeader(step.click);
    if (step.click == -2) Show({{u"Customer", u"*"}, {u"Amount", u"*"}}, u"Orders");
    Pump(20);
    std::vector<std::string> triangles;
    for (int column = 0; column < header.GetItemCount(); ++column) triangles.push_back(Triangle(header, column));
    EXPECT_EQ(triangles, step.triangles);
    EXPECT_EQ(ownerDrawn(), step.drawn);
  }
}

TEST_F(SearchResults, TheSelectionDecidesWhichOutputsRunAndTheViewOpensTheRow) {
  m_settings.m_general.nAllowMultiSelect = 1;
  Show({{u"Customer", u"*"}}, u"Orders");
  const struct {
    std::vector<int> selected;
    std::vector<bool> enabled;  // 6001 .. 6005
  } cases[] = {
      {{}, {false, false, false, false, false}},
      {{1}, {true, true, true, true, true}},
      {{0, 2}, {false, false, false, true, true}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.selected.size()) + " selected");
    Select(c.selected);
    std::vector<bool> enabled;
    for (UINT id = 6001; id <= 6005; ++id) enabled.push_back(m_dialog.IsOutputEnabled(id));
    EXPECT_EQ(enabled, c.enabled);
    for (int request = 1; request <= 4; ++request) m_dialog.SendMessage(CSearchResultsDlg::WM_OUTPUT_REQUEST, 0, request);
  }
  EXPECT_EQ(m_handler.outputs, (std::vector<std::string> {"1:1", "2:1", "3:1", "4:1", "3:2", "4:2"}));

  Select({2});
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
  EXPECT_EQ(m_handler.opened, std::vector<std::string> {"Orders/00000003"});
  EXPECT_TRUE(m_dialog.IsIconic()) << "the dialog makes way for the document";
}

TEST_F(SearchResults, OneResultOpensAtOnceWhenAskedTo) {
  for (int launch : {0, 1}) {
    SCOPED_TRACE(launch ? "open a single result" : "just list it");
    m_handler.opened.clear();
    m_settings.m_general.nLanchView = launch;
    Show({{u"Customer", u"Baker"}}, u"Orders");
    Pump(30);
    EXPECT_EQ(m_handler.opened, launch ? std::vector<std::string> {"Orders/00000003"} : std::vector<std::string> {});
  }
}

TEST_F(SearchResults, ALongTextIsCutToTheListsBuffer) {
  Show({{u"Name of the contract partner", u"*"}}, u"Contracts");
  // The list asks with a buffer of 5 characters; the text behind it stays untouched.
  WCHAR buffer[8];
  std::fill(std::begin(buffer), std::end(buffer), u'#');
  NMLVDISPINFOW info {};
  info.hdr = NMHDR {m_dialog.GetList().GetSafeHwnd(), CSearchResultsDlg::IDC_LIST, LVN_GETDISPINFOW};
  info.item.mask = LVIF_TEXT;
  info.item.iItem = 0;
  info.item.iSubItem = 0;
  info.item.pszText = buffer;
  info.item.cchTextMax = 5;
  info.item.lParam = reinterpret_cast<LPARAM>(m_dialog.GetList().GetRow(0));
  m_dialog.SendMessage(WM_NOTIFY, CSearchResultsDlg::IDC_LIST, reinterpret_cast<LPARAM>(&info));
  EXPECT_EQ(std::u16string(buffer, 8), std::u16string(u"Cont\0###", 8));
}

// A row keeps its texts in one block: each comes back as its document has it, an empty value, one
// longer than 65,535 units and one beyond ASCII among them; a field the batch lacks and a column
// the row lacks are empty.
TEST_F(SearchResults, ARowGivesEveryTextAsItsDocumentHasIt) {
  CIBSBatch* orders = nullptr;
  CString name;
  for (int i = 0; i < m_plant.GetBatchCount(); ++i)
    if (m_plant.GetBatch(i)->GetBatchName(name) && name == u"Orders") orders = m_plant.GetBatch(i);
  ASSERT_NE(orders, nullptr);
  const std::string longValue(70000, 'x');
  CIBSDocument document;
  ASSERT_TRUE(document.FromLine(CString::FromUtf8("001;1;00000001;B;D;0;0;0;0;0;0;1;0;;" + longValue + ";M\xC3\xBCller"), 3, orders));
  const CResultRow row(u"Orders (disc)", document, {0, 1, 2, -1});
  const std::vector<std::string> expected = {"Orders (disc)", "00000001", "", longValue, "M\xC3\xBCller", "", ""};
  for (size_t column = 0; column < expected.size(); ++column) EXPECT_EQ(U8(row.GetText(static_cast<int>(column))), expected[column]) << column;
  EXPECT_EQ(U8(row.GetBatchName()), expected[0]);
  EXPECT_EQ(U8(row.GetDocumentNumber()), expected[1]);
  EXPECT_TRUE(row.GetText(-1).IsEmpty());
}

TEST_F(SearchResults, F5HidesTheDialogAndEscapeLeavesItOpen) {
  Show({{u"Customer", u"*"}}, u"Orders");
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
  EXPECT_TRUE(m_dialog.IsShown());
  MSG key {m_dialog.GetList().GetSafeHwnd(), WM_KEYDOWN, VK_F5, 0, 0, {}};
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(nullptr, &key));
  EXPECT_FALSE(m_dialog.IsShown());
  // The next search shows it again.
  Show({{u"Customer", u"*"}}, u"Orders");
  EXPECT_TRUE(m_dialog.IsShown());
}

TEST_F(SearchResults, KeepsItsPlaceInTheSettings) {
  m_settings.m_screenLayout.rcResultsDialog = RECT {40, 50, 640, 450};
  Show({{u"Customer", u"*"}, {u"Amount", u"*"}, {u"Date", u"*"}});
  CRect window;
  m_dialog.GetWindowRect(&window);
  EXPECT_EQ(window.left, 40);
  EXPECT_EQ(window.Width(), 600);
  Select({4});
  Pump(50);
  EXPECT_TRUE(SaveScreenshot(m_dialog.GetSafeHwnd(), "search-results-dialog"));
  m_dialog.MoveWindow(100, 120, 500, 300);
  const CRect stored = m_settings.m_screenLayout.rcResultsDialog;
  m_dialog.GetWindowRect(&window);
  EXPECT_EQ(stored, window);
  EXPECT_EQ(stored.left, 100);
  CRect list, client;
  m_dialog.GetList().GetWindowRect(&list);
  m_dialog.GetClientRect(&client);
  EXPECT_EQ(list.Width(), client.Width());
  EXPECT_EQ(list.Height(), client.Height() - GetSystemMetrics(SM_CYVSCROLL)) << "a strip for the size grip";
}

namespace {

// A left-button event at a point of the screen, to the window's widget under it, as the desktop
// delivers it.
void SendMouse(HWND hwnd, QEvent::Type type, CPoint screen, Qt::MouseButtons buttons) {
  QWidget* client = ClientOf(hwnd);
  const QPointF local = client->mapFromGlobal(QPointF(screen.x, screen.y));
  QMouseEvent event(type, local, QPointF(screen.x, screen.y), Qt::LeftButton, buttons, Qt::NoModifier);
  QCoreApplication::sendEvent(client, &event);
}

}  // namespace

TEST_F(SearchResults, DraggingTheSizeGripSizesTheWindow) {
  m_settings.m_screenLayout.rcResultsDialog = RECT {40, 50, 640, 450};
  Show({{u"Customer", u"*"}});
  CRect before, grip;
  m_dialog.GetWindowRect(&before);
  m_dialog.GetClientRect(&grip);
  grip.left = grip.right - GetSystemMetrics(SM_CXHSCROLL);
  grip.top = grip.bottom - GetSystemMetrics(SM_CYVSCROLL);
  m_dialog.ClientToScreen(&grip);
  const CPoint from = grip.CenterPoint();
  EXPECT_EQ(m_dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(from.x, from.y)), HTBOTTOMRIGHT);
  const CPoint beside(grip.left - 30, grip.top - 30);
  EXPECT_EQ(m_dialog.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(beside.x, beside.y)), HTCLIENT) << "the list's strip";

  // Pressed on the grip, moved by (70, 40) and let go; the sizing follows from inside the press.
  const CPoint to = from + CSize(70, 40);
  QTimer::singleShot(50, [&] {
    SendMouse(m_dialog.GetSafeHwnd(), QEvent::MouseMove, to, Qt::LeftButton);
    QTimer::singleShot(20, [&] { SendMouse(m_dialog.GetSafeHwnd(), QEvent::MouseButtonRelease, to, Qt::NoButton); });
  });
  SendMouse(m_dialog.GetSafeHwnd(), QEvent::MouseButtonPress, from, Qt::LeftButton);
  CRect after;
  EXPECT_TRUE(PumpUntil([&] {
    m_dialog.GetWindowRect(&after);
    return after.Size() != before.Size() && !::GetCapture();
  }));
  EXPECT_EQ(after, CRect(before.left, before.top, before.right + 70, before.bottom + 40));
  EXPECT_EQ(CRect(m_settings.m_screenLayout.rcResultsDialog), after) << "the new size is remembered";
}

TEST_F(SearchResults, TheOutputMenuFollowsTheSelectionAndStaysTheOwners) {
  CMenu bar, output, print;
  ASSERT_TRUE(bar.CreateMenu() && output.CreatePopupMenu() && print.CreatePopupMenu());
  for (UINT id : {6001u, 6002u, 6003u}) output.AppendMenu(MF_STRING, id, u"command");
  for (UINT id : {6004u, 6005u}) print.AppendMenu(MF_STRING, id, u"print");
  output.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(print.Detach()), u"Print");
  bar.AppendMenu(MF_POPUP, reinterpret_cast<UINT_PTR>(output.Detach()), u"Output");
  m_settings.m_general.nAllowMultiSelect = 1;
  m_dialog.SetOutputMenu(&bar);
  Show({{u"Customer", u"*"}}, u"Orders");
  EXPECT_EQ(m_dialog.GetMenu() ? m_dialog.GetMenu()->GetSafeHmenu() : nullptr, bar.GetSafeHmenu());

  CMenu* popup = bar.GetSubMenu(0);
  ASSERT_NE(popup, nullptr);
  const auto grayed = [&] {
    m_dialog.SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup->GetSafeHmenu()), 0);
    std::vector<bool> out;
    for (UINT id = 6001; id <= 6005; ++id) out.push_back((bar.GetMenuState(id, MF_BYCOMMAND) & MF_GRAYED) != 0);
    return out;
  };
  Select({0, 1});
  EXPECT_EQ(grayed(), (std::vector<bool> {true, true, true, false, false}));
  Select({1});
  EXPECT_EQ(grayed(), (std::vector<bool> {false, false, false, false, false}));
  // A command of the menu runs its request.
  m_dialog.SendMessage(WM_COMMAND, MAKEWPARAM(6005, 0), 0);
  EXPECT_EQ(m_handler.outputs, std::vector<std::string> {"4:1"});

  // Shift+F10 in the list shows the pop-up without the mouse, brought up to date for the selection.
  Select({0, 2});
  m_dialog.GetList().SetFocus();
  std::vector<std::string> offered;
  LookAtNextPopup(offered);
  {
    PreTranslatingLoop loop;
    PressKey(Qt::Key_F10, Qt::ShiftModifier);
    Pump(50);
  }
  EXPECT_EQ(offered, (std::vector<std::string> {"6001 off", "6002 off", "6003 off", "pop-up"}));

  m_dialog.DestroyWindow();
  EXPECT_EQ(bar.GetMenuItemCount(), 1u) << "the menu outlives the dialog's window";
}
