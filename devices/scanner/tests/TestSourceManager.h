#pragma once
// A source manager for the scanner tests, loaded as "TWAIN_32.DLL" from its own folder. Its one
// source answers the source's own capabilities and data types from a table that the test fills,
// and records every triplet it is sent. The test reaches the table through the exported
// TestSourceManagerTable, from the same loaded library as the engine.

#include "platform/twain/twain.h"

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

struct TestTriplet {
  TW_UINT32 dg;
  TW_UINT16 dat;
  TW_UINT16 msg;
  TW_UINT16 cap;   // for DAT_CAPABILITY, else 0
  TW_UINT32 value; // the one value set by DAT_CAPABILITY MSG_SET, else 0
  bool operator==(const TestTriplet&) const = default;
};

struct TestCamera {
  bool selectable { true };
  TW_UINT16 enabled { 1 };
  TW_FIX32 xResolution { 300, 0 };
  TW_FIX32 yResolution { 300, 0 };
  TW_UINT16 colorFlag { 0 };
};

struct TestSourceTable {
  std::recursive_mutex lock;

  // The source.
  std::string productName { "Test Camera Scanner" };
  std::string versionInfo { "1.0" };
  std::optional<std::string> modelString;   // the model data type; refused when empty
  std::optional<std::string> serialNumber;  // CAP_SERIALNUMBER
  bool shortSerialContainer { false };       // answer it in a block too small for a TW_STR255
  std::optional<TW_UINT16> duplex;           // CAP_DUPLEXENABLED
  TestCamera cameras[4];
  TW_UINT16 units { 0 };
  std::optional<TW_UINT16> transferOrderType;  // the array's item type; no array when empty
  std::vector<TW_UINT16> transferOrder;
  TW_UINT32 transferOrderClaimed { 0 };  // NumItems answered when not 0
  std::optional<TW_UINT16> paperSource;
  std::optional<TW_UINT16> currentProfile;
  std::optional<std::vector<BYTE>> profileBlock;  // the profile list's global block
  std::optional<std::vector<BYTE>> customData;    // DAT_CUSTOMDSDATA
  TW_UINT32 customDataClaimed { 0 };              // InfoLength answered when not 0
  std::map<TW_UINT16, TW_INT32> support;          // MSG_QUERYSUPPORT answers
  bool enableFails { false };
  bool enableQuietly { false };  // an enabled source that waits (no transfer ready)
  TW_UINT16 settingsClose { MSG_CLOSEDSOK };  // how the settings dialog ends

  // What it was sent.
  std::vector<TestTriplet> calls;
  std::vector<BYTE> settingsReceived;
  std::vector<DWORD> enablingThreads;
  HWND enableParent {};
  int selectedCamera { -1 };

  // Back to a source with four enabled cameras and nothing else; the record is emptied.
  void Reset();
};

inline void TestSourceTable::Reset() {
  std::lock_guard<std::recursive_mutex> hold(lock);
  TestSourceTable fresh;
  productName = fresh.productName;
  versionInfo = fresh.versionInfo;
  modelString.reset();
  serialNumber.reset();
  shortSerialContainer = false;
  duplex.reset();
  for (TestCamera& camera : cameras) camera = TestCamera {};
  units = 0;
  transferOrderType.reset();
  transferOrder.clear();
  transferOrderClaimed = 0;
  paperSource.reset();
  currentProfile.reset();
  profileBlock.reset();
  customData.reset();
  customDataClaimed = 0;
  support.clear();
  enableFails = false;
  enableQuietly = false;
  settingsClose = MSG_CLOSEDSOK;
  calls.clear();
  settingsReceived.clear();
  enablingThreads.clear();
  enableParent = {};
  selectedCamera = -1;
}

