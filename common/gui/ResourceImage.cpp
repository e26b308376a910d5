/*
 * Decodes embedded pictures through a resource lookup and keeps each one in a slot. ResourceImage
 * holds one slot and FilmStrip holds one per frame. Both go through fill, which decodes only while
 * a slot holds no valid image, and through validOrNull, which hands out only valid images.
 */
#include "common/gui/ResourceImage.h"

namespace kestrova::common::gui
{
std::unique_ptr<juce::Image> decodeResource (const juce::String& name, ResourceLookup lookup)
{
    if (lookup == nullptr)
        return nullptr;

    int size = 0;
    const char* data = lookup (name.toRawUTF8(), size);
    // A missing resource gives no replacement, so fill leaves the slot as it was.
    if (data == nullptr)
        return nullptr;

    // A found but unusable resource still replaces the slot (as an invalid image), so that it is
    // decoded again at its next use.
    if (size <= 0)
        return std::make_unique<juce::Image>();
    return std::make_unique<juce::Image> (juce::ImageFileFormat::loadFrom (data, static_cast<size_t> (size)));
}

namespace
{
// Both an empty slot and an invalid image read as nullptr.
const juce::Image* validOrNull (const std::unique_ptr<juce::Image>& slot)
{
    return slot != nullptr && slot->isValid() ? slot.get() : nullptr;
}

void fill (std::unique_ptr<juce::Image>& slot, const juce::String& name, ResourceLookup lookup)
{
    // A valid image is never decoded again.
    if (validOrNull (slot) != nullptr)
        return;
    if (auto decoded = decodeResource (name, lookup))
        slot = std::move (decoded);
}
} // namespace

const juce::Image* ResourceImage::get (ResourceLookup lookup)
{
    fill (image, name, lookup);
    return validOrNull (image);
}

FilmStrip::FilmStrip (juce::String namePrefix, int numDigits, int numFrames, int firstFrameNumber)
    : prefix (std::move (namePrefix)), digits (numDigits), firstNumber (firstFrameNumber),
      slots (static_cast<size_t> (numFrames))
{
}

juce::String FilmStrip::resourceName (int frame) const
{
    // Prefix "GATE_", 5 digits and frame 42 give "GATE_00042_png".
    return prefix + juce::String (frame + firstNumber).paddedLeft ('0', digits) + "_png";
}

juce::StringArray FilmStrip::resourceNames() const
{
    juce::StringArray names;
    for (int frame = 0; frame < getNumFrames(); ++frame)
        names.add (resourceName (frame));
    return names;
}

void FilmStrip::loadFrame (int frameNumber, ResourceLookup lookup)
{
    // A negative frame turns into a huge unsigned value, so this one comparison rejects both ends.
    if (static_cast<unsigned> (frameNumber) >= slots.size())
        return;
    fill (slots[static_cast<size_t> (frameNumber)], resourceName (frameNumber), lookup);
}

const juce::Image* FilmStrip::frame (int frameNumber, ResourceLookup lookup)
{
    if (static_cast<unsigned> (frameNumber) >= slots.size())
        return nullptr;
    loadFrame (frameNumber, lookup);
    return validOrNull (slots[static_cast<size_t> (frameNumber)]);
}
} // namespace kestrova::common::gui
