/*
 * Test plumbing shared by the send tests. A gtest global environment keeps a JUCE GUI initialiser
 * alive for the whole run, and FakeMillisecondCounter routes the platform's millisecond counter
 * and wall clock to static fields that tests move by hand. usePrivateSharedMemory and prepare set
 * up a processor the way a host would, and stateXml decodes a saved state back into XML.
 */
#include "tests/send_edition/SendTestSupport.h"

#include "platform/Clocks.h"
#include "platform/NamedSharedMemory.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace kestrova::test
{
namespace
{
// Free functions are used so they can be installed as clock overrides. They read the static fields
// at each call, so writes to now or wallNow take effect at once.
uint32_t fakeCounter() { return FakeMillisecondCounter::now; }
int64_t fakeWallClock() { return FakeMillisecondCounter::wallNow; }

class JuceEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { juce = std::make_unique<juce::ScopedJuceInitialiser_GUI>(); }
    void TearDown() override { juce.reset(); }

private:
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> juce;
};

// The environment is registered during static initialisation, and gtest takes ownership of it.
// JUCE is therefore initialised before the first test and shut down after the last.
[[maybe_unused]] auto* const juceEnvironment = ::testing::AddGlobalTestEnvironment (new JuceEnvironment);
} // namespace

FakeMillisecondCounter::FakeMillisecondCounter()
{
    platform::ClockOverrides overrides;
    overrides.millisecondCounter = &fakeCounter;
    overrides.wallClockMs = &fakeWallClock;
    platform::setClockOverrides (overrides);
}

// Passing empty overrides hands both clocks back to the platform.
FakeMillisecondCounter::~FakeMillisecondCounter() { platform::setClockOverrides ({}); }

// Tag "voice" in process 42 gives the prefix "ktvoice_42_".
void usePrivateSharedMemory (const std::string& tag)
{
    // The separators keep each pair of tag and process id apart ("send1" in process 23 from "send"
    // in process 123).
    platform::setSharedMemoryNamePrefix ("kt" + tag + "_" + std::to_string (::getpid()) + "_");
}

void prepare (juce::AudioProcessor& processor, double sampleRate, int blockSize)
{
    // The rate and block size are stored before prepareToPlay, so the processor's getters already
    // agree with the values prepareToPlay receives.
    processor.setRateAndBufferSizeDetails (sampleRate, blockSize);
    processor.prepareToPlay (sampleRate, blockSize);
}

std::unique_ptr<juce::XmlElement> stateXml (juce::AudioProcessor& processor)
{
    juce::MemoryBlock block;
    processor.getStateInformation (block);
    // Returns null when the block does not hold a state in the binary format that copyXmlToBinary
    // writes.
    return juce::AudioProcessor::getXmlFromBinary (block.getData(), static_cast<int> (block.getSize()));
}
} // namespace kestrova::test
