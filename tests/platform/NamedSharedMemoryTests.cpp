/*
 * Tests NamedSharedMemory within one process and across ProbeProcess children. A new object starts
 * zero-filled and writes are shared between holders. A leading "Local\" is ignored, content lasts
 * while any holder remains, and it is fresh once all holders have closed or been killed. The size
 * of an existing object decides whether a later open maps it, bad names and sizes are refused, and
 * the name prefix shapes the system object name.
 */
#include "platform/NamedSharedMemory.h"
#include "tests/platform/NamedSharedMemoryTestSupport.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#if ! defined(_WIN32)
#include <unistd.h>
#endif

using kestrova::platform::NamedSharedMemory;
using kestrova::testing::NamedSharedMemoryTest;
using kestrova::testing::ProbeProcess;

TEST_F (NamedSharedMemoryTest, CreatesZeroFilledAndSharesWritesBetweenHolders)
{
    NamedSharedMemory first ("Local\\QZBus", 142400);
    ASSERT_TRUE (first.isAttached());
    EXPECT_EQ (first.size(), 142400u);
    EXPECT_TRUE (allZero (first));

    // Writing the last byte (size 142400 minus one) shows that the whole requested length is
    // mapped, not just its start.
    bytesOf (first)[142399] = 7;
    NamedSharedMemory second ("Local\\QZBus", 142400);
    ASSERT_TRUE (second.isAttached());
    EXPECT_EQ (bytesOf (second)[142399], 7);

    // Writing through the second holder checks sharing in the other direction.
    bytesOf (second)[0] = 9;
    EXPECT_EQ (bytesOf (first)[0], 9);
}

TEST_F (NamedSharedMemoryTest, LocalNamespacePartIsNotPartOfTheName)
{
    // Both handles reach the same 4-byte object, as byte 3 shows.
    NamedSharedMemory withNamespace ("Local\\QZCounter", 4);
    NamedSharedMemory without ("QZCounter", 4);
    ASSERT_TRUE (withNamespace.isAttached() && without.isAttached());
    bytesOf (withNamespace)[3] = 42;
    EXPECT_EQ (bytesOf (without)[3], 42);
}

TEST_F (NamedSharedMemoryTest, StartsFreshOnceEveryHolderHasClosed)
{
    {
        NamedSharedMemory first ("Fresh", 64);
        NamedSharedMemory second ("Fresh", 64);
        bytesOf (first)[10] = 1;
    }
    // Both earlier holders were destroyed at the end of the inner block, so byte 10 must read zero
    // again.
    NamedSharedMemory next ("Fresh", 64);
    ASSERT_TRUE (next.isAttached());
    EXPECT_TRUE (allZero (next));
}

TEST_F (NamedSharedMemoryTest, KeepsContentWhileOneHolderRemains)
{
    auto first = std::make_unique<NamedSharedMemory> ("Kept", 64);
    NamedSharedMemory second ("Kept", 64);
    bytesOf (second)[5] = 5;
    // The first holder goes away while the second keeps the object, so the third still sees byte
    // 5.
    first.reset();
    NamedSharedMemory third ("Kept", 64);
    EXPECT_EQ (bytesOf (third)[5], 5);
}

TEST_F (NamedSharedMemoryTest, SizeOfAnExistingObjectDecidesWhetherItMaps)
{
    struct Case { std::size_t existing, requested; };
    // Each pair gives the existing size and then the requested size: equal, one byte short, far
    // short, larger than asked (64 for 48) and far too small. For 64/48, a successful attach
    // reports size 48 and reads the holder's 3 at byte 0.
    for (const auto& c : { Case { 142400, 142400 }, Case { 142399, 142400 }, Case { 139264, 142400 },
                           Case { 64, 48 }, Case { 4, 64 } })
    {
        // The holder creates the object first, so the open below finds an existing one. The holder
        // is destroyed each iteration, so the next case starts fresh.
        NamedSharedMemory holder ("Sized", c.existing);
        ASSERT_TRUE (holder.isAttached());
        bytesOf (holder)[0] = 3;

        const bool attaches = kestrova::testing::viewFits (c.existing, c.requested);
        NamedSharedMemory other ("Sized", c.requested);
        EXPECT_EQ (other.isAttached(), attaches) << c.existing << " / " << c.requested;
        EXPECT_EQ (other.size(), attaches ? c.requested : 0u);
        if (attaches)
            EXPECT_EQ (bytesOf (other)[0], 3);
        else
            EXPECT_EQ (other.data(), nullptr);
    }
}

TEST_F (NamedSharedMemoryTest, RefusesUnusableNamesAndSizes)
{
    // These are refused: an empty name, the namespace alone, a forward slash anywhere, and a
    // backslash other than the one after "Local".
    for (const auto* name : { "", "Local\\", "a/b", "Local\\QZ/x", "a\\b" })
        EXPECT_FALSE (NamedSharedMemory (name, 16).isAttached()) << name;

    EXPECT_FALSE (NamedSharedMemory ("ZeroSize", 0).isAttached());
    EXPECT_FALSE (NamedSharedMemory (std::string (300, 'n'), 16).isAttached());
}

TEST (SharedMemoryNamePrefix, AcceptsOnlyShortWordCharacters)
{
    struct Case { std::string prefix; bool accepted; };
    // A prefix is accepted only if it is at most 32 characters of letters, digits and underscores.
    // The empty prefix is accepted, and non-ASCII bytes are refused.
    for (const auto& c : { Case { "", true }, Case { "abc_XYZ_019", true }, Case { std::string (32, 'a'), true },
                           Case { std::string (33, 'a'), false }, Case { "a-b", false }, Case { "a/b", false },
                           Case { "a.b", false }, Case { "a b", false }, Case { "\xc3\xa4", false } })
        EXPECT_EQ (kestrova::platform::isAcceptableSharedMemoryNamePrefix (c.prefix), c.accepted) << c.prefix;

    ASSERT_TRUE (kestrova::platform::setSharedMemoryNamePrefix ("p1_"));
    // The refused prefix must leave "p1_" in place.
    EXPECT_FALSE (kestrova::platform::setSharedMemoryNamePrefix ("bad/prefix"));
    EXPECT_EQ (kestrova::platform::sharedMemoryNamePrefix(), "p1_");
#if defined(_WIN32)
    // On Windows the "Local\" namespace stays, followed by the prefix and the name.
    const std::string expected = "Local\\p1_QZSharedAudioBus_v8";
#else
    // On POSIX the "Local\" part is dropped, and the name is scoped by the effective user ID and
    // the prefix.
    const std::string expected = "/kestrova." + std::to_string (::geteuid()) + ".p1_QZSharedAudioBus_v8";
#endif
    EXPECT_EQ (kestrova::platform::sharedMemoryObjectName ("Local\\QZSharedAudioBus_v8"), expected);
    // Clearing the prefix keeps it from leaking into later tests.
    kestrova::platform::setSharedMemoryNamePrefix ("");
}

// ---- Across real processes -------------------------------------------------------------------

TEST_F (NamedSharedMemoryTest, SecondProcessSeesTheFirstOnesWrites)
{
    ProbeProcess writer, reader;
    // Each ask sends one command to a child process and returns its reply line.
    ASSERT_EQ (writer.ask ("open Local\\QZShared 4096"), "ok 0");
    ASSERT_EQ (writer.ask ("write 0 4095 77"), "ok");
    ASSERT_EQ (reader.ask ("open Local\\QZShared 4096"), "ok 0");
    EXPECT_EQ (reader.ask ("read 0 4095"), "77");

    // This process joins the object that the children hold, and its write at byte 1 reaches the
    // reader child.
    NamedSharedMemory here ("Local\\QZShared", 4096);
    ASSERT_TRUE (here.isAttached());
    bytesOf (here)[1] = 12;
    EXPECT_EQ (reader.ask ("read 0 1"), "12");
}

TEST_F (NamedSharedMemoryTest, NextProcessStartsFreshAfterEveryHolderLeft)
{
    // Killed holders cannot close their handles, yet the next process must still find zeros, just
    // as after a normal close.
    struct Case { const char* name; bool killHolders; };
    for (const auto& c : { Case { "Closed", false }, Case { "Killed", true } })
    {
        {
            ProbeProcess first, second;
            ASSERT_EQ (first.ask (std::string ("open ") + c.name + " 256"), "ok 0");
            ASSERT_EQ (second.ask (std::string ("open ") + c.name + " 256"), "ok 0");
            ASSERT_EQ (first.ask ("write 0 100 1"), "ok");
            ASSERT_EQ (second.ask ("write 0 200 2"), "ok");
            if (c.killHolders)
            {
                first.kill();
                second.kill();
            }
        }

        ProbeProcess next;
        ASSERT_EQ (next.ask (std::string ("open ") + c.name + " 256"), "ok 0");
        EXPECT_EQ (next.ask ("read 0 100"), "0") << c.name;
        EXPECT_EQ (next.ask ("read 0 200"), "0") << c.name;
    }
}

TEST_F (NamedSharedMemoryTest, SmallerObjectHeldByAnotherProcessStaysUnattached)
{
    ProbeProcess holder;
    // A child holds the object at a size from tooSmallFor, and asking for 142400 here must fail.
    ASSERT_EQ (holder.ask ("open Local\\QZSharedAudioBus_v8 " + std::to_string (kestrova::testing::tooSmallFor (142400))), "ok 0");
    EXPECT_FALSE (NamedSharedMemory ("Local\\QZSharedAudioBus_v8", 142400).isAttached());

    ProbeProcess larger;
    ASSERT_EQ (larger.ask ("open Local\\QZBig 8192"), "ok 0");
    ASSERT_EQ (larger.ask ("write 0 4095 5"), "ok");
    // An existing 8192-byte object mapped at 4096 reports 4096 and sees byte 4095 as written by
    // the other process.
    NamedSharedMemory mapped ("Local\\QZBig", 4096);
    ASSERT_TRUE (mapped.isAttached());
    EXPECT_EQ (mapped.size(), 4096u);
    EXPECT_EQ (bytesOf (mapped)[4095], 5);
}

TEST_F (NamedSharedMemoryTest, ManyProcessesOpeningAndClosingAtOnceLeaveNothingBehind)
{
    std::vector<std::unique_ptr<ProbeProcess>> probes;
    for (int i = 0; i < 8; ++i)
        probes.push_back (std::make_unique<ProbeProcess>());

    for (int round = 0; round < 20; ++round)
    {
        // Each loop sends to all probes before reading any reply, so the eight opens and closes
        // overlap. TearDown then checks that 20 such rounds left no objects behind.
        for (auto& probe : probes)
            probe->send ("open Churn 128");
        for (auto& probe : probes)
            ASSERT_EQ (probe->receive(), "ok " + std::to_string (round));
        for (auto& probe : probes)
            probe->send ("close " + std::to_string (round));
        for (auto& probe : probes)
            ASSERT_EQ (probe->receive(), "ok");
    }
}
