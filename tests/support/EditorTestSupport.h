#pragma once

// What the editor tests share: a private home and bus per process, the message loop run until a
// condition holds, the editor shown in a window of its own as a host shows it, and the preset
// dialogs found and answered as a user would.

#include "tests/support/MessageLoop.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace kestrova::test
{
// A private home (so Documents and the presets in it are this process's own), bus objects with the
// tag and the process id in their names, and the message thread, for the whole run.
class EditorEnvironment : public ::testing::Environment
{
public:
    explicit EditorEnvironment (std::string sharedMemoryTag) : tag (std::move (sharedMemoryTag)) {}

    void SetUp() override;
    void TearDown() override;

    juce::File home;

private:
    std::string tag;
    std::unique_ptr<juce::ScopedJuceInitialiser_GUI> init;
};

// Registers the environment with the test program (call once, at static initialisation).
EditorEnvironment* addEditorEnvironment (const std::string& sharedMemoryTag);

// The open question box, if any, and a press on its button with that text.
juce::AlertWindow* openQuestion();
void press (juce::AlertWindow& box, const juce::String& text);

// The browser of the framework's own save dialog while it is open, and a press on its action button.
juce::FileBrowserComponent* openSaveDialog();
bool pressSaveButton (juce::FileBrowserComponent& browser);

// What the component painted, in its own coordinates.
juce::Image snapshot (juce::Component& c);

// The embedded picture of that name from a bundle's resources (invalid when missing).
juce::Image resourceImage (const char* (*lookup) (const char*, int&), const juce::String& name);

// The two pictures agree on every pixel of the area.
bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area);

// Walks an editor's layout table as its resized() does: every component is the editor's visible
// child (unless listed as hidden) at the table's bounds with the table's name and text; a slider has its
// editable text box below at the table's size, draws with a look-and-feel of its own, follows its
// parameter both ways and returns to the parameter's default on a double-click; a switch toggles
// its parameter on a click.
template <typename Table, typename ComponentFor>
void expectComponentTable (juce::Component& editor, const Table& table, ComponentFor&& componentFor,
                           juce::AudioProcessorValueTreeState& parameters, juce::StringArray hidden = {})
{
    for (const auto& place : table)
    {
        juce::Component* c = componentFor (place.member);
        ASSERT_NE (c, nullptr) << place.member;
        EXPECT_EQ (c->getBounds(), juce::Rectangle<int> (place.bounds.x, place.bounds.y, place.bounds.width, place.bounds.height))
            << place.member;
        EXPECT_EQ (c->getName(), juce::String (place.name)) << place.member;
        EXPECT_EQ (c->getParentComponent(), &editor) << place.member;
        EXPECT_TRUE (c->isVisible() || hidden.contains (place.member)) << place.member;

        if (juce::String text (place.text); text.isNotEmpty())
        {
            if (auto* label = dynamic_cast<juce::Label*> (c))
                EXPECT_EQ (label->getText(), text) << place.member;
            else if (auto* button = dynamic_cast<juce::Button*> (c))
                EXPECT_EQ (button->getButtonText(), text) << place.member;
            else
                ADD_FAILURE() << place.member << " shows no text";
        }

        if (auto* slider = dynamic_cast<juce::Slider*> (c))
        {
            EXPECT_EQ (slider->getTextBoxWidth(), place.textBoxWidth) << place.member;
            EXPECT_EQ (slider->getTextBoxHeight(), place.textBoxHeight) << place.member;
            EXPECT_EQ (slider->getTextBoxPosition(), juce::Slider::TextBoxBelow) << place.member;
            EXPECT_TRUE (slider->isTextBoxEditable()) << place.member;
            EXPECT_NE (&slider->getLookAndFeel(), &juce::LookAndFeel::getDefaultLookAndFeel()) << place.member;

            auto* p = parameters.getParameter (place.parameter);
            ASSERT_NE (p, nullptr) << place.member;
            p->setValueNotifyingHost (0.25f);
            EXPECT_NEAR (slider->getValue(), p->convertFrom0to1 (p->getValue()), 1e-3) << place.member;
            slider->setValue (slider->getMaximum(), juce::sendNotificationSync);
            EXPECT_EQ (p->getValue(), 1.0f) << place.member;
            EXPECT_TRUE (slider->isDoubleClickReturnEnabled()) << place.member;
            EXPECT_NEAR (slider->getDoubleClickReturnValue(), p->convertFrom0to1 (p->getDefaultValue()), 1e-3) << place.member;
        }

        if (auto* button = dynamic_cast<juce::ToggleButton*> (c))
        {
            EXPECT_TRUE (button->getClickingTogglesState()) << place.member;
            auto* p = parameters.getParameter (place.parameter);
            ASSERT_NE (p, nullptr) << place.member;
            const bool before = button->getToggleState();
            button->triggerClick();
            runUntil ([&] { return p->getValue() == (before ? 0.0f : 1.0f); });
            EXPECT_EQ (p->getValue() >= 0.5f, ! before) << place.member << " writes its parameter";
            button->triggerClick();
            runUntil ([&] { return p->getValue() == (before ? 1.0f : 0.0f); });
        }
    }
}

// A four-button choice selector and its parameter move together both ways: a click on a button
// sets the choice and lights that button alone; a new choice lights its button.
template <typename Selector>
void expectSelectorBoundBothWays (Selector& selector, juce::RangedAudioParameter& parameter)
{
    const auto choice = [&] { return juce::roundToInt (parameter.convertFrom0to1 (parameter.getValue())); };
    const auto lit = [&]
    {
        int on = -1;
        for (int i = 0; i < 4; ++i)
            if (selector.getButton (i).getToggleState())
                on = on == -1 ? i : -2;
        return on;
    };

    for (int i : { 2, 0, 3, 1 })
    {
        selector.getButton (i).triggerClick();
        EXPECT_TRUE (runUntil ([&] { return choice() == i; })) << "click " << i;
        EXPECT_EQ (lit(), i);
    }

    for (int i : { 3, 0, 2 })
    {
        parameter.setValueNotifyingHost (parameter.convertTo0to1 ((float) i));
        EXPECT_TRUE (runUntil ([&] { return lit() == i; })) << "parameter " << i;
    }
}

// The editor on screen, in a window of its own, as a host shows it; links are recorded, not opened.
template <typename Processor, typename Editor>
class EditorWindowTest : public ::testing::Test
{
protected:
    Processor processor;
    std::unique_ptr<Editor> editor;
    juce::DocumentWindow window { "editor", juce::Colours::black, 0, true };
    juce::StringArray opened;

    void SetUp() override
    {
        window.setUsingNativeTitleBar (true);
        window.setTopLeftPosition (0, 0);
        openEditor();
        window.setVisible (true);
        ASSERT_TRUE (runUntil ([this] { return editor->isShowing(); }));
    }

    void TearDown() override { closeEditor(); }

    // What a test replaces in a new editor before it is shown.
    virtual void prepare (Editor&) {}

    void openEditor()
    {
        editor = std::make_unique<Editor> (processor);
        if constexpr (requires { editor->browser; })
            editor->browser = [this] (const juce::String& url) { opened.add (url); return true; };
        prepare (*editor);
        window.setContentNonOwned (editor.get(), true);
    }

    void closeEditor()
    {
        window.clearContentComponent();
        editor.reset();
    }

    // Opens the combo box's menu, closes the editor: the menu goes with it (it drew with the
    // editor's look-and-feel).
    void expectClosingDismissesMenuOf (const char* comboMember)
    {
        auto& desktop = juce::Desktop::getInstance();
        const int windowsBefore = desktop.getNumComponents();
        auto& box = control<juce::ComboBox> (comboMember);
        box.showPopup();
        ASSERT_TRUE (runUntil ([&] { return box.isPopupActive(); }));
        EXPECT_EQ (desktop.getNumComponents(), windowsBefore + 1);
        closeEditor();
        EXPECT_TRUE (runUntil ([&] { return desktop.getNumComponents() == windowsBefore; }));
    }

    template <typename T>
    T& control (const char* member)
    {
        auto* c = dynamic_cast<T*> (editor->componentFor (member));
        EXPECT_NE (c, nullptr) << member;
        return *c;
    }

    void set (const char* id, float plainValue)
    {
        auto* p = processor.parameters.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (plainValue));
    }

    float plain (const char* id)
    {
        auto* p = processor.parameters.getParameter (id);
        return p->convertFrom0to1 (p->getValue());
    }
};
} // namespace kestrova::test
