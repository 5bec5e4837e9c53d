#pragma once
#pragma GCC visibility push(default)
// The devices SANE finds, listed by its scanimage program in a process of its own.
//
// Internal to the Still Image service.

#include <string>
#include <vector>

namespace qvsti {

struct SaneDevice {
  std::string name;
  std::string vendor;
  std::string model;
  std::string type;  // SANE's words: "flatbed scanner", "still camera", ...
};

// False when scanimage cannot be run, fails, or does not answer within its time.
bool ListSaneDevices(std::vector<SaneDevice>& devices);

// Reads scanimage's listing in the format ListSaneDevices asks for; lines that do not have
// every field are left out.
std::vector<SaneDevice> ParseSaneListing(const std::string& listing);

}  // namespace qvsti
#pragma GCC visibility pop
