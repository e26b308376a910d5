/*
 * Checks on Windows that the object NamedSharedMemory makes is the file mapping the system's own
 * wide-character calls reach under the prefixed name, with bytes shared both ways. It also checks
 * that attaching to a mapping created elsewhere works only when the requested view fits in that
 * mapping's pages. systemName gives the wide name those calls take.
 */
#include "platform/NamedSharedMemory.h"
#include "tests/platform/NamedSharedMemoryTestSupport.h"

#include <gtest/gtest.h>
#include <string>
#include <windows.h>

using kestrova::platform::NamedSharedMemory;
using kestrova::testing::NamedSharedMemoryTest;

namespace
{
std::wstring systemName (const std::string& name)
{
    const auto narrow = kestrova::platform::sharedMemoryObjectName (name);
    // Widens char by char, which leaves ASCII names unchanged.
    return std::wstring (narrow.begin(), narrow.end());
}
} // namespace

// Other programs (and other builds of these plug-ins) meet the object through the system's own
// calls under its "Local\" name, both ways round.
TEST_F (NamedSharedMemoryTest, IsTheNamedFileMappingInTheLocalNamespace)
{
    NamedSharedMemory ours ("Local\\QZSharedAudioBus_v8", 142400);
    ASSERT_TRUE (ours.isAttached());
    // The last byte, read back through the other view, shows that the whole size is shared.
    bytesOf (ours)[142399] = 21;

    const auto name = systemName ("Local\\QZSharedAudioBus_v8");
    // The test prefix goes after "Local\", not in front of it.
    EXPECT_EQ (name, L"Local\\" + std::wstring (names.prefix.begin(), names.prefix.end()) + L"QZSharedAudioBus_v8");
    HANDLE theirs = ::OpenFileMappingW (FILE_MAP_ALL_ACCESS, FALSE, name.c_str());
    ASSERT_NE (theirs, nullptr);
    auto* view = static_cast<uint8_t*> (::MapViewOfFile (theirs, FILE_MAP_ALL_ACCESS, 0, 0, 142400));
    ASSERT_NE (view, nullptr);
    EXPECT_EQ (view[142399], 21);
    // Writing through their view and reading through ours checks the other direction.
    view[0] = 22;
    EXPECT_EQ (bytesOf (ours)[0], 22);
    ::UnmapViewOfFile (view);
    ::CloseHandle (theirs);
}

TEST_F (NamedSharedMemoryTest, MapsAMappingAnotherProgramCreatedWhenItsPagesHoldTheView)
{
    // Mappings come in whole pages: a view fits up to the end of the last one.
    struct Case { DWORD created, requested; bool attaches; };
    // With 4096-byte pages, a 64-byte mapping holds a 48-byte view and a 48-byte mapping holds a
    // 64-byte view, since each fills a whole page, but 8192 bytes pass the end of a 4096-byte
    // mapping.
    for (const auto& c : { Case { 4096, 8192, false }, Case { 64, 48, true }, Case { 4, 4, true }, Case { 48, 64, true } })
    {
        HANDLE theirs = ::CreateFileMappingW (INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, c.created,
                                              systemName ("Local\\QZtovrel17_ParamSync_v4").c_str());
        ASSERT_NE (theirs, nullptr);

        NamedSharedMemory ours ("Local\\QZtovrel17_ParamSync_v4", c.requested);
        EXPECT_EQ (ours.isAttached(), c.attaches) << c.created << " / " << c.requested;
        // size() reports the requested bytes, not the mapping's size, and 0 when not attached.
        EXPECT_EQ (ours.size(), c.attaches ? c.requested : 0u);
        ::CloseHandle (theirs);
    }
}
