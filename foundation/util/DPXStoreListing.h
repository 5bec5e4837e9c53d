#pragma once
#pragma GCC visibility push(default)
// Listings of the stores' folders: the workgroup's users, jobs and page setups, the ID stores (the
// screen layouts among them) and the batch store's tree of batches, documents, pages and images.
//
// Whoever may write a shared store may fill any of its folders with millions of names, and a
// listing that read them all would keep a program from its logon for as long as that takes. A
// listing reads no more names than a real store of its kind holds (DPXMostStoreNames) and refuses
// a folder of more: the store call that listed fails, never takes the folder for an empty one,
// and the refusal, naming the folder, stays for its caller to say (DPXGetListingRefusal).

#include "platform/core/CString.h"

#include <functional>
#include <string>
#include <vector>

enum class DPXStoreFolder {
  users,       // the workgroup's users: a folder per user
  userFolder,  // a user's own folder and those below it, searched for the profile
  jobs,        // the workgroup's jobs: a folder per job
  pageSetups,  // page setups: two files each
  ids,         // an ID store's root: an entry and, while it is locked, its lock file per ID
  workgroup,   // any other folder of the workgroup, searched for a name written in another case
  batches,     // a job root: a folder per batch
  documents,   // a batch folder: a folder per document besides the batch's own files
  pages,       // a document folder: a folder per page besides the document's own files
  images,      // a page folder: up to six files per image
};

// The most names a listing of a folder of the kind reads, of whatever kind (links and files that
// are no entry of the store count).
size_t DPXMostStoreNames(DPXStoreFolder kind);
// The names in the open folder as beneath::List gives them (sorted; links left out unless
// `keepLinks`), bounded by the kind. FALSE when the folder cannot be read; a folder of more names
// is refused with errno E2BIG and kept as this thread's refusal.
BOOL DPXListStoreFolder(int folder, DPXStoreFolder kind, std::vector<std::string>& names, bool keepLinks = false);
// The same as beneath::ForEachName walks a folder, keeping nothing.
BOOL DPXWalkStoreFolder(int folder, DPXStoreFolder kind, const std::function<bool(const char* name, unsigned char type)>& visit);

// The folder a store listing on this thread refused last, as the system finds it open (its path
// when it was refused), and the bound it passed; FALSE when no listing was refused since
// DPXClearListingRefusal. A caller clears it before the store call it will say the refusal of.
BOOL DPXGetListingRefusal(CString& folder, size_t& most);
void DPXClearListingRefusal();

// Test seam: the bound of a kind until it is set back; answers the bound it replaces.
size_t DPXSetMostStoreNames(DPXStoreFolder kind, size_t most);
#pragma GCC visibility pop
