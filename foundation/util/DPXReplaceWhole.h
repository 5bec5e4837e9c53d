#pragma once
#pragma GCC visibility push(default)
// Replacing an entry of a store (a job's folder, an ID-store entry, a screen layout) as a whole by
// a copy built beside it, and putting right what a replacement that was killed halfway left.
//
// The one step exchanges the built copy with the entry (renameat2's RENAME_EXCHANGE). A file
// system that cannot exchange two names (network file systems refuse the flag, or every flag of
// renameat2) gets two renames instead: the entry steps aside, then the copy takes its name. A
// process killed between them leaves the entry only under its aside name, so every store calls
// DPXRecoverReplacements under its lock before it lists, reads or changes an entry: an aside
// with nothing at its entry's name goes back there, and the copies, asides and temporary files of
// dead replacements go. The caller holds the store's lock (for the whole store or for the entry)
// across both, so that no other writer moves these names meanwhile and every leftover found
// under the lock is a dead writer's.
//
// The names beside an entry `name`, none of which is an entry's name in any store:
//   name.new-<pid>-<n>   a copy being built (after an exchange: what the entry was)
//   name.old-<pid>-<n>   the entry stepped aside
//   .name.<pid>.<n>.tmp  a file being written (platform/core/beneath.h)
// Earlier versions named them name.new-<8 hex digits>, name.old-<8 hex digits> (jobs) and
// .name.<pid>.<n>.new, .name.<pid>.<n>.old (ID-store entries); those are recognised as well.

#include "foundation/util/DPXStoreListing.h"
#include "platform/core/wintypes.h"

#include <map>
#include <string>
#include <vector>

// A new, empty folder beside `name` in the open folder `folder` for a copy to be built in: its name
// in `built`, and the folder opened (-1 and an empty `built` on failure).
int DPXMakeReplacementFolder(int folder, const std::string& name, std::string& built);

// Puts the copy built at `built` in the open folder (open at `builtHeld`) in place of `name`, as
// a whole, whatever the file system offers, and syncs the folder. What stood at `name` goes: the
// entry the caller found there (open at `held`, -1 when there was none) through that descriptor,
// a link or a file as itself; any other folder put at the name meanwhile is left beside it. On
// failure the copy is removed and `name` keeps what it held.
BOOL DPXReplaceWholeAt(int folder, const std::string& built, int builtHeld, const std::string& name, int held);

// What a name in a store's folder is to replacements.
enum class DPXReplacementLeftover { none, copy, aside, temporary };
// Which leftover `name` is, and the entry's name it was made for.
DPXReplacementLeftover DPXReplacementLeftoverOf(const std::string& name, std::string& entry);
// The leftovers in the open folder (a folder of the kind `kind`, listed within its bound), by the
// entry's name they were made for. FALSE when the folder could not be listed.
BOOL DPXFindReplacementLeftovers(int folder, DPXStoreFolder kind, std::map<std::string, std::vector<std::string>>& leftovers);
// Puts right what dead replacements of `entry` left (`leftovers`, as found above): with nothing at
// `entry`, the aside it was moved to last goes back (the copy being built may be unfinished and
// never takes the name); then the other asides and the copies go (folders through a descriptor,
// never through a link), and the temporary files, only plain files. A link, a pipe or a device at
// such a name is no leftover and stays. The caller holds the lock under which `entry` is replaced.
void DPXRecoverReplacement(int folder, const std::string& entry, const std::vector<std::string>& leftovers);
// The same for every entry in the open folder, for a caller that holds the whole store's lock.
BOOL DPXRecoverReplacements(int folder, DPXStoreFolder kind);
#pragma GCC visibility pop
