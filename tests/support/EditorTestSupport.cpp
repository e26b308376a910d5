/*
 * Helpers for editor tests run on the framework's message thread. A global gtest environment gives
 * the whole run a fresh temporary folder as HOME, a shared-memory name prefix made of a tag and
 * the process id, and the framework's GUI initialiser. Its TearDown shuts the framework down
 * before deleting the folder. The other helpers find a question box or a file chooser among the
 * desktop's top-level components and press their buttons by label, or capture and compare what
 * components painted.
 */
#include "tests/support/EditorTestSupport.h"

#include "platform/NamedSharedMemory.h"
#include "tests/support/TempFolder.h"

#include <cstdlib>
#include <unistd.h>

namespace kestrova::test
{
void EditorEnvironment::SetUp()
{
    const auto folder = kestrova::testing::makeUniqueFolder (kestrova::testing::systemTempFolder(), "kestrova-editor-home-");
    // On failure ASSERT_FALSE returns from SetUp, leaving HOME, the prefix and the initialiser as
    // they were.
    ASSERT_FALSE (folder.empty());
    home = juce::File (folder);
    ::setenv ("HOME", folder.c_str(), 1);
    // Two processes with the same tag still get different names because their process ids differ.
    // HOME and this prefix are both set before the GUI initialiser is created.
    platform::setSharedMemoryNamePrefix (tag + std::to_string (::getpid()));
    init = std::make_unique<juce::ScopedJuceInitialiser_GUI>();
}

void EditorEnvironment::TearDown()
{
    init.reset();
    home.deleteRecursively();
}

EditorEnvironment* addEditorEnvironment (const std::string& sharedMemoryTag)
{
    // gtest takes ownership of the environment; the returned pointer lets tests read its home
    // folder.
    return static_cast<EditorEnvironment*> (::testing::AddGlobalTestEnvironment (new EditorEnvironment (sharedMemoryTag)));
}

juce::Image snapshot (juce::Component& c)
{
    // Converted to ARGB so that snapshots and loaded images compare pixel by pixel in one format.
    return c.createComponentSnapshot (c.getLocalBounds(), false, 1.0f).convertedToFormat (juce::Image::ARGB);
}

juce::Image resourceImage (const char* (*lookup) (const char*, int&), const juce::String& name)
{
    int size = 0;
    const auto* data = lookup (name.toRawUTF8(), size);
    // A name the lookup does not know gives an invalid image instead of an attempted load.
    return data == nullptr ? juce::Image() : juce::ImageFileFormat::loadFrom (data, (size_t) size);
}

bool samePixels (const juce::Image& a, const juce::Image& b, juce::Rectangle<int> area)
{
    for (int y = area.getY(); y < area.getBottom(); ++y)
        for (int x = area.getX(); x < area.getRight(); ++x)
            if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                return false;
    return true;
}

juce::AlertWindow* openQuestion()
{
    // Searches from the highest desktop index down and returns the first question box it meets.
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* w = dynamic_cast<juce::AlertWindow*> (juce::Desktop::getInstance().getComponent (i)))
            return w;
    return nullptr;
}

void press (juce::AlertWindow& box, const juce::String& text)
{
    for (auto* child : box.getChildren())
        if (auto* b = dynamic_cast<juce::Button*> (child); b != nullptr && b->getButtonText() == text)
            return b->triggerClick();
    ADD_FAILURE() << "no button " << text;
}

juce::FileBrowserComponent* openSaveDialog()
{
    for (int i = juce::Desktop::getInstance().getNumComponents(); --i >= 0;)
        if (auto* box = dynamic_cast<juce::FileChooserDialogBox*> (juce::Desktop::getInstance().getComponent (i)))
            for (auto* child : box->getChildren())
                for (auto* grandChild : child->getChildren())
                    if (auto* browser = dynamic_cast<juce::FileBrowserComponent*> (grandChild))
                        return browser;
    return nullptr;
}

bool pressSaveButton (juce::FileBrowserComponent& browser)
{
    auto* box = browser.findParentComponentOfClass<juce::FileChooserDialogBox>();

    if (box == nullptr)
        return false;

    for (auto* child : box->getChildren())
        for (auto* grandChild : child->getChildren())
            if (auto* b = dynamic_cast<juce::TextButton*> (grandChild); b != nullptr && b->getButtonText() == browser.getActionVerb())
                return b->triggerClick(), true;

    return false;
}
} // namespace kestrova::test
