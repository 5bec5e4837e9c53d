/*
 * Tests how job definitions are stored: index field lists as sectioned key files, and a job as a
 * folder with its document types and their fields, listed by scanning a parent folder. Index
 * values are filled and checked against a job's fields. Most tests press the save path hard:
 * invalid names, values with line breaks, a job folder that is a link, a folder swapped in by a
 * neighbour, file systems that refuse rename flags, and saves stopped at a rename. Tests that need
 * a workgroup build a WorkgroupTestApp; the others assert that no application object exists. The
 * helpers in the anonymous namespace add items through each list's Add and read names back through
 * GetName.
 */
#include "WorkgroupTestApp.h"

#include "batchstore/CQVBDEIndexItem.h"
#include "batchstore/jobs/CQVJDEHelper.h"
#include "batchstore/jobs/CQVJDEJobItem.h"
#include "foundation/language/CQVRCM.h"
#include "foundation/language/KernelEntry.h"
#include "foundation/util/tests/RemovalSwap.h"
#include "platform/core/tests/RenameRefusal.h"
#include "platform/core/tests/TestFolder.h"

#include <gtest/gtest.h>

#include <spawn.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Passes -1 as Add's index argument and never reads it afterwards; the returned base item is cast
// to the field type so that its name and type can be set.
CQVJDEIndexFieldItem* AddField(CQVJDEIndexFieldItemList& list, LPCWSTR name, int type) {
  int index = -1;
  auto* field = static_cast<CQVJDEIndexFieldItem*>(list.Add(index));
  field->SetName(name);
  field->SetType(type);
  return field;
}

// Adds to the job's own document type list, so the job keeps the new type and saves it with the
// job.
CQVJDEDocTypeItem* AddDocType(CQVJDEJobItem& job, LPCWSTR name) {
  int index = -1;
  auto* type = static_cast<CQVJDEDocTypeItem*>(job.GetDocTypeItems().Add(index));
  type->SetName(name);
  return type;
}

// GetName fills an out-parameter; returning it lets tests compare and join names inside a single
// expression.
CString NameOf(const CQVJDECommonItem* item) {
  CString name;
  item->GetName(name);
  return name;
}

}  // namespace

// The expected text shows the writing rules. The name, description and input mask are trimmed ("
// Invoice " is written as "Invoice"). List items keep their spaces (" b "), and the second "A" is
// stored once. A substitution pair is written as character codes (u'a', u'A' as 97, 65). Type 9 is
// written as Unknown. Region coordinates and RegionOnFront appear only when a region is set. Every
// line ends in CRLF, each section ends with a blank line, and three bytes come before the first
// section.
TEST(CQVJDEIndexFieldItem, WritesEveryKeyInTheDocumentedOrder) {
  TestFolder folder;
  CQVJDEIndexFieldItemList list;
  CQVJDEIndexFieldItem* field = AddField(list, u" Invoice ", CQVJDEIndexFieldItem::typeList);
  field->SetDescription(u" number ");
  field->SetHidden(TRUE);
  field->SetRegion(1, 2, 30, 40);
  field->SetRegionSide(FALSE);
  field->AddListItem(u"A");
  field->AddListItem(u" b ");
  field->AddListItem(u"A");
  field->SetInputMask(u" 999 ");
  field->SetDefaultValueExp(u"_Barcode_");
  field->AddSubstitutionItem(u'a', u'A');
  AddField(list, u"Plain", 9);
  // ASSERT stops the test here, so a failed save never reaches the text comparison.
  ASSERT_TRUE(list.Save(folder.Wide("batch.indexfields")));
  EXPECT_EQ(folder.Read("batch.indexfields"),
            "\xEF\xBB\xBF"
            "[Field #1]\r\nName = Invoice\r\nDescription = number\r\nType = List\r\nHidden = True\r\nReadOnly = False\r\n"
            "RegionDefined = True\r\nRegionX0 = 1\r\nRegionY0 = 2\r\nRegionX1 = 30\r\nRegionY1 = 40\r\n"
            "RegionOnFront = False\r\nTextList = True\r\nListItem = A\r\nListItem =  b \r\nInputMask = 999\r\n"
            "SampleInput = \r\nDefaultValueExp = _Barcode_\r\nOutputMask = \r\nSubstitution = True\r\n"
            "SubstitutionItem = 97, 65\r\n\r\n"
            "[Field #2]\r\nName = Plain\r\nDescription = \r\nType = Unknown\r\nHidden = False\r\nReadOnly = False\r\n"
            "RegionDefined = False\r\nTextList = False\r\nInputMask = \r\nSampleInput = \r\nDefaultValueExp = \r\n"
            "OutputMask = \r\nSubstitution = False\r\n\r\n");
}

// Five sections are read and two fields are kept: "[FieldX]" counts as a field section, while
// Memo, a dotted name and "[Other]" do not. The type "text" reads as typeText, so type words match
// in any case.
TEST(CQVJDEIndexFieldItem, FilesOfOtherEditorsReadAsTheRulesSay) {
  TestFolder folder;
  folder.Write("f.indexfields",
               "[FieldX]\r\nName = First\r\nType = text\r\nRegionDefined = True\r\nRegionX0 = -5\r\nRegionY0 = 7\r\n"
               "Substitution = True\r\nSubstitutionItem = 65, 65\r\nSubstitutionItem = 0, 66\r\n"
               "SubstitutionItem = 67, 68\r\nSubstitutionItem = 67, 69\r\nSubstitutionItem = 70\r\n"
               "[Field #2]\r\nName = Memo\r\nType = Memo\r\n"
               "[Field #3]\r\nName = Bad.Name\r\nType = Text\r\n"
               "[Other]\r\nName = Other\r\nType = Text\r\n"
               "[Field #4]\r\nName = Last\r\nType = API\r\nTextList = False\r\nListItem = ignored\r\n");
  CQVJDEIndexFieldItemList list;
  ASSERT_TRUE(list.Load(folder.Wide("f.indexfields")));
  ASSERT_EQ(list.GetCount(), 2) << "a Memo type, an invalid name and a section of another word are skipped";
  CQVJDEIndexFieldItem* first = list.GetField(0);
  EXPECT_EQ(NameOf(first), u"First");
  EXPECT_EQ(first->GetType(), CQVJDEIndexFieldItem::typeText);
  int x0, y0, x1, y1;
  EXPECT_TRUE(first->GetRegion(x0, y0, x1, y1));
  // RegionX0 = -5 reads back as 0, so a negative corner is raised to 0.
  EXPECT_EQ(x0, 0);
  EXPECT_EQ(y0, 7);
  EXPECT_EQ(x1, 0) << "a missing corner reads as 0";
  EXPECT_FALSE(first->IsRegionOnFront()) << "without RegionOnFront the region lies on the back";
  // Of the five SubstitutionItem lines only C to E survives: 65, 65 maps a character to itself, 0,
  // 66 has a zero character, and a line with one number is not a pair.
  ASSERT_EQ(first->GetSubstitutionItemCount(), 1);
  WCHAR from = 0, to = 0;
  first->GetSubstitutionItem(0, from, to);
  EXPECT_EQ(from, u'C');
  EXPECT_EQ(to, u'E') << "a second pair with the same from-character replaces the first";
  // The last field sets TextList = False, so its ListItem key is not taken.
  EXPECT_EQ(list.GetField(1)->GetListItemCount(), 0);
  EXPECT_FALSE(list.Load(folder.Wide("missing"))) << "a missing file does not load";
  // A failed Load also empties the list; fields from the earlier load do not remain.
  EXPECT_EQ(list.GetCount(), 0);
}

// A description, list item or mask with a line break would read back as further keys of the
// section (a field turned into an API field); such a field is not written.
TEST(CQVJDEIndexFieldItem, ValuesWithLineBreaksNeverInjectKeys) {
  TestFolder folder;
  folder.Write("keep.indexfields", "[Field #1]\r\nName = Old\r\nType = Text\r\n");
  // The three cases place a CRLF, a lone LF and a lone CR into the description, a list item and
  // the input mask, so each break form is checked in a different value.
  for (int what = 0; what < 3; ++what) {
    CQVJDEIndexFieldItemList list;
    CQVJDEIndexFieldItem* field = AddField(list, u"Field", CQVJDEIndexFieldItem::typeText);
    if (what == 0) field->SetDescription(u"a\r\nType = API");
    if (what == 1) field->AddListItem(u"x\nType = API");
    if (what == 2) field->SetInputMask(u"9\rType = API");
    // Every attempt writes to the same file, so the read below also shows that none of the refused
    // saves touched it.
    EXPECT_FALSE(list.Save(folder.Wide("keep.indexfields"))) << what;
  }
  CQVJDEIndexFieldItemList read;
  ASSERT_TRUE(read.Load(folder.Wide("keep.indexfields")));
  EXPECT_EQ(NameOf(read.GetField(0)), u"Old") << "the file that was there stays";
}

TEST(CQVJDECommonItemList, MovesAreClampedToTheList) {
  CQVJDEIndexFieldItemList list;
  for (const char16_t* name : { u"a", u"b", u"c" }) AddField(list, name, 1);
  // CanMove is false whenever the target position would fall outside the list, at either end.
  EXPECT_FALSE(list.CanMove(0, -1));
  EXPECT_TRUE(list.CanMove(0, 1));
  EXPECT_FALSE(list.CanMove(2, 1));
  // Move clamps its target and returns the new index. Moving by -5 from 0 stays at 0, and moving
  // by 5 in a three-item list ends at 2, giving b c a.
  EXPECT_EQ(list.Move(0, -5), 0);
  EXPECT_EQ(list.Move(0, 5), 2);
  // A start index outside the list gives -1 and leaves the order unchanged.
  EXPECT_EQ(list.Move(7, 1), -1);
  EXPECT_EQ(NameOf(list.Get(0)) + NameOf(list.Get(1)) + NameOf(list.Get(2)), u"bca");
  EXPECT_EQ(list.Move(2, -1), 1);
  EXPECT_EQ(NameOf(list.Get(1)), u"a");
  // Find trims and ignores case: " A " finds "a", which sits at index 1 after the move above.
  EXPECT_EQ(list.Find(u" A "), 1);
}

// A job is saved into a folder. job.info holds a General section and one numbered section per
// document type, and each type's fields go to "doc.<type name>.indexfields". The root directory
// gains a trailing slash: "/data/batches" is read back as "/data/batches/".
TEST(CQVJDEJobItem, SavesAndLoadsAWholeJob) {
  TestFolder folder;
  CQVJDEJobItem job;
  job.SetName(u"Invoices");
  job.SetDescription(u"incoming mail");
  job.SetJobRootDir(u"/data/batches");
  AddField(job.GetBatchIndexFieldItems(), u"Batch", CQVJDEIndexFieldItem::typeText);
  AddField(AddDocType(job, u"Letter")->GetIndexFieldItems(), u"Sender", CQVJDEIndexFieldItem::typeTextEx);
  AddDocType(job, u"Note");
  ASSERT_TRUE(job.Save(folder.Wide("job")));
  EXPECT_EQ(folder.Read("job/job.info"),
            "\xEF\xBB\xBF[General]\r\nName = Invoices\r\nDescription = incoming mail\r\nJobRootDir = /data/batches/\r\n\r\n"
            "[DocType #1]\r\nName = Letter\r\nDescription = \r\n\r\n[DocType #2]\r\nName = Note\r\nDescription = \r\n\r\n");
  EXPECT_TRUE(std::filesystem::exists(folder.Native("job/doc.Letter.indexfields")));

  CQVJDEJobItem read;
  ASSERT_TRUE(read.Load(folder.Wide("job")));
  CString root;
  read.GetJobRootDir(root);
  EXPECT_EQ(root, u"/data/batches/");
  // The reloaded job keeps both document types, the field of the first type with its typeTextEx
  // type, and the batch-level field.
  ASSERT_EQ(read.GetDocTypeItems().GetCount(), 2);
  ASSERT_EQ(read.GetDocTypeItems().GetDocType(0)->GetIndexFieldItems().GetCount(), 1);
  EXPECT_EQ(read.GetDocTypeItems().GetDocType(0)->GetIndexFieldItems().GetField(0)->GetType(),
            CQVJDEIndexFieldItem::typeTextEx);
  EXPECT_EQ(read.GetBatchIndexFieldItems().GetCount(), 1);

  CQVJDEJobNameItemList jobs;
  // A subfolder without a job file sits beside the job, and FindJobs skips it: only the one saved
  // job is listed.
  folder.Write("not-a-job/readme.txt", "x");
  ASSERT_TRUE(jobs.FindJobs(folder.Wide()));
  ASSERT_EQ(jobs.GetCount(), 1);
  CString dir;
  jobs.GetJob(0)->GetDir(dir);
  EXPECT_EQ(NameOf(jobs.GetJob(0)), u"Invoices");
  // The listed directory ends in a slash, like the root directory above.
  EXPECT_EQ(dir, folder.Wide("job/"));
}

// Each job has its own folder in the workgroup's Jobs folder, and an empty folder lists that one.
TEST(CQVJDEJobItem, JobsLiveInTheWorkgroupsJobsFolder) {
  WorkgroupTestApp app;
  const CString jobs = app.Folder().Wide("Workgroup/Jobs/");
  struct Case {
    const char16_t* name;
    BOOL found;
    const char16_t* dir;
  } cases[] = { { u" Invoices ", TRUE, u"Invoices/" }, { u"Post", TRUE, u"Post/" }, { u"a.b", FALSE, u"" },
                { u"  ", FALSE, u"" }, { u"TwentyOneCharactersXX", FALSE, u"" } };
  for (const Case& c : cases) {
    // dir starts non-empty, so the check below proves that a refused name clears it instead of
    // leaving it as it was.
    CString dir(u"left over");
    EXPECT_EQ(CQVJDEJobItem::GetJobSetupDir(c.name, dir), c.found) << CString(c.name).ToUtf8();
    EXPECT_EQ(dir, c.found ? jobs + c.dir : CString()) << CString(c.name).ToUtf8();
  }
  EXPECT_FALSE(app.Folder().Exists("Workgroup/Jobs/Invoices")) << "the job's own folder is the save's to make";

  CQVJDEJobNameItemList list;
  // A blank path lists the workgroup's Jobs folder, which holds no job yet, so the call succeeds
  // with zero jobs.
  ASSERT_TRUE(list.FindJobs(u"  "));
  EXPECT_EQ(list.GetCount(), 0);
  for (const char16_t* name : { u"Invoices", u"Post" }) {
    CQVJDEJobItem job;
    job.SetName(name);
    CString dir;
    ASSERT_TRUE(CQVJDEJobItem::GetJobSetupDir(name, dir));
    ASSERT_TRUE(job.Save(dir));
  }
  // A null path lists the same Jobs folder as the blank one, now holding the two saved jobs.
  ASSERT_TRUE(list.FindJobs(nullptr));
  ASSERT_EQ(list.GetCount(), 2);
  for (int i = 0; i < 2; ++i) {
    CString dir;
    list.GetJob(i)->GetDir(dir);
    EXPECT_EQ(dir, jobs + NameOf(list.GetJob(i)) + u"/");
  }
  EXPECT_EQ(NameOf(list.GetJob(0)) + NameOf(list.GetJob(1)), u"InvoicesPost");
}

TEST(CQVJDEJobItem, WithoutAWorkgroupThereIsNoJobsFolder) {
  // Both calls below depend on no application object existing; the assertion guards against one
  // left over from another test.
  ASSERT_EQ(CQVWinApp::GetApp(), nullptr);
  CString dir(u"left over");
  EXPECT_FALSE(CQVJDEJobItem::GetJobSetupDir(u"Invoices", dir));
  EXPECT_TRUE(dir.IsEmpty());
  CQVJDEJobNameItemList list;
  // Without a workgroup, an empty path gives failure rather than an empty listing.
  EXPECT_FALSE(list.FindJobs(u""));
}

// Saving used to delete the job folder first and again on failure: a document type with an
// invalid name lost the job that was there.
TEST(CQVJDEJobItem, AFailedSaveKeepsTheJobThatWasThere) {
  TestFolder folder;
  CQVJDEJobItem job;
  job.SetName(u"Invoices");
  AddDocType(job, u"Letter");
  ASSERT_TRUE(job.Save(folder.Wide("job")));
  folder.Write("job/stale.txt", "x");

  // A dot makes "A.B" an invalid document type name, so the save fails; the files of the earlier
  // save must still be present.
  AddDocType(job, u"A.B");
  EXPECT_FALSE(job.Save(folder.Wide("job")));
  EXPECT_TRUE(std::filesystem::exists(folder.Native("job/doc.Letter.indexfields")));
  // A failed save into a folder that did not exist before leaves nothing behind.
  EXPECT_FALSE(job.Save(folder.Wide("other")));
  EXPECT_FALSE(std::filesystem::exists(folder.Native("other"))) << "a failed save leaves no folder behind";

  job.GetDocTypeItems().Delete(1);
  // A root directory inside the job folder is refused, because the new folder replaces the old one
  // together with everything in it.
  job.SetJobRootDir(folder.Wide("job/batches"));
  EXPECT_FALSE(job.Save(folder.Wide("job"))) << "the batches would go with the old folder";
  job.SetJobRootDir(folder.Wide("jobroot"));
  ASSERT_TRUE(job.Save(folder.Wide("job")));
  EXPECT_FALSE(std::filesystem::exists(folder.Native("job/stale.txt"))) << "saving writes the whole folder anew";
  size_t entries = 0;
  // Counting the test folder's entries shows that only "job" is left: no temporary folder of the
  // save, and no folder made for "jobroot".
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Native())) ++entries;
  EXPECT_EQ(entries, 1u) << "no folder of the swap is left beside the job";
}

// A job folder that is a link leads to somebody else's job: it is neither listed nor loaded, and
// saving the job puts a folder of its own in the link's place, leaving the other job as it was.
TEST(CQVJDEJobItem, AJobFolderThatIsALinkIsNeverEntered) {
  TestFolder folder;
  CQVJDEJobItem job;
  job.SetName(u"Invoices");
  AddDocType(job, u"Letter");
  ASSERT_TRUE(job.Save(folder.Wide("elsewhere")));
  folder.MakeFolder("jobs");
  // The job folder under "jobs" is a directory link to a job saved elsewhere.
  std::filesystem::create_directory_symlink(folder.Native("elsewhere"), folder.Native("jobs/Invoices"));

  CQVJDEJobItem loaded;
  EXPECT_FALSE(loaded.Load(folder.Wide("jobs/Invoices")));
  EXPECT_EQ(loaded.GetDocTypeItems().GetCount(), 0);
  CQVJDEJobNameItemList list;
  ASSERT_TRUE(list.FindJobs(folder.Wide("jobs")));
  EXPECT_EQ(list.GetCount(), 0);

  job.SetDescription(u"ours");
  ASSERT_TRUE(job.Save(folder.Wide("jobs/Invoices")));
  // symlink_status looks at the entry itself rather than at its target, so this checks that a real
  // directory now stands where the link was.
  EXPECT_TRUE(std::filesystem::is_directory(std::filesystem::symlink_status(folder.Native("jobs/Invoices"))));
  EXPECT_EQ(folder.Names("jobs"), (std::set<std::string> { "Invoices" }));
  // The job reached through the link still has its old description.
  EXPECT_EQ(folder.Read("elsewhere/job.info").find("ours"), std::string::npos);
  ASSERT_TRUE(list.FindJobs(folder.Wide("jobs")));
  ASSERT_EQ(list.GetCount(), 1);
  CString text;
  list.GetJob(0)->GetDescription(text);
  EXPECT_EQ(text, u"ours");
}

// A save exchanges its new folder with the job's and then removed what came out by its name: a
// neighbour who swapped another job in at that name right after the exchange had it deleted.
TEST(CQVJDEJobItem, ASaveDeletesNoFolderButTheJobItReplaced) {
  TestFolder folder;
  CQVJDEJobItem job;
  job.SetName(u"Invoices");
  AddDocType(job, u"Letter");
  // "Letters" is a folder of someone else's; its file is written after the first save, so a later
  // removal would show up as a missing file.
  folder.MakeFolder("jobs/Letters");
  ASSERT_TRUE(job.Save(folder.Wide("jobs/Invoices")));
  folder.Write("jobs/Letters/mydoc.txt", "somebody's own");
  job.SetDescription(u"saved again");
  BOOL saved = FALSE;
  std::string aside;
  {
    // The swap is limited to this block, and At() is read while the swap is still active. An empty
    // At() means the old job was removed as a whole tree, as the assertion message below says.
    RemovalSwap swap("Invoices.new-", "Invoices.elsewhere", "Letters");
    saved = job.Save(folder.Wide("jobs/Invoices"));
    aside = swap.At();
  }
  ASSERT_FALSE(aside.empty()) << "the old job was not removed as a tree";

  EXPECT_TRUE(saved);
  // The neighbour's folder keeps its file under the name given by At(), while the old job's folder
  // at "Invoices.elsewhere" is expected to end empty.
  EXPECT_EQ(folder.Read("jobs/" + aside + "/mydoc.txt"), "somebody's own") << "the folder swapped in was deleted";
  EXPECT_EQ(folder.Names("jobs/Invoices.elsewhere"), (std::set<std::string> {})) << "the old job kept its files";
  CQVJDEJobItem loaded;
  // The new job is in place at "jobs/Invoices" and loads with the description of the second save.
  ASSERT_TRUE(loaded.Load(folder.Wide("jobs/Invoices")));
  CString text;
  loaded.GetDescription(text);
  EXPECT_EQ(text, u"saved again");
}

TEST(CQVJDEHelper, ErrorMessagesComeFromTheLanguageTexts) {
  // The texts come from the language resources of the kernel instance. Each switch is asserted, so
  // a missing language stops the test instead of comparing texts of the wrong language.
  const HINSTANCE kernel = QVKernelInstance();
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"de-de", kernel, TRUE));
  CString text;
  CQVJDEHelper::GetErrorMessage(11317, text);
  EXPECT_EQ(text, u"Fehler 11317: Dies ist kein gültiges Datum.");
  ASSERT_TRUE(CQVRCM::SetCurrentLanguage(u"en-us", kernel, TRUE));
  // Messages are built as "Error <code>: <text>", with the word "Error" itself taken from the
  // current language, as the German case shows.
  CQVJDEHelper::GetErrorMessage(2, text);
  EXPECT_EQ(text, u"Error 2: An internal error occurred, or the field type is not known.");
  CQVJDEHelper::GetErrorMessage(12345, text);
  EXPECT_EQ(text, u"Error 12345: ") << "a code without a text of its own";
}

// Fields are Number (input mask 9<1,5>, default "_Barcode_ or \"0\""), a field with no name, and
// Kind (list with "A", input mask Z<0,5>, default "_Kind"). The Barcode tag carries the value 4711
// and an accuracy of 6500.
TEST(CQVBDEIndexItemList, ValuesAreFilledTrimmedAndCheckedByTheJobsFields) {
  CQVJDEIndexFieldItemList fields;
  CQVJDEIndexFieldItem* number = AddField(fields, u"Number", CQVJDEIndexFieldItem::typeText);
  number->SetInputMask(u"9<1,5>");
  number->SetDefaultValueExp(u"_Barcode_ or \"0\"");
  AddField(fields, u"", CQVJDEIndexFieldItem::typeText);
  CQVJDEIndexFieldItem* kind = AddField(fields, u"Kind", CQVJDEIndexFieldItem::typeList);
  kind->AddListItem(u"A");
  kind->SetInputMask(u"Z<0,5>");
  kind->SetDefaultValueExp(u"_Kind");
  CQVJDEDefaultValueTags tags;
  tags.SetTag(u"Barcode", u"4711", 6500);

  CQVBDEIndexItemList items;
  // A value set before initialising is dropped: after InitializeWithDefaultValues only the two
  // named fields have items.
  items.SetIndex(u"Stale", u"x", 0, 1);
  items.InitializeWithDefaultValues(&fields, tags);
  ASSERT_EQ(items.GetCount(), 2);
  CString name, value;
  int source = -1, accuracy = -1;
  // The Number default comes from the Barcode tag, so its value is 4711, its accuracy is the tag's
  // 6500, and its source is sourceSystem.
  ASSERT_TRUE(items.GetIndex(0, name, value, source, accuracy));
  EXPECT_EQ(name + u"=" + value, u"Number=4711");
  EXPECT_EQ(source, CQVBDEIndexItem::sourceSystem);
  EXPECT_EQ(accuracy, 6500);
  ASSERT_TRUE(items.GetIndex(1, name, value, source, accuracy));
  EXPECT_EQ(name + u"=" + value, u"Kind=") << "an expression that does not parse gives an empty value";
  EXPECT_EQ(accuracy, 0);

  int code = -1, index = -1;
  // Validation fails with code 40001 at field index 2. The index counts the unnamed field, so it
  // points at Kind's place in the field list, not at its item position.
  EXPECT_FALSE(items.Validate(&fields, code, index));
  EXPECT_EQ(code, 40001);
  EXPECT_EQ(index, 2) << "the field without a name counts";
  // The name "kind" matches the field Kind although the case differs. Once Kind has the list value
  // "A", all fields pass and the code is reset to 0.
  items.SetIndex(u"kind", u"A", 0, 10000);
  EXPECT_TRUE(items.Validate(&fields, code, index));
  EXPECT_EQ(code, 0);
  // Six digits exceed the mask's count of 1 to 5, giving code 11101 at field index 0.
  items.SetIndex(u"Number", u"123456", 0, 10000);
  EXPECT_FALSE(items.Validate(&fields, code, index));
  EXPECT_EQ(code, 11101);
  EXPECT_EQ(index, 0);

  items.SetIndex(u"Other", u"x", 0, 1);
  // Normalize keeps only items whose names match a field, so "Other" is dropped. With null fields,
  // every item is dropped.
  items.Normalize(&fields);
  EXPECT_EQ(items.GetCount(), 2);
  EXPECT_EQ(items.FindItem(u"Other"), -1);
  items.Normalize(nullptr);
  EXPECT_EQ(items.GetCount(), 0);
  code = index = 7;
  EXPECT_TRUE(items.Validate(nullptr, code, index));
  EXPECT_EQ(code + index, 14) << "without fields the outputs are untouched";
}

namespace {

// The description of the one job the Jobs folder lists; "<none>" when it lists none.
std::string ListedDescription(const TestFolder& folder) {
  CQVJDEJobNameItemList list;
  if (!list.FindJobs(folder.Wide("jobs")) || list.GetCount() != 1) return "<none>";
  CString text;
  list.GetJob(0)->GetDescription(text);
  return text.ToUtf8();
}

// Builds a fresh job on every call, so each save writes the whole job (one document type with one
// field) and returns Save's result.
BOOL SaveLetters(const TestFolder& folder, LPCWSTR description) {
  CQVJDEJobItem job;
  job.SetName(u"Letters");
  job.SetDescription(description);
  AddField(AddDocType(job, u"Letter")->GetIndexFieldItems(), u"Sender", CQVJDEIndexFieldItem::typeText);
  return job.Save(folder.Wide("jobs/Letters"));
}

}  // namespace

// On a network file system without renameat2's flags (NFS), or without its exchange (CIFS), every
// job save failed, the first one too, and the capture program ended at its first start.
TEST(CQVJDEJobItem, SavesWhereTheFileSystemRefusesRenameFlags) {
  // Each refusal gets a fresh folder, and the scope stays active for the whole pass. Both the
  // first save into an empty Jobs folder and the replacing second save run under the refusal.
  for (RenameRefusal refusal : { RenameRefusal::exchange, RenameRefusal::flags }) {
    const char* what = refusal == RenameRefusal::flags ? "no flags" : "no exchange";
    TestFolder folder;
    folder.MakeFolder("jobs");
    const RenameRefusalScope scope(refusal);
    EXPECT_TRUE(SaveLetters(folder, u"first")) << what;
    EXPECT_EQ(ListedDescription(folder), "first") << what;
    EXPECT_TRUE(SaveLetters(folder, u"again")) << what;
    EXPECT_EQ(ListedDescription(folder), "again") << what;
    // Only "Letters" remains in the Jobs folder, so neither path leaves a temporary or aside
    // folder behind.
    EXPECT_EQ(folder.Names("jobs"), (std::set<std::string> { "Letters" })) << what;
  }
}

// Without an exchange the job steps aside before the new folder takes its name. A station killed
// in between left only the aside and the new copy: no listing showed the job, and the capture
// program made a default job over it. The next access puts the job back as it was.
TEST(CQVJDEJobItem, ASaveKilledBetweenItsRenamesLeavesTheJobListed) {
  for (RenameRefusal refusal : { RenameRefusal::exchange, RenameRefusal::flags }) {
    const char* what = refusal == RenameRefusal::flags ? "no flags" : "no exchange";
    TestFolder folder;
    folder.MakeFolder("jobs");
    // The old job is saved before the refusal scope begins, so it is written the normal way.
    ASSERT_TRUE(SaveLetters(folder, u"old")) << what;
    const RenameRefusalScope scope(refusal);
    // The save is stopped at a rename involving "Letters". The assertion that follows checks that
    // it stopped with the job moved aside and no folder at its name.
    ASSERT_EQ(RunUntilRename("Letters", "", [&] { SaveLetters(folder, u"new"); }), kStoppedAtRename) << what;
    ASSERT_FALSE(folder.Exists("jobs/Letters")) << what << ": killed with the job aside";

    // The listing runs first and must show the old description. The Load after it must then find
    // the job under its own name, with its document type and field.
    EXPECT_EQ(ListedDescription(folder), "old") << what;
    CQVJDEJobItem loaded;
    ASSERT_TRUE(loaded.Load(folder.Wide("jobs/Letters"))) << what;
    ASSERT_EQ(loaded.GetDocTypeItems().GetCount(), 1) << what << ": the job's fields are back with it";
    EXPECT_EQ(loaded.GetDocTypeItems().GetDocType(0)->GetIndexFieldItems().GetCount(), 1) << what;
    EXPECT_EQ(folder.Names("jobs"), (std::set<std::string> { "Letters" })) << what;
  }
}

// Stations killed while they built their new folder left a whole copy of the job each, which no
// later save removed; each save, and a listing, clears what the dead ones left.
TEST(CQVJDEJobItem, CopiesOfKilledSavesAreCleared) {
  // The lambda counts the "Letters.new-" copies in the Jobs folder.
  TestFolder folder;
  folder.MakeFolder("jobs");
  ASSERT_TRUE(SaveLetters(folder, u"old"));
  const auto copies = [&] {
    size_t count = 0;
    for (const std::string& name : folder.Names("jobs")) count += name.starts_with("Letters.new-");
    return count;
  };
  for (int station = 0; station < 3; ++station) {
    ASSERT_EQ(RunUntilRename("", "job.info", [&] { SaveLetters(folder, u"new"); }), kStoppedAtRename);
    // After each stopped save exactly one copy remains, the one of that save, so each new save
    // removes the copies of the earlier ones.
    EXPECT_EQ(copies(), 1u) << "station " << station << ": the copies of the stations killed before are gone";
  }
  // The listing alone removes the copy of the last stopped save, leaving only "Letters" with its
  // old description.
  EXPECT_EQ(ListedDescription(folder), "old");
  EXPECT_EQ(folder.Names("jobs"), (std::set<std::string> { "Letters" }));
  ASSERT_EQ(RunUntilRename("", "job.info", [&] { SaveLetters(folder, u"new"); }), kStoppedAtRename);
  // A completed save right after a stopped one also leaves nothing but "Letters".
  ASSERT_TRUE(SaveLetters(folder, u"saved"));
  EXPECT_EQ(folder.Names("jobs"), (std::set<std::string> { "Letters" }));
  EXPECT_EQ(ListedDescription(folder), "saved");
}

namespace {

// A FUSE mount (bindfs) of a folder, which answers renameat2's RENAME_NOREPLACE and
// RENAME_EXCHANGE with EINVAL as the Linux NFS client does; none where bindfs or FUSE is missing.
class BindfsMount {
public:
  // m_mounted is true only when bindfs exits with status 0. Otherwise nothing is unmounted, and
  // Mounted lets the test skip.
  BindfsMount(const std::string& folder, const std::string& point) : m_point(point) {
    m_mounted = Run({ "bindfs", folder, point }) == 0;
  }
  // Unmounts only a successful mount. Copying is deleted so that the same mount point is unmounted
  // only once.
  ~BindfsMount() {
    if (m_mounted) Run({ "fusermount", "-u", m_point });
  }
  BindfsMount(const BindfsMount&) = delete;
  BindfsMount& operator=(const BindfsMount&) = delete;
  bool Mounted() const { return m_mounted; }

private:
  // Takes the arguments by value so that the pointers from data() stay valid until waitpid
  // returns. posix_spawnp looks the program up on PATH and passes the current environment. The
  // result is -1 when spawning or waiting fails, or when the child does not exit normally (for
  // example, when it is killed by a signal); otherwise it is the child's exit status.
  static int Run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }

  std::string m_point;
  bool m_mounted { false };
};

}  // namespace

// The same on a real FUSE mount that refuses renameat2's flags: saves, and a save killed between
// its renames, whose job the next listing shows again.
TEST(CQVJDEJobItem, SavesOnAMountWithoutRenameFlags) {
  TestFolder folder;
  folder.MakeFolder("real/jobs");
  folder.MakeFolder("mount");
  const BindfsMount mount(folder.Native("real"), folder.Native("mount"));
  // Tests the mount here instead of asserting, so machines without bindfs or FUSE skip the test
  // rather than fail it.
  if (!mount.Mounted()) GTEST_SKIP() << "bindfs could not mount a folder here";
  const auto save = [&](LPCWSTR description) {
    CQVJDEJobItem job;
    job.SetName(u"Letters");
    job.SetDescription(description);
    // Every save goes through the mount path, so the file system's rename refusals apply to it.
    return job.Save(folder.Wide("mount/jobs/Letters"));
  };
  const auto listed = [&] {
    CQVJDEJobNameItemList list;
    CString text;
    if (!list.FindJobs(folder.Wide("mount/jobs")) || list.GetCount() != 1) return std::string("<none>");
    list.GetJob(0)->GetDescription(text);
    return text.ToUtf8();
  };
  EXPECT_TRUE(save(u"first"));
  EXPECT_TRUE(save(u"again"));
  EXPECT_EQ(listed(), "again");
  // The save stopped at the rename would have written "lost"; the listing afterwards must still
  // show "again".
  ASSERT_EQ(RunUntilRename("Letters", "", [&] { save(u"lost"); }), kStoppedAtRename);
  EXPECT_EQ(listed(), "again");
  // The check reads the real folder beneath the mount, so it sees every name left behind.
  EXPECT_EQ(folder.Names("real/jobs"), (std::set<std::string> { "Letters" }));
}
