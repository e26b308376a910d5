/*
 * Converts with the system's UTF-8 conversion into a buffer sized for the worst case, then trims
 * it to the written length; a failed conversion gives an empty string.
 */
#include "platform/WideText.h"

#include <windows.h>

namespace kestrova::platform
{
std::wstring wideFromUtf8 (const std::string& utf8)
{
    std::wstring out (utf8.size(), L'\0');
    out.resize ((std::size_t) ::MultiByteToWideChar (CP_UTF8, 0, utf8.data(), (int) utf8.size(), out.data(), (int) out.size()));
    return out;
}

std::string utf8FromWide (const std::wstring& wide)
{
    // Three bytes per UTF-16 unit is the most UTF-8 needs for one unit.
    std::string out (wide.size() * 3, '\0');
    out.resize ((std::size_t) ::WideCharToMultiByte (CP_UTF8, 0, wide.data(), (int) wide.size(), out.data(), (int) out.size(),
                                                     nullptr, nullptr));
    return out;
}
} // namespace kestrova::platform
