/*
 * Answers whether folder/first/second is a folder from listings read once per native path and kept
 * in m_listings. The root is resolved on the first question only, with trailing separators
 * dropped. Find takes the entry of exactly the asked name, else the byte-smallest entry whose
 * folded name matches; a link or an entry of unknown type is checked with stat.
 */
#include "viewer/model/CIBSFolderListing.h"

#include "platform/core/CString.h"
#include "platform/core/paths.h"

#include <dirent.h>
#include <sys/stat.h>

CIBSFolderListing::CIBSFolderListing(LPCWSTR folder) : m_strFolder(folder ? folder : u"") {}

const CIBSFolderListing::Listing& CIBSFolderListing::ListingOf(const std::string& native) {
  const auto known = m_listings.find(native);
  if (known != m_listings.end()) return known->second;
  // The entry is made even when the folder cannot be opened, so an unreadable folder stays empty
  // and is not listed again.
  Listing& listing = m_listings[native];
  if (DIR* dir = ::opendir(native.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string_view name(entry->d_name);
      if (name == "." || name == "..") continue;
      listing.push_back({std::string(name), FoldedName(name), entry->d_type});
    }
    ::closedir(dir);
  }
  return listing;
}

const CIBSFolderListing::Entry* CIBSFolderListing::Find(const Listing& listing, std::u16string_view name) {
  const std::string native = PathToNative(CString(name));
  const std::u16string wanted = FoldedName(native);
  const Entry* found = nullptr;
  for (const Entry& entry : listing) {
    // An exact name wins at once over any case-folded match.
    if (entry.name == native) return &entry;
    if (entry.folded == wanted && (!found || entry.name < found->name)) found = &entry;
  }
  return found;
}

bool CIBSFolderListing::HasFolder(std::u16string_view first, std::u16string_view second) {
  if (!m_bResolved) {
    m_native = ResolvePath(CString(m_strFolder));
    while (m_native.size() > 1 && m_native.back() == '/') m_native.pop_back();
    m_bResolved = true;
  }
  if (m_native.empty()) return false;
  const Entry* outer = Find(ListingOf(m_native), first);
  if (!outer) return false;
  const std::string outerPath = m_native + "/" + outer->name;
  const Entry* inner = Find(ListingOf(outerPath), second);
  if (!inner) return false;
  if (inner->type == DT_DIR) return true;
  // Entries of other types, such as plain files, are not folders; links and unknown types are
  // settled by stat, which follows the link.
  if (inner->type != DT_LNK && inner->type != DT_UNKNOWN) return false;
  struct stat target;
  return ::stat((outerPath + "/" + inner->name).c_str(), &target) == 0 && S_ISDIR(target.st_mode);
}
