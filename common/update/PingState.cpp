/*
 * Locates, reads and wholesale rewrites the per-user, per-product state file of the daily report.
 * loadPingState reads at most the size limit, parses it as a bounded JSON object and keeps three
 * length-limited texts. savePingState serialises the same three fields and replaces the file
 * through a temporary file beside it.
 */
#include "common/update/PingState.h"

#include "common/update/FlatJson.h"
#include "common/update/UpdateLimits.h"
#include "platform/SmallFileRead.h"

namespace kestrova::common
{
namespace
{
// The state is one flat object at depth 1, so 16 KiB and depth 4 leave ample room.
constexpr UntrustedJsonLimits stateFileLimits { 16 * 1024, 4 };
constexpr int streamBufferBytes = 16384;
} // namespace

juce::File getPingStateFile (const juce::File& applicationDataFolder, const juce::String& productId)
{
    // The empty File returned here makes savePingState refuse to write, since it checks for an
    // empty path.
    if (applicationDataFolder.getFullPathName().isEmpty())
        return {};

    return applicationDataFolder.getChildFile ("KestrovaDSP").getChildFile ("usage_ping_" + productId + ".json");
}

PingState loadPingState (const juce::File& file)
{
    // A folder, pipe or device is no state; neither is a file longer than a state can be.
    const auto bytes = platform::readSmallFile (file.getFullPathName().toStdString(), (size_t) stateFileLimits.maxBytes);

    // An unreadable or over-long file gives empty texts, which runDailyPing treats as never having
    // reported.
    if (! bytes)
        return {};

    const auto text = juce::String::fromUTF8 (bytes->data(), (int) bytes->size());
    const auto object = parseUntrustedJsonObject (text, stateFileLimits);

    if (object.isVoid())
        return {};

    // Each field falls back to empty on its own: an over-long update_url still leaves the date and
    // version intact.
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
    // The folder is created first; if that fails, nothing is written.
    if (file.getFullPathName().isEmpty() || ! file.getParentDirectory().createDirectory().wasOk())
        return false;

    const juce::TemporaryFile temporary (file, juce::TemporaryFile::useHiddenFile);
    const auto bytes = serialisePingState (state);

    {
        // The inner scope closes the stream before the temporary file replaces the target.
        juce::FileOutputStream out (temporary.getFile(), streamBufferBytes);

        // The target stays untouched on failure, and the TemporaryFile removes its file when it
        // goes out of scope.
        if (! out.openedOk() || ! out.write (bytes.data(), bytes.size()))
            return false;

        // Flushing before the status check surfaces write errors that buffering would otherwise
        // hide.
        out.flush();

        if (out.getStatus().failed())
            return false;
    }

    // The outcome is that of the final replace.
    return temporary.overwriteTargetFileWithTemporary();
}
} // namespace kestrova::common
