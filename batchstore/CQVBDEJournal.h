#pragma once
#pragma GCC visibility push(default)
// Internal to the batch store: not part of the kernel's interface.
//
// CQVBDEJournal: the intent record of a batch, which makes every change of the batch's tree
// (inserting, removing, moving, splitting, merging, deleting) all or nothing.
//
// An operation is first planned as a list of steps, each of which changes one entry atomically
// or can tell from the disk whether it is done: a folder renamed, an image's files renamed, an
// empty folder or image made. Deleting is a rename into the batch's trash folder, so that it can
// be undone too. The plan is written to "batch.intent" in the batch folder (beside it first, then
// renamed into place, so that a record is always whole) before the first step, and the number of
// steps done is written into the record after each one. Then:
//   - a step that fails undoes the steps done so far, last first, and the record is removed: the
//     batch is as it was;
//   - a process that dies leaves the record; the next operation on the batch (under the batch's
//     lock) finishes the plan, or finishes undoing it when it died while undoing. The one step
//     that may have run without being counted is recognised from the disk: its source is gone and
//     its target there.
// The trash is emptied once the record is gone, and whenever a batch without a record still has
// one. All paths in a plan are relative to the batch folder.
//
// Every step works below the batch folder, which the caller holds open, and steps through the names of its paths
// one at a time without following a link: whoever may write a shared batch could plant a link in
// it that leads to another user's files. A step that meets a link fails.
//
// A record is read only when it is a plain file of at most kMaxRecordSize bytes, opened without
// waiting (a pipe planted in its place is refused). A record that cannot be read or carried out
// (damaged, larger than that, a path in it that is not a plain path below the batch, or one that
// passes a link or reaches a link where the batch has one) is never acted on: it is set aside as "batch.intent.damaged" (".2", ".3", ...
// when that is taken) for someone to look at, and the batch stays as it is. The batch can be read
// again at once; its tree is changed again only once its owner has removed the records set aside.

#include "platform/core/wintypes.h"

#include <string>
#include <vector>

class CQVBDEJournal {
public:
  enum : char { stepMoveFolder = 'F', stepMoveImage = 'I', stepMakeFolder = 'D', stepMakeImage = 'T' };
  struct Step {
    char kind { stepMoveFolder };
    std::string from;  // the entry moved (an image by its path without extension); empty for makes
    std::string to;    // the new place, or the entry made
  };

  // The batch folder, open: the caller's, kept open while the record is in use.
  explicit CQVBDEJournal(int batchFolder) : m_batch(batchFolder) {}
  ~CQVBDEJournal() = default;
  CQVBDEJournal(const CQVBDEJournal&) = delete;
  CQVBDEJournal& operator=(const CQVBDEJournal&) = delete;

  // Finishes or undoes what an interrupted operation left, then empties the trash. TRUE when the
  // batch is in order; FALSE when a step could not be redone or undone (the record stays), or
  // (ERROR_FILE_CORRUPT) when a damaged record was found and set aside. Never throws.
  BOOL Recover();
  // Runs the plan as one operation. FALSE when it was undone (or could not be: then the record
  // stays for the next Recover), or (ERROR_FILE_CORRUPT) while a damaged record lies set aside.
  BOOL Run(const std::vector<Step>& steps);
  // A new, unused place in the trash folder for an entry to be deleted (made when missing).
  BOOL TrashPlace(std::string& place);
  // Deletes the trash folder with all it holds.
  void EmptyTrash();
  // The batch folder; -1 when the caller had none.
  int Batch() const { return m_batch; }

  // Test seam, called before each step runs (after == false) and after it ran (after == true,
  // before it is counted): 0 goes on, 1 makes the step fail, 2 stops everything at once and leaves
  // the record as a process that died would.
  using Hook = int (*)(int step, bool after);
  static Hook s_hook;
  static constexpr const char* kRecordName = "batch.intent";
  static constexpr const char* kTrashName = "batch.trash";
  static constexpr const char* kDamagedName = "batch.intent.damaged";
  // A record is written whole under a name of its own with this prefix, then renamed into place.
  static constexpr const char* kFreshPrefix = "batch.intent.new-";
  // The largest record read: a plan of over a million renames (a step takes 30 to 60 bytes). Run
  // refuses a larger plan (ERROR_NOT_SUPPORTED) before anything moves, and Recover sets a larger
  // record aside as damaged without reading it.
  static constexpr size_t kMaxRecordSize = size_t(64) << 20;

private:
  enum class Outcome { done, failed, stopped };
  // Runs the steps from `next` on; each step finds from the disk whether it is done already.
  Outcome RunFrom(const std::vector<Step>& steps, int fd, size_t next);
  BOOL Undo(const std::vector<Step>& steps, int fd, size_t doneCount);
  BOOL Redo(const Step& step);
  BOOL Revert(const Step& step);
  BOOL WriteProgress(int fd, char direction, size_t count) const;
  // Reads the record open at fd.
  BOOL ReadRecord(int fd, std::vector<Step>& steps, char& direction, size_t& count) const;
  // Whether every path of the plan stays clear of links: FALSE when a name on the way, or a
  // folder a step moves or makes, is a link.
  BOOL AvoidsLinks(const std::vector<Step>& steps);
  // Recover's work on a record that is there; throws what the steps throw.
  BOOL ReplayRecord(bool& damaged);
  // Moves the record out of the way under a name of its own; FALSE when no name is free.
  BOOL SetAside();
  BOOL HasDamaged() const;
  // Deletes the records that writers who died left half written.
  void RemoveFreshRecords();

  int m_batch { -1 };
  unsigned m_trashCounter { 0 };
  size_t m_failedAt { 0 };
};
#pragma GCC visibility pop
