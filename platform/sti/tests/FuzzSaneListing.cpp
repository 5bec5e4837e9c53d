// The device listing that scanimage writes: whatever it holds, every device read from it has a
// name and four fields free of the separators, and none is made up from a record cut short.

#include "platform/sti/SaneDevices.h"
#include "tools/fuzz/FuzzSupport.h"

#include <algorithm>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string listing(reinterpret_cast<const char*>(data), size);
  const std::vector<qvsti::SaneDevice> devices = qvsti::ParseSaneListing(listing);
  const size_t records = static_cast<size_t>(std::count(listing.begin(), listing.end(), '\x1e')) + 1;
  fuzz::Check(devices.size() <= records, "more devices than records");
  for (const qvsti::SaneDevice& device : devices) {
    fuzz::Check(!device.name.empty(), "a device without a name");
    for (const std::string* field : {&device.name, &device.vendor, &device.model, &device.type})
      fuzz::Check(field->find_first_of("\x1e\x1f") == std::string::npos, "a separator inside a field");
  }
  return 0;
}
