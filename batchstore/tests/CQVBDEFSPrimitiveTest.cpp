// The store's protected primitives, called the way a capture program deriving from the store
// calls them: parent folders and ID names as text.
#include "StepInjection.h"
#include "StoreFixture.h"

#include <functional>
#include <stdexcept>

namespace {

// The using-declarations make the protected primitives public under this name. The tests call them
// through the class, without an object, as a capture program deriving from the store would.
class CaptureStore : public CQVBDEFS {
public:
  using CQVBDEFS::CreateFolder;
  using CQVBDEFS::CreateImage;
  using CQVBDEFS::DeleteFolder;
  using CQVBDEFS::DeleteImage;
  using CQVBDEFS::InsertFolder;
  using CQVBDEFS::InsertImage;
  using CQVBDEFS::MoveFolder;
  using CQVBDEFS::MoveFolderEx;
  using CQVBDEFS::MoveImage;
  using CQVBDEFS::MoveImageEx;
  using CQVBDEFS::RemoveFolder;
  using CQVBDEFS::RemoveImage;
};

// One primitive call that should succeed, and the disk checks that must hold after it; each case
// runs on a freshly rebuilt batch.
struct Case {
  const char* what;
  std::function<BOOL()> run;
  std::function<void()> check;
};

// Just the call: the test compares the whole batch before and after it, so no per-case check is
// needed.
struct Refusal {
  const char* what;
  std::function<BOOL()> run;
};

}  // namespace

// Works on batch B1 of the fixture's job root; helpers take paths relative to the batch.
class Primitives : public StoreFixture {
protected:
  // Documents 1 and 2; page 1 of document 1 holds images 1 and 2, page 1 of document 2 image 1.
  void Reset() {
    // The cases change the batch, so it is wiped and rebuilt. Without the error_code overload,
    // remove_all throws if it cannot remove the folder.
    std::filesystem::remove_all(m_folder.Native("B1"));
    m_folder.MakeFolder("B1");
    Build({ { 1, { { 1, { 1, 2 } } } }, { 2, { { 1, { 1 } } } } });
  }
  // A folder of the batch as a caller names it, with a final separator when asked.
  CString Dir(const std::string& relative, bool separator = false) const {
    // The folder as a wide path, the form the primitives take. The optional trailing separator
    // checks that both spellings of a parent are accepted.
    CString dir = m_folder.Wide(Batch(relative));
    if (separator) dir += u"/";
    return dir;
  }
  std::set<std::string> Names(const std::string& relative) const { return m_folder.Names(Batch(relative)); }
  std::string Content(const std::string& relative) const { return m_folder.Read(Batch(relative)); }
};

// The padded names " 00000003 " and "00000003 " must be trimmed to the ID name before use.
TEST_F(Primitives, WorkOnParentsGivenWithOrWithoutAFinalSeparatorAndOnTrimmedNames) {
  const std::string page = "00000001/00000001/";
  // Deleting a document that never existed still returns TRUE and changes nothing. DeleteFolder
  // leaves a gap ({1} after deleting 2), where RemoveFolder renumbers.
  const Case cases[] = {
    { "create a document", [&] { return CaptureStore::CreateFolder(Dir(""), u" 00000003 "); },
      [&] { EXPECT_TRUE(std::filesystem::is_directory(m_folder.Native("B1/00000003"))); } },
    { "create a page", [&] { return CaptureStore::CreateFolder(Dir("00000002", true), u"00000004"); },
      [&] { EXPECT_EQ(Names("00000002"), (std::set<std::string> { "00000001", "00000004" })); } },
    { "delete a document", [&] { return CaptureStore::DeleteFolder(Dir("", true), u"00000002"); },
      [&] { EXPECT_EQ(Documents(), (std::vector<ULONG> { 1 })); } },
    { "delete a document that never was", [&] { return CaptureStore::DeleteFolder(Dir(""), u"00000007"); },
      [&] { EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2 })); } },
    { "move a page into another document", [&] { return CaptureStore::MoveFolder(Dir("00000001"), u"00000001", Dir("00000002", true), u"00000005"); },
      [&] {
        // Document 1 had only this page, so it is left with none, and image 2's file moves with
        // the page to page 5 of document 2.
        EXPECT_EQ(Pages(1), (std::vector<ULONG> {}));
        EXPECT_EQ(Content("00000002/00000005/00000002.tif"), Made(1, 1, 2));
      } },
    { "create an image", [&] { return CaptureStore::CreateImage(Dir(page, true), u"00000003 "); },
      [&] {
        // The new image gets an empty .tif file next to the two built ones.
        EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1, 2, 3 }));
        EXPECT_EQ(Content(page + "00000003.tif"), "");
      } },
    { "delete an image with all its files", [&] { return CaptureStore::DeleteImage(Dir(page), u"00000002"); },
      [&] { EXPECT_EQ(Names(page), (std::set<std::string> { "00000001.thumb", "00000001.tif" })); } },
    { "move an image with all its files", [&] { return CaptureStore::MoveImage(Dir(page), u"00000001", Dir("00000002/00000001"), u"00000009"); },
      [&] {
        // MoveImage leaves a gap: image 2 keeps its number, and the moved image's .thumb goes
        // along under its new number 9.
        EXPECT_EQ(Names(page), (std::set<std::string> { "00000002.thumb", "00000002.tif" }));
        EXPECT_EQ(Content("00000002/00000001/00000009.thumb"), "thumb of " + Made(1, 1, 1));
      } },
    { "insert a document at the front", [&] { return CaptureStore::InsertFolder(Dir("", true), u"00000001"); },
      [&] {
        // Inserting at 1 shifts both documents up: old 1 becomes 2, old 2 becomes 3, so document
        // 2's image now shows at document 3, and the new document 1 is empty.
        EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3 }));
        EXPECT_EQ(Pages(1), (std::vector<ULONG> {}));
        EXPECT_EQ(ImageAt(3, 1, 1), Made(2, 1, 1));
      } },
    { "insert an image", [&] { return CaptureStore::InsertImage(Dir(page), u"00000002"); },
      [&] {
        // Inserting image 2 pushes the old image 2 to 3 and leaves the new slot at 2.
        EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1, 2, 3 }));
        EXPECT_EQ(ImageAt(1, 1, 3), Made(1, 1, 2));
      } },
    { "remove a document", [&] { return CaptureStore::RemoveFolder(Dir(""), u"00000001"); },
      [&] {
        // Removal closes the gap: document 2 becomes document 1, holding its image.
        EXPECT_EQ(Documents(), (std::vector<ULONG> { 1 }));
        EXPECT_EQ(ImageAt(1, 1, 1), Made(2, 1, 1));
      } },
    { "remove an image", [&] { return CaptureStore::RemoveImage(Dir(page, true), u"00000001"); },
      [&] {
        // Removing image 1 renumbers image 2 down to 1.
        EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1 }));
        EXPECT_EQ(ImageAt(1, 1, 1), Made(1, 1, 2));
      } },
    { "move a document to the front", [&] { return CaptureStore::MoveFolderEx(Dir(""), u"00000002", Dir("", true), nullptr); },
      [&] {
        // A null target name puts the moved document first, so documents 1 and 2 swap places.
        EXPECT_EQ(ImageAt(1, 1, 1), Made(2, 1, 1));
        EXPECT_EQ(ImageAt(2, 1, 1), Made(1, 1, 1));
      } },
    { "move a page as first page of another document", [&] { return CaptureStore::MoveFolderEx(Dir("00000001"), u"00000001", Dir("00000002"), nullptr); },
      [&] {
        // The moved page becomes page 1 of document 2, and document 2's own page moves to 2.
        EXPECT_EQ(Pages(2), (std::vector<ULONG> { 1, 2 }));
        EXPECT_EQ(ImageAt(2, 1, 2), Made(1, 1, 2));
        EXPECT_EQ(ImageAt(2, 2, 1), Made(2, 1, 1));
      } },
    { "move an image after another", [&] { return CaptureStore::MoveImageEx(Dir("00000002/00000001"), u"00000001", Dir(page), u"00000001"); },
      [&] {
        // A target name places the image after that image: it becomes image 2, and the old image 2
        // moves to 3.
        EXPECT_EQ(ImagesOf(1, 1), (std::vector<ULONG> { 1, 2, 3 }));
        EXPECT_EQ(ImageAt(1, 1, 2), Made(2, 1, 1));
        EXPECT_EQ(ImageAt(1, 1, 3), Made(1, 1, 2));
      } },
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    EXPECT_TRUE(c.run());
    c.check();
    // A finished primitive leaves no change record in the batch.
    EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
  }
}

// What the public operations refuse, the primitives refuse, and nothing on the disk changes.
TEST_F(Primitives, RefuseTakenTargetsNamesThatAreNoIdsAndParentsOfTheWrongKind) {
  const std::string page = "00000001/00000001";
  TestFolder other;
  other.MakeFolder("B2/00000001/00000001");
  other.Write("B2/00000001/00000001/00000001.tif", "other batch");
  const Refusal cases[] = {
    { "creating a document that exists", [&] { return CaptureStore::CreateFolder(Dir(""), u"00000001"); } },
    { "creating an image that exists", [&] { return CaptureStore::CreateImage(Dir(page), u"00000002"); } },
    { "moving a document onto another", [&] { return CaptureStore::MoveFolder(Dir(""), u"00000001", Dir(""), u"00000002"); } },
    { "moving a document onto itself", [&] { return CaptureStore::MoveFolder(Dir(""), u"00000001", Dir("", true), u"00000001"); } },
    { "moving an image onto another", [&] { return CaptureStore::MoveImage(Dir(page), u"00000001", Dir(page), u"00000002"); } },
    { "moving an image onto stray files of one", [&] { return CaptureStore::MoveImage(Dir(page), u"00000001", Dir(page), u"00000005"); } },
    { "moving an image that is not there", [&] { return CaptureStore::MoveImage(Dir(page), u"00000004", Dir(page), u"00000006"); } },
    { "a name that climbs out", [&] { return CaptureStore::CreateFolder(Dir(""), u"../00000003"); } },
    { "deleting by a name that climbs out", [&] { return CaptureStore::DeleteFolder(Dir("00000001"), u".."); } },
    { "a name of fewer digits", [&] { return CaptureStore::InsertFolder(Dir(""), u"1"); } },
    { "the name of ID 0", [&] { return CaptureStore::RemoveImage(Dir(page), u"00000000"); } },
    { "a move to a name that climbs out", [&] { return CaptureStore::MoveFolderEx(Dir(""), u"00000001", Dir(""), u"../00000001"); } },
    { "a blank parent", [&] { return CaptureStore::DeleteFolder(u"  ", u"00000001"); } },
    { "images in a document folder", [&] { return CaptureStore::CreateImage(Dir("00000001"), u"00000003"); } },
    { "folders in a page folder", [&] { return CaptureStore::InsertFolder(Dir(page), u"00000001"); } },
    { "a document moved into a document", [&] { return CaptureStore::MoveFolder(Dir(""), u"00000002", Dir("00000001"), u"00000002"); } },
    { "a move into another batch", [&] {
        // The target page sits in the other folder's batch B2, not in B1.
        return CaptureStore::MoveImageEx(Dir(page), u"00000001", PathFromNative(other.Native("B2/00000001/00000001")), nullptr);
      } },
    { "removing an image that is not there", [&] { return CaptureStore::RemoveImage(Dir(page), u"00000004"); } },
    { "a document moved behind the last possible ID", [&] {
        // Moving after the page named 99999999 would need a number of more than eight digits, so
        // the move is refused.
        return CaptureStore::MoveFolderEx(Dir("00000001"), u"00000001", Dir("00000002"), u"99999999");
      } },
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Reset();
    // Stray preview files of image 5 make ID 5 count as taken, even with no .tif. They are written
    // before the snapshot, so they count as part of "nothing changed".
    m_folder.Write("B1/" + page + "/00000005.preview", "stray preview");
    auto before = Images();
    EXPECT_FALSE(c.run());
    EXPECT_EQ(Images(), before);
    // No aside folder or record file may be left next to the two documents.
    EXPECT_EQ(m_folder.Names("B1"), (std::set<std::string> { "00000001", "00000002" }));
  }
  EXPECT_EQ(other.Read("B2/00000001/00000001/00000001.tif"), "other batch");
}

// A primitive is one change of the batch: a step that fails undoes it, and a process that stops
// leaves the batch's record, which the store's next call carries out.
TEST_F(Primitives, AFailurePartWayLeavesTheFolderAsItWas) {
  const std::string page = "00000001/00000001";
  const Refusal cases[] = {
    { "insert a document", [&] { return CaptureStore::InsertFolder(Dir(""), u"00000001"); } },
    { "remove an image", [&] { return CaptureStore::RemoveImage(Dir(page), u"00000001"); } },
    { "move a document back", [&] { return CaptureStore::MoveFolderEx(Dir(""), u"00000002", Dir(""), u"00000001"); } },
    { "move a page to another document", [&] { return CaptureStore::MoveFolderEx(Dir("00000001"), u"00000001", Dir("00000002"), u"00000001"); } },
    { "create an image over stray files", [&] { return CaptureStore::CreateImage(Dir(page), u"00000005"); } },
    { "delete a document", [&] { return CaptureStore::DeleteFolder(Dir(""), u"00000001"); } },
  };
  for (const Refusal& c : cases) {
    Reset();
    m_folder.Write("B1/" + page + "/00000005.preview", "stray preview");
    auto before = Images();
    // A run with the hook and no injected fault counts the primitive's steps into
    // g_injection.calls, and gives the state the change should reach.
    g_injection = {};
    {
      HookScope hook;
      ASSERT_TRUE(c.run()) << c.what;
    }
    auto after = Images();
    int steps = g_injection.calls;
    for (int step = 0; step < steps; ++step) {
      for (int action : { 1, 2 }) {
        // Action 1 makes the chosen step fail, and action 2 stops the process there; each of the
        // counted steps is tried both ways.
        std::string how = std::string(c.what) + (action == 1 ? ": failing" : ": stopping") + " step " + std::to_string(step);
        Reset();
        m_folder.Write("B1/" + page + "/00000005.preview", "stray preview");
        g_injection = { step, true, action, 0 };
        {
          HookScope hook;
          EXPECT_FALSE(c.run()) << how;
        }
        // A failed step is undone within the call, so the batch matches the state before it.
        if (action == 1) {
          EXPECT_EQ(Images(), before) << how;
        } else {
          // A stop leaves the record, which this listing call carries out, so the batch ends up
          // like the finished change.
          Documents();  // the store's next call on the batch finishes the change
          EXPECT_EQ(Images(), after) << how;
        }
        EXPECT_FALSE(m_folder.Exists("B1/batch.intent")) << how;
      }
    }
  }
}

// A batch named like an ID: the store's own calls know its folder, so its documents are never
// taken for the batch.
TEST_F(Primitives, ABatchNamedLikeAnIdKeepsItsRecordInItsOwnFolder) {
  m_folder.MakeFolder("20261211/00000001/00000001");
  m_folder.MakeFolder("20261211/00000002");
  m_store.GetHelper().SetActiveBatch(u"20261211");
  // Stopping at the first step leaves the record of the insert.
  g_injection = { 0, true, 2, 0 };
  {
    HookScope hook;
    EXPECT_FALSE(m_store.InsertDocument(1));
  }
  // The record lies inside the batch named like an ID, not in the job root.
  EXPECT_TRUE(m_folder.Exists("20261211/batch.intent"));
  // Reading the documents finishes the insert: documents 1 to 3, with the old document 1, now 2,
  // still holding its page 1.
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 1, 2, 3 }));
  EXPECT_EQ(Pages(2), (std::vector<ULONG> { 1 }));
  // With the record gone, its batch file tells a direct call where the batch is.
  m_folder.Write("20261211/batch.info", "");
  // With no record left, the call on document 2's folder has to find the batch by its batch.info
  // file.
  EXPECT_TRUE(CaptureStore::RemoveFolder(m_folder.Wide("20261211/00000002"), u"00000001"));
  EXPECT_EQ(Pages(2), (std::vector<ULONG> {}));
  // Nothing is written to the job root, which would happen if the job root were taken for the
  // batch.
  EXPECT_FALSE(m_folder.Exists("batch.intent"));
}

// A batch the store has just made, named like an ID and without documents yet: a direct call
// finds it by its batch file, never taking the job root for the batch.
TEST_F(Primitives, AFreshBatchNamedLikeAnIdIsFoundByDirectCalls) {
  ASSERT_TRUE(m_store.CreateBatch(u"20261211"));
  // Documents are added by hand, so the batch has them but only its fresh batch file marks it as a
  // batch.
  m_folder.MakeFolder("20261211/00000001");
  m_folder.MakeFolder("20261211/00000002");
  g_injection = { 0, true, 2, 0 };
  {
    HookScope hook;
    // The stopped delete must put its record in the batch folder it was given.
    EXPECT_FALSE(CaptureStore::DeleteFolder(m_folder.Wide("20261211"), u"00000001"));
  }
  EXPECT_TRUE(m_folder.Exists("20261211/batch.intent"));
  EXPECT_EQ(m_folder.Names(""), (std::set<std::string> { "20261211", "B1" })) << "nothing of the batch in the job root";
  m_store.GetHelper().SetActiveBatch(u"20261211");
  // DeleteFolder leaves a gap, so once the record is carried out only document 2 remains.
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 2 })) << "the store's next call finishes the change";
  EXPECT_TRUE(CaptureStore::CreateFolder(m_folder.Wide("20261211"), u"00000003"));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 2, 3 }));
}

// A store call that ends in an exception (out of memory, in life) leaves nothing of itself on
// the thread: the next direct call finds its own batch.
TEST_F(Primitives, AnExceptionOutOfAStoreCallLeavesLaterDirectCallsSound) {
  Reset();
  // The hook throws in the middle of the store call, and the exception passes out of
  // DeleteDocument to the test.
  CQVBDEJournal::s_hook = [](int, bool) -> int { throw std::runtime_error("out of memory"); };
  EXPECT_THROW(m_store.DeleteDocument(1), std::runtime_error);
  CQVBDEJournal::s_hook = nullptr;
  EXPECT_TRUE(CaptureStore::CreateFolder(Dir(""), u"00000003"));
  EXPECT_EQ(Documents(), (std::vector<ULONG> { 2, 3 }));
  // By then no record of the interrupted delete is left behind.
  EXPECT_FALSE(m_folder.Exists("B1/batch.intent"));
}
