#pragma once
#pragma GCC visibility push(default)
// The rule for names of jobs (and of users and page setups): after trimming 1 to 20 characters,
// none of the 18 characters \ / : . ( ) [ ] { } * ? % & + - < >. Such a name is also a folder or
// file name, so the rule keeps it from naming "..", a path or an absolute folder. Batch names
// have a rule of their own (CQVBDEFS::IsValidBatchName).

#include "platform/core/wintypes.h"

BOOL QVCheckName(LPCWSTR name);
// The same rule with another longest length (page setups allow 50 characters).
BOOL QVCheckName(LPCWSTR name, int maxLength);
#pragma GCC visibility pop
