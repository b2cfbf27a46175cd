// What a support bundle tells about the system the launcher runs on: the
// distribution, the kernel, the locale and the toolkit. Nothing that names
// the computer: its name is part of the registry store's pass phrase.
#pragma once

#include <string>

// Lines "key: value".
std::string DescribeSystem();

// Lines "key: value" about this program: its build, the digest of its
// executable, the toolkit, and the installed game's "Version".
std::string DescribeVersions();
