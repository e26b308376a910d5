#pragma once

#include "common/layout/ColumnRules.h"
#include "receiver/EditorLayout.h"
#include "receiver_edition/EditorLayout.h"
#include "send/EditorLayout.h"
#include "send_edition/EditorLayout.h"

#include <cstdio>
#include <span>
#include <string>

// Every picture each bundle embeds: its file name, frame count and the size it is shown at, taken
// from the editors' layout tables. Plain C++: the generator draws from it, CMake lists the files
// from it at configure time, and the tests check the embedded resources against it.

namespace kestrova::artwork
{

// Pictures are drawn at twice the size they are shown at, so they stay sharp on a HiDPI display.
inline constexpr int pixelScale = 2;

enum class Bundle { receiverEdition, sendEdition, receiver, send };

inline constexpr Bundle allBundles[] { Bundle::receiverEdition, Bundle::sendEdition, Bundle::receiver, Bundle::send };

// What a resource shows; the generator has one drawing routine per kind.
enum class Picture
{
    vuFrame,          // needle meter, one frame per needle position
    levelFrame,       // bar meter from -60 to 0 dB
    knobFrame,        // pointer and value arc, one frame per position of one sweep
    faderCapFrame,    // fader cap alone on transparency, drawn over the level meter
    thresholdFrame,   // first-generation threshold fader cap, drawn over its scale
    thresholdScale,   // the first-generation threshold fader's dB scale
    buttonOn, buttonOff,
    syncJoined, syncWaiting, syncOff,
    switchOn, switchOff,
    selectorOn, selectorOff,
    background
};

struct ResourceSet
{
    const char* stem;   // file name up to the frame number ("vu_"), or the whole name before ".png"
    int digits;         // width of the zero-padded frame number; 0 for a single picture
    int count;          // frames 0 .. count - 1
    int firstShown;     // frame that shows the start of the sweep (1 where frame 0 is never shown)
    int width, height;  // shown size in editor pixels; the file is pixelScale times larger
    Picture picture;

    std::string fileName (int frame) const
    {
        if (digits == 0)
            return std::string (stem) + ".png";
        char number[16];
        std::snprintf (number, sizeof number, "%0*d", digits, frame);
        return std::string (stem) + number + ".png";
    }

    // Resource name the bundle looks the frame up by: the file name with its dot turned into an
    // underscore.
    std::string resourceName (int frame) const
    {
        auto name = fileName (frame);
        name[name.size() - 4] = '_';
        return name;
    }

    // Position of a frame along its sweep, 0 to 1.
    double position (int frame) const
    {
        const int last = count - 1 - firstShown;
        if (last <= 0 || frame <= firstShown)
            return 0.0;
        return frame >= count - 1 ? 1.0 : double (frame - firstShown) / double (last);
    }
};

namespace detail
{
    using kestrova::layout::Bounds;
    using kestrova::layout::faderColumn;
    using kestrova::layout::rotaryArea;

    constexpr bool sameSize (Bounds a, Bounds b) { return a.width == b.width && a.height == b.height; }

    inline constexpr int editionFaderColumn = kestrova::layout::editionFaderColumnWidth;
    inline constexpr int sendFaderColumn = kestrova::layout::sendFaderColumnWidth;

    // A key of a four-choice selector, at the origin.
    constexpr Bounds selectorButton (Bounds selector)
    {
        const auto key = kestrova::layout::selectorColumn (selector.width, selector.height, 4, 0).button;
        return { 0, 0, key.width, key.height };
    }

    namespace rx = kestrova::receiver_edition::layout;
    namespace sx = kestrova::send_edition::layout;
    namespace r1 = kestrova::receiver::layout;
    namespace s1 = kestrova::send::layout;

    // Every control that shares a film strip shows it at one size.
    static_assert (sameSize (rotaryArea (rx::attackKnob), rotaryArea (rx::releaseKnob)));
    static_assert (sameSize (rotaryArea (rx::attackKnob), rotaryArea (rx::receiverKnob)));
    static_assert (sameSize (rotaryArea (rx::attackKnob), rotaryArea (rx::carveFreqKnob)));
    static_assert (sameSize (faderColumn (rx::thresholdFader, editionFaderColumn), rx::sidechainMeter.bounds));
    static_assert (sameSize (rx::syncButton.bounds, rx::bypassButton.bounds) && sameSize (rx::syncButton.bounds, rx::carveButton.bounds));
    static_assert (sameSize (rotaryArea (sx::compThresholdKnob), rotaryArea (sx::compMakeupKnob)));
    static_assert (sameSize (rotaryArea (sx::lowShelfGainKnob), rotaryArea (sx::busKnob)));
    static_assert (sameSize (rotaryArea (sx::lowShelfGainKnob), rotaryArea (sx::peakQKnob)));
    static_assert (sameSize (faderColumn (sx::gateFader, editionFaderColumn), sx::inputMeter.bounds));
    static_assert (sameSize (sx::compLimitSwitch.bounds, sx::directionSwitch.bounds));
    static_assert (sameSize (rotaryArea (r1::attackKnob), rotaryArea (r1::releaseKnob)));
    static_assert (sameSize (faderColumn (s1::gateSlider, sendFaderColumn), s1::inputMeter.bounds));

    constexpr Bounds r1BypassPicture { 0, 0, r1::bypassButton.bounds.width, r1::bypassButton.bounds.height - 20 };

    // The first-generation threshold frame is drawn 255 high and as wide as its aspect gives.
    inline constexpr int r1ThresholdFrameWidth = 44;
    // Its scale picture is drawn 186 high and 1.33 times as wide as the picture's aspect gives at
    // 255 high; these pixels make it about 62 pixels wide on screen.
    inline constexpr int r1ScalePixelWidth = 70;
    inline constexpr int r1ScalePixelHeight = r1::thresholdScaleHeight * pixelScale;
}

inline constexpr ResourceSet receiverEditionResources[] {
    { "vu_", 4, 86, 0, detail::rx::vuMeter.bounds.width, detail::rx::vuMeter.bounds.height, Picture::vuFrame },
    { "GATE_", 5, 129, 0, detail::rx::sidechainMeter.bounds.width, detail::rx::sidechainMeter.bounds.height, Picture::levelFrame },
    { "GATE_knob_", 5, 129, 0, detail::editionFaderColumn, detail::faderColumn (detail::rx::thresholdFader, detail::editionFaderColumn).height, Picture::faderCapFrame },
    { "mediumKnob_", 5, 129, 0, detail::rotaryArea (detail::rx::amountKnob).width, detail::rotaryArea (detail::rx::amountKnob).height, Picture::knobFrame },
    { "smallKnob_", 5, 129, 0, detail::rotaryArea (detail::rx::attackKnob).width, detail::rotaryArea (detail::rx::attackKnob).height, Picture::knobFrame },
    { "ButtonON", 0, 1, 0, detail::rx::bypassButton.bounds.width, detail::rx::bypassButton.bounds.height, Picture::buttonOn },
    { "ButtonOFF", 0, 1, 0, detail::rx::bypassButton.bounds.width, detail::rx::bypassButton.bounds.height, Picture::buttonOff },
    { "SyncButtonON", 0, 1, 0, detail::rx::syncButton.bounds.width, detail::rx::syncButton.bounds.height, Picture::syncJoined },
    { "SyncButtonACT", 0, 1, 0, detail::rx::syncButton.bounds.width, detail::rx::syncButton.bounds.height, Picture::syncWaiting },
    { "SwitchONTWO", 0, 1, 0, detail::rx::meterSwitch.bounds.width, detail::rx::meterSwitch.bounds.height, Picture::switchOn },
    { "SwitchOFF", 0, 1, 0, detail::rx::meterSwitch.bounds.width, detail::rx::meterSwitch.bounds.height, Picture::switchOff },
    { "kestrovaBGv2", 0, 1, 0, detail::rx::editorWidth, detail::rx::editorHeight, Picture::background },
};

inline constexpr ResourceSet sendEditionResources[] {
    { "vu_", 4, 86, 0, detail::sx::vuMeter.bounds.width, detail::sx::vuMeter.bounds.height, Picture::vuFrame },
    { "GATE_", 5, 129, 0, detail::sx::inputMeter.bounds.width, detail::sx::inputMeter.bounds.height, Picture::levelFrame },
    { "GATE_knob_", 5, 129, 0, detail::editionFaderColumn, detail::faderColumn (detail::sx::gateFader, detail::editionFaderColumn).height, Picture::faderCapFrame },
    { "mediumKnob_", 5, 129, 0, detail::rotaryArea (detail::sx::compThresholdKnob).width, detail::rotaryArea (detail::sx::compThresholdKnob).height, Picture::knobFrame },
    { "smallKnob_", 5, 129, 0, detail::rotaryArea (detail::sx::lowShelfGainKnob).width, detail::rotaryArea (detail::sx::lowShelfGainKnob).height, Picture::knobFrame },
    { "ButtonON", 0, 1, 0, detail::sx::compButton.bounds.width, detail::sx::compButton.bounds.height, Picture::buttonOn },
    { "ButtonOFF", 0, 1, 0, detail::sx::compButton.bounds.width, detail::sx::compButton.bounds.height, Picture::buttonOff },
    { "SwitchONTWO", 0, 1, 0, detail::sx::compLimitSwitch.bounds.width, detail::sx::compLimitSwitch.bounds.height, Picture::switchOn },
    { "SwitchOFF", 0, 1, 0, detail::sx::compLimitSwitch.bounds.width, detail::sx::compLimitSwitch.bounds.height, Picture::switchOff },
    { "sendbackgroundtwo", 0, 1, 0, detail::sx::editorWidth, detail::sx::editorHeight, Picture::background },
};

// The threshold scale is the one picture whose file is not its shown size times pixelScale (the
// look-and-feel stretches it unevenly); its width and height here are the file's own pixels
// divided by pixelScale.
inline constexpr ResourceSet receiverResources[] {
    { "amount_", 4, 257, 1, detail::rotaryArea (detail::r1::amountKnob).width, detail::rotaryArea (detail::r1::amountKnob).height, Picture::knobFrame },
    { "attack_", 4, 129, 1, detail::rotaryArea (detail::r1::attackKnob).width, detail::rotaryArea (detail::r1::attackKnob).height, Picture::knobFrame },
    { "release_", 4, 129, 1, detail::rotaryArea (detail::r1::releaseKnob).width, detail::rotaryArea (detail::r1::releaseKnob).height, Picture::knobFrame },
    { "threshold_", 4, 129, 0, detail::r1ThresholdFrameWidth, detail::r1::thresholdFrameHeight, Picture::thresholdFrame },
    { "threshold_scale", 0, 1, 0, detail::r1ScalePixelWidth / pixelScale, detail::r1ScalePixelHeight / pixelScale, Picture::thresholdScale },
    { "vu_", 4, 86, 0, detail::r1::vuMeter.bounds.width, detail::r1::vuMeter.bounds.height, Picture::vuFrame },
    { "switchButtonOn", 0, 1, 0, detail::r1BypassPicture.width, detail::r1BypassPicture.height, Picture::buttonOn },
    { "switchButtonOff", 0, 1, 0, detail::r1BypassPicture.width, detail::r1BypassPicture.height, Picture::buttonOff },
    { "recButtonOn", 0, 1, 0, detail::selectorButton (detail::r1::receiverSelector.bounds).width, detail::selectorButton (detail::r1::receiverSelector.bounds).height, Picture::selectorOn },
    { "recButtonOff", 0, 1, 0, detail::selectorButton (detail::r1::receiverSelector.bounds).width, detail::selectorButton (detail::r1::receiverSelector.bounds).height, Picture::selectorOff },
    { "SyncParamsOn", 0, 1, 0, detail::r1::syncButton.bounds.width, detail::r1::syncButton.bounds.height, Picture::syncJoined },
    { "SyncButtonACT", 0, 1, 0, detail::r1::syncButton.bounds.width, detail::r1::syncButton.bounds.height, Picture::syncWaiting },
    { "SyncParamsOff", 0, 1, 0, detail::r1::syncButton.bounds.width, detail::r1::syncButton.bounds.height, Picture::syncOff },
    { "kestrovaBGv2", 0, 1, 0, detail::r1::editorWidth, detail::r1::editorHeight, Picture::background },
};

inline constexpr ResourceSet sendResources[] {
    { "GATE_", 5, 129, 0, detail::s1::inputMeter.bounds.width, detail::s1::inputMeter.bounds.height, Picture::levelFrame },
    { "GATE_knob_", 5, 129, 0, detail::sendFaderColumn, detail::faderColumn (detail::s1::gateSlider, detail::sendFaderColumn).height, Picture::faderCapFrame },
    { "sendButtonOnv2", 0, 1, 0, detail::selectorButton (detail::s1::sendSelector.bounds).width, detail::selectorButton (detail::s1::sendSelector.bounds).height, Picture::selectorOn },
    { "sendButtonOffv2", 0, 1, 0, detail::selectorButton (detail::s1::sendSelector.bounds).width, detail::selectorButton (detail::s1::sendSelector.bounds).height, Picture::selectorOff },
    { "kestrovaSendBGv2", 0, 1, 0, detail::s1::editorWidth, detail::s1::editorHeight, Picture::background },
};

inline std::span<const ResourceSet> resourcesOf (Bundle b)
{
    switch (b)
    {
        case Bundle::receiverEdition: return receiverEditionResources;
        case Bundle::sendEdition:     return sendEditionResources;
        case Bundle::receiver:        return receiverResources;
        case Bundle::send:            return sendResources;
    }
    return {};
}

// The deliverable's folder name, which is also the generator's argument.
inline const char* folderOf (Bundle b)
{
    switch (b)
    {
        case Bundle::receiverEdition: return "receiver_edition";
        case Bundle::sendEdition:     return "send_edition";
        case Bundle::receiver:        return "receiver";
        case Bundle::send:            return "send";
    }
    return "";
}

// Pixel size of a set's files.
inline int pixelWidth (const ResourceSet& s)  { return s.picture == Picture::thresholdScale ? detail::r1ScalePixelWidth : s.width * pixelScale; }
inline int pixelHeight (const ResourceSet& s) { return s.picture == Picture::thresholdScale ? detail::r1ScalePixelHeight : s.height * pixelScale; }

// The typeface every bundle embeds beside its pictures.
inline constexpr const char* fontFileName = "MontserratRegular.ttf";
inline constexpr const char* fontResourceName = "MontserratRegular_ttf";

} // namespace kestrova::artwork
