#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace kestrova::common::gui
{
// A label that runs `onClick` when the mouse is released over it (any button, however far it was
// dragged); it never opens a text editor.
class ClickableLabel : public juce::Label
{
public:
    ClickableLabel() = default;

    void mouseUp (const juce::MouseEvent&) override
    {
        if (onClick)
            onClick();
    }

    std::function<void()> onClick;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ClickableLabel)
};
} // namespace kestrova::common::gui
