#include "common/update/PingState.h"

#include "common/update/FlatJson.h"
#include "common/update/UpdateLimits.h"
#include "platform/host/HostInformation.h"

namespace kestrova::common
{
namespace
{
constexpr UntrustedJsonLimits stateFileLimits { 16 * 1024, 4 };
constexpr int streamBufferBytes = 16384;

juce::String readBoundedText (const juce::File& file, int maxBytes)
{
    juce::FileInputStream in (file);

    if (! in.openedOk())
        return {};

    juce::MemoryBlock bytes;

    // One byte more than allowed tells a file at the limit from a longer one.
    if (in.readIntoMemoryBlock (bytes, maxBytes + 1) > (size_t) maxBytes)
        return {};

    return juce::String::fromUTF8 (static_cast<const char*> (bytes.getData()), (int) bytes.getSize());
}
} // namespace

juce::File getPingStateFile (const juce::File& applicationDataFolder, const juce::String& productId)
{
    if (applicationDataFolder.getFullPathName().isEmpty())
        return {};

    return applicationDataFolder.getChildFile ("KestrovaDSP").getChildFile ("usage_ping_" + productId + ".json");
}

PingState loadPingState (const juce::File& file)
{
    // Only a regular file: a folder is no state, and reading a pipe or device could block.
    if (! platform::isRegularFile (file))
        return {};

    const auto object = parseUntrustedJsonObject (readBoundedText (file, stateFileLimits.maxBytes), stateFileLimits);

    if (object.isVoid())
        return {};

    return { readTextProperty (object, "last_ping_date", update_limits::maxDateLength),
             readTextProperty (object, "latest_version", update_limits::maxVersionLength),
             readTextProperty (object, "update_url", update_limits::maxUrlLength) };
}

std::string serialisePingState (const PingState& state)
{
    return writeFlatJsonObject ({ { "last_ping_date", state.lastPingDate },
                                  { "latest_version", state.latestVersion },
                                  { "update_url", state.updateUrl } });
}

bool savePingState (const juce::File& file, const PingState& state)
{
    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto bytes = serialisePingState (state);

    {
        juce::FileOutputStream out (temporary.getFile(), streamBufferBytes);

        if (! out.openedOk() || ! out.write (bytes.data(), bytes.size()))
            return false;

        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace kestrova::common
