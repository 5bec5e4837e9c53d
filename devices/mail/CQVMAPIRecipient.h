#pragma once
#pragma GCC visibility push(default)
// CQVMAPIRecipient: one recipient of a mail, an address and the name shown for it.

#include "platform/core/CString.h"

class CQVMAPIRecipient {
public:
  CQVMAPIRecipient() = default;
  explicit CQVMAPIRecipient(LPCWSTR address) : m_strAddress(address) {}
  CQVMAPIRecipient(LPCWSTR name, LPCWSTR address) : m_strAddress(address), m_strName(name) {}

  // Empties address and name.
  void Initialize() {
    m_strAddress.Empty();
    m_strName.Empty();
  }

  CString m_strAddress;
  CString m_strName;
};
#pragma GCC visibility pop
