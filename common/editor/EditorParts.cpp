/*
 * Sets up editor controls with a shared look and colours, makes parameter attachments only for IDs
 * the tree knows, and paints a resource picture as the editor background. Each setup function
 * styles the component, then show gives it the look-and-feel and adds it, visible, to the editor.
 * EditorBackground loads lazily from paint, so the resource lookup runs at the first paint and
 * again at later paints until the resource is found.
 */
#include "common/editor/EditorParts.h"

namespace kestrova::common::editor
{
namespace
{
void show (juce::Component& editor, juce::Component& c, juce::LookAndFeel* lookAndFeel)
{
    // The look-and-feel is set before the component is added and made visible, so it is in place
    // before the component is first shown.
    c.setLookAndFeel (lookAndFeel);
    editor.addAndMakeVisible (c);
}

void darkTextBox (juce::Slider& slider)
{
    slider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colour (kTransparent));
    slider.setColour (juce::Slider::textBoxBackgroundColourId, juce::Colour (kTextBoxBackground));
}
} // namespace

void setupKnob (juce::Component& editor, juce::Slider& slider, juce::LookAndFeel* lookAndFeel, const juce::String& name,
                int textBoxWidth, const juce::String& suffix)
{
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setName (name);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 18);
    darkTextBox (slider);

    if (suffix.isNotEmpty())
        slider.setTextValueSuffix (suffix);

    show (editor, slider, lookAndFeel);
}

void setupFader (juce::Component& editor, juce::Slider& slider, juce::LookAndFeel* lookAndFeel, const juce::String& name,
                 int textBoxWidth)
{
    slider.setSliderStyle (juce::Slider::LinearVertical);
    slider.setName (name);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, textBoxWidth, 16);
    slider.setTextValueSuffix (" dB");
    darkTextBox (slider);
    show (editor, slider, lookAndFeel);
}

void setupToggle (juce::Component& editor, juce::ToggleButton& button, juce::LookAndFeel* lookAndFeel,
                  const juce::String& name)
{
    button.setName (name);
    button.setClickingTogglesState (true);
    show (editor, button, lookAndFeel);
}

void setupLabel (juce::Component& editor, juce::Label& label, juce::LookAndFeel* lookAndFeel, const juce::String& text)
{
    label.setText (text, juce::dontSendNotification);
    label.setJustificationType (juce::Justification::centred);
    show (editor, label, lookAndFeel);
}

void setupPresetMenu (juce::Component& editor, juce::ComboBox& menu, juce::LookAndFeel* lookAndFeel,
                      juce::ComboBox::Listener& listener, const juce::String& textWhenNothingSelected)
{
    menu.setTextWhenNothingSelected (textWhenNothingSelected);
    menu.addListener (&listener);
    menu.setColour (juce::ComboBox::backgroundColourId, juce::Colour (kTransparent));
    menu.setColour (juce::ComboBox::outlineColourId, juce::Colour (kTransparent));
    menu.setColour (juce::ComboBox::textColourId, juce::Colour (kWhite));
    show (editor, menu, lookAndFeel);
}

std::unique_ptr<SliderAttachment> attach (juce::AudioProcessorValueTreeState& tree, const char* id, juce::Slider& slider)
{
    // An ID the tree lacks gives a null attachment instead of one bound to no parameter, so
    // callers must allow for null.
    if (tree.getParameter (id) == nullptr)
        return nullptr;

    return std::make_unique<SliderAttachment> (tree, id, slider);
}

std::unique_ptr<ButtonAttachment> attach (juce::AudioProcessorValueTreeState& tree, const char* id, juce::Button& button)
{
    if (tree.getParameter (id) == nullptr)
        return nullptr;

    return std::make_unique<ButtonAttachment> (tree, id, button);
}

juce::Component* findMember (std::initializer_list<std::pair<const char*, juce::Component*>> members, juce::StringRef member)
{
    // The first match wins, so with a duplicate name the earlier entry is returned.
    for (const auto& [name, component] : members)
        if (member == juce::StringRef (name))
            return component;

    return nullptr;
}

void releaseLookAndFeel (std::initializer_list<juce::Component*> components)
{
    // Menus go first because an open popup still draws with the look-and-feel about to be dropped.
    juce::PopupMenu::dismissAllActiveMenus();

    for (auto* c : components)
        c->setLookAndFeel (nullptr);

    juce::LookAndFeel::setDefaultLookAndFeel (nullptr);
}

EditorBackground::EditorBackground (gui::ResourceLookup l, const char* name, Undecodable u)
    : lookup (l), resourceName (name), undecodable (u)
{
}

void EditorBackground::load()
{
    // Any decode result, valid or not, ends the lookups; only a missing resource leaves decoded
    // null so that it is looked up again.
    if (decoded != nullptr)
        return;

    int size = 0;
    const auto* data = lookup (resourceName, size);

    if (data == nullptr)
        return;

    // A negative size is passed as 0; a failed decode stores an invalid image rather than null,
    // which stops further attempts.
    decoded = std::make_unique<juce::Image> (juce::ImageFileFormat::loadFrom (data, (size_t) juce::jmax (0, size)));
}

void EditorBackground::paint (juce::Graphics& g, juce::Component& editor)
{
    load();

    // There are three outcomes: a valid picture is stretched over the editor; a missing resource
    // fills the window colour; a found but undecodable one fills it only with fillWindowColour and
    // otherwise paints nothing.
    if (decoded != nullptr && decoded->isValid())
        g.drawImage (*decoded, editor.getLocalBounds().toFloat(), juce::RectanglePlacement::stretchToFit);
    else if (decoded == nullptr || undecodable == Undecodable::fillWindowColour)
        g.fillAll (editor.getLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId));
}

void paintPendingNow (juce::Component& editor)
{
    // Without a window peer, as before the editor is on screen, the call does nothing.
    if (auto* peer = editor.getPeer())
        peer->performAnyPendingRepaintsNow();
}

void useSoftwareRenderer (juce::Component& editor)
{
    // This selects engine index 0 of the peer; like paintPendingNow it has no effect until the
    // editor has a peer, so it only takes hold once the editor is on screen.
    if (auto* peer = editor.getPeer())
        peer->setCurrentRenderingEngine (0);
}
} // namespace kestrova::common::editor
