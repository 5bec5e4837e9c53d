#include "SaneTestDevice.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

// The process's configuration folder.
class ProcessFolder {
public:
  ProcessFolder() {
    char pattern[] = "/tmp/qv-sane-XXXXXX";
    if (!mkdtemp(pattern)) throw std::runtime_error("no temporary folder");
    path = pattern;
  }
  ~ProcessFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
  std::string path;
};

}  // namespace

SaneTestDevice::SaneTestDevice(const std::vector<std::string>& settings) {
  static const ProcessFolder folder;
  m_folder = folder.path;
  std::ofstream(m_folder + "/dll.conf") << "test\n";
  std::ofstream conf(m_folder + "/test.conf");
  conf << "number_of_devices 2\nresolution 50.0\ntl_x 0.0\ntl_y 0.0\nbr_x 10.0\nbr_y 10.0\n";
  for (const std::string& line : settings) conf << line << "\n";
  conf.close();
  if (const char* previous = std::getenv("SANE_CONFIG_DIR")) {
    m_previous = previous;
    m_hadPrevious = true;
  }
  setenv("SANE_CONFIG_DIR", m_folder.c_str(), 1);
}

SaneTestDevice::~SaneTestDevice() {
  if (m_hadPrevious)
    setenv("SANE_CONFIG_DIR", m_previous.c_str(), 1);
  else
    unsetenv("SANE_CONFIG_DIR");
}

std::vector<unsigned char> SaneTestDevice::ReferenceScan(const std::string& device) const {
  const std::string out = m_folder + "/reference.pnm";
  // scanimage may hang when the device's reader thread is cancelled at a bad moment (the reason
  // the platform core keeps cancellation deferred); such a run is ended and made again.
  const std::string command = "SANE_CONFIG_DIR='" + m_folder + "' timeout 30 scanimage -d " + device +
                              " --format=pnm > '" + out + "' 2>/dev/null";
  int status = -1;
  for (int attempt = 0; attempt < 3 && status != 0; ++attempt) status = std::system(command.c_str());
  if (status != 0) return {};
  std::ifstream in(out, std::ios::binary);
  // Header fields, skipping the comment lines scanimage writes between them.
  auto field = [&in]() {
    std::string token;
    while (in >> token && token[0] == '#') in.ignore(1 << 16, '\n');
    return token;
  };
  const std::string magic = field();
  const int width = std::stoi(field());
  field();
  if (magic != "P4") field();
  in.get();  // the one white-space character before the samples
  std::vector<unsigned char> bytes {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Bits past a bitonal row's last pixel are the device's noise; sources clear them.
  if (magic == "P4" && width % 8) {
    const size_t stride = static_cast<size_t>(width + 7) / 8;
    for (size_t at = stride - 1; at < bytes.size(); at += stride)
      bytes[at] &= static_cast<unsigned char>(0xFF << (8 - width % 8));
  }
  return bytes;
}
