/*
 * Opens the file or creates it, shared for reading, writing and deletion, then maps its first size
 * bytes through an unnamed file mapping. The handle, the mapping and the view are kept so the
 * destructor can release them in reverse order.
 */
#include "tools/host/SharedFileView.h"

#include <windows.h>

namespace kestrova::host
{
SharedFileView::SharedFileView (const juce::File& path, std::size_t sizeIn) : size (sizeIn)
{
    path.getParentDirectory().createDirectory();
    HANDLE handle = ::CreateFileW (path.getFullPathName().toWideCharPointer(), GENERIC_READ | GENERIC_WRITE,
                                   FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                                   FILE_ATTRIBUTE_NORMAL, nullptr);

    if (handle == INVALID_HANDLE_VALUE)
        return;

    // The handle is stored in the integer field shared with the POSIX build; the destructor casts
    // it back.
    file = (juce::int64) (juce::pointer_sized_int) handle;

    // A mapping larger than its file grows the file with zeros; a file that is long enough keeps
    // its bytes.
    mapping = ::CreateFileMappingW (handle, nullptr, PAGE_READWRITE, 0, (DWORD) size, nullptr);

    // A failed mapping or view leaves view null, and callers see that through data().
    if (mapping != nullptr)
        view = ::MapViewOfFile (static_cast<HANDLE> (mapping), FILE_MAP_ALL_ACCESS, 0, 0, size);
}

SharedFileView::~SharedFileView()
{
    if (view != nullptr)
        ::UnmapViewOfFile (view);

    if (mapping != nullptr)
        ::CloseHandle (static_cast<HANDLE> (mapping));

    if (file != -1)
        ::CloseHandle ((HANDLE) (juce::pointer_sized_int) file);
}
} // namespace kestrova::host
