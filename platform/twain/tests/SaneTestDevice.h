#pragma once
// A SANE configuration of its own for a test: a temporary folder holding a dll.conf that names
// only SANE's "test" backend and a test.conf with the settings given, which SANE_CONFIG_DIR points
// at while the object lives. SANE keeps the configuration folder it found first for the rest of the
// process, so every object of a process writes its settings into the same folder, made once and
// removed when the process ends. Pages are small (10 mm square at 50 dpi, 19 pixels, unless the settings say
// otherwise), so scans are quick.

#include <string>
#include <vector>

class SaneTestDevice {
public:
  // Lines of test.conf in addition to the defaults, e.g. "mode Color".
  explicit SaneTestDevice(const std::vector<std::string>& settings = {});
  ~SaneTestDevice();

  const std::string& Folder() const { return m_folder; }
  // The page that scanimage gives for the device with the same settings: the bytes after the
  // PNM header (rows top-down).
  std::vector<unsigned char> ReferenceScan(const std::string& device = "test:0") const;

private:
  std::string m_folder;
  std::string m_previous;
  bool m_hadPrevious { false };
};
