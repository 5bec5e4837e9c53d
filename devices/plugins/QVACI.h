#pragma once
#pragma GCC visibility push(default)
// The records of a plug-in's error and configuration interfaces, for x86-64 Linux. Every named
// entry point of these interfaces takes the session and one of these records (or null) and
// answers a BOOL. Configuration data crosses as a QVACI_DATA, which hands its block over rather
// than copying it.

#include <cstddef>

#include "devices/plugins/QVAPI.h"
#include "platform/sdk/QVACI_DATA.h"

// Names are at most 255 units and always end with a NUL.
struct QVACI_NAME_PARAM {
  WCHAR szName[QVAPI_TEXT_UNITS];
};

struct QVACI_DATANAME_PARAM {
  QVACI_DATA data;
  WCHAR szName[QVAPI_TEXT_UNITS];
};
static_assert(offsetof(QVACI_DATANAME_PARAM, szName) == 8);

struct QVACI_DATAWND_PARAM {
  QVACI_DATA data;
  HWND hWndParent;
};
static_assert(sizeof(QVACI_DATAWND_PARAM) == 16);

struct QVACI_2INT_PARAM {
  int n1;
  int n2;
};

struct QVACI_4INT_PARAM {
  int n1;
  int n2;
  int n3;
  int n4;
};

struct QVACI_ERROR_PARAM {
  DWORD dwCode;
  WCHAR szMessage[QVAPI_TEXT_UNITS];
};
static_assert(sizeof(QVACI_ERROR_PARAM) == 516);
#pragma GCC visibility pop
