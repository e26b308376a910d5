#pragma once

#include "common/gui/ResourceLookup.h"
#include "common/layout/ComponentPlace.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <initializer_list>
#include <memory>
#include <utility>

// The pieces the plug-ins' editors are built from: how a knob, fader, switch, label and preset
// menu are set up, the attachments (none when the tree lacks the ID), placing the components of a
// layout table, the background picture, and taking the look-and-feel off before it goes.
namespace kestrova::common::editor
{
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;
using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

inline constexpr juce::uint32 kTransparent = 0x00000000;
inline constexpr juce::uint32 kTextBoxBackground = 0xff1a1a1a;
inline constexpr juce::uint32 kWhite = 0xffffffff;

// A film-strip knob: vertical drag, editable text box of textBoxWidth x 18 below it, transparent
// outline on a dark box, the suffix when there is one; drawn by lookAndFeel, shown in editor.
void setupKnob (juce::Component& editor, juce::Slider& slider, juce::LookAndFeel* lookAndFeel, const juce::String& name,
                int textBoxWidth, const juce::String& suffix);

// The vertical fader drawn over a meter: editable textBoxWidth x 16 text box below, " dB".
void setupFader (juce::Component& editor, juce::Slider& slider, juce::LookAndFeel* lookAndFeel, const juce::String& name,
                 int textBoxWidth = 52);

// A switch whose clicks toggle it.
void setupToggle (juce::Component& editor, juce::ToggleButton& button, juce::LookAndFeel* lookAndFeel,
                  const juce::String& name);

// A centred label with its text.
void setupLabel (juce::Component& editor, juce::Label& label, juce::LookAndFeel* lookAndFeel, const juce::String& text);

// The preset menu: its text while nothing is selected, white text on a transparent box.
void setupPresetMenu (juce::Component& editor, juce::ComboBox& menu, juce::LookAndFeel* lookAndFeel,
                      juce::ComboBox::Listener& listener, const juce::String& textWhenNothingSelected = "MENU");

// The attachment of a control, or none when the tree has no such parameter.
std::unique_ptr<SliderAttachment> attach (juce::AudioProcessorValueTreeState& tree, const char* id, juce::Slider& slider);
std::unique_ptr<ButtonAttachment> attach (juce::AudioProcessorValueTreeState& tree, const char* id, juce::Button& button);

// The component listed under that member name, or null.
juce::Component* findMember (std::initializer_list<std::pair<const char*, juce::Component*>> members, juce::StringRef member);

// Gives each component of the table the bounds it lists, in table order; componentFor maps a
// member name to the component (null: skipped).
template <typename Table, typename ComponentFor>
void placeComponents (const Table& table, ComponentFor&& componentFor)
{
    for (const layout::ComponentPlace& place : table)
        if (juce::Component* c = componentFor (place.member))
            c->setBounds (place.bounds.x, place.bounds.y, place.bounds.width, place.bounds.height);
}

// Before an editor's look-and-feel is deleted: open menus are dismissed (they still draw with it),
// the components drop it, and the desktop's default look-and-feel is reset.
void releaseLookAndFeel (std::initializer_list<juce::Component*> components);

// The editor's background: decoded on first use, once even when that fails (a missing resource is
// looked up again at the next paint), stretched over the editor; the window colour of the
// editor's look-and-feel while there is none.
class EditorBackground
{
public:
    // What a picture that was found but does not decode leaves on screen: the window colour, or
    // nothing at all (the first-generation receiver's editor).
    enum class Undecodable
    {
        fillWindowColour,
        drawNothing
    };

    EditorBackground (gui::ResourceLookup lookup, const char* resourceName,
                      Undecodable undecodable = Undecodable::fillWindowColour);

    void paint (juce::Graphics& g, juce::Component& editor);

    // The decoded picture; null until a paint found the resource.
    const juce::Image* image() const noexcept { return decoded.get(); }

private:
    void load();

    gui::ResourceLookup lookup;
    const char* resourceName;
    Undecodable undecodable;
    std::unique_ptr<juce::Image> decoded;
};

// Asks the component's window to paint what is pending now, within this vertical blank.
void paintPendingNow (juce::Component& editor);

// The editors draw with the software renderer of their window.
void useSoftwareRenderer (juce::Component& editor);

// One vertical blank of a meter: the level goes to a meter that exists and is showing; true when
// its frame changed.
template <typename Meter, typename ReadLevel>
bool refreshMeter (Meter* meter, ReadLevel&& readLevel)
{
    return meter != nullptr && meter->isShowing() && meter->setLevel (readLevel());
}
} // namespace kestrova::common::editor
