#pragma once

// Windows only: text between UTF-8 (ours) and UTF-16 (the system's wide calls). Invalid input
// converts as the system's conversion replaces it.

#include <string>

namespace kestrova::platform
{
std::wstring wideFromUtf8 (const std::string& utf8);
std::string utf8FromWide (const std::wstring& wide);
} // namespace kestrova::platform
