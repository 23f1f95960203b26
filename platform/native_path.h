// NativePath: a path in the form the operating system takes it.
#pragma once

#include <string>

namespace tovik {

/// A path as the operating system takes it: bytes on POSIX, UTF-16 on Windows.
#ifdef _WIN32
using NativePath = std::wstring;
#else
using NativePath = std::string;
#endif

}  // namespace tovik
