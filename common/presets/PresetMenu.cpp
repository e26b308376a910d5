#include "common/presets/PresetMenu.h"

#include "platform/host/HostInformation.h"

#include <limits>

namespace kestrova::common::presets
{
std::shared_ptr<juce::FileChooser> makeSavePresetChooser (const juce::File& folder)
{
    return std::make_shared<juce::FileChooser> ("Save Preset", folder, juce::String ("*") + fileExtension,
                                                true, false, nullptr);
}

void NativePresetDialogs::chooseFileToSave (const juce::File& startFolder, std::function<void (const juce::File&)> done)
{
    // Replacing the chooser releases the one of an earlier save.
    saveChooser = makeSavePresetChooser (startFolder);
    saveChooser->launchAsync (juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles,
                              [done = std::move (done)] (const juce::FileChooser& chooser) { done (chooser.getResult()); });
}

void NativePresetDialogs::askToOverwrite (juce::Component* associated, std::function<void (bool)> answer)
{
    // With two buttons the box answers 1 for the first and 0 for the second or when closed.
    juce::AlertWindow::showAsync (juce::MessageBoxOptions()
                                      .withIconType (juce::MessageBoxIconType::QuestionIcon)
                                      .withTitle ("Overwrite File?")
                                      .withMessage ("The preset file already exists. Do you want to overwrite it?")
                                      .withButton ("Yes")
                                      .withButton ("No")
                                      .withAssociatedComponent (associated),
                                  [answer = std::move (answer)] (int result) { answer (result == 1); });
}

PresetMenu::PresetMenu (juce::ComboBox& m, juce::AudioProcessorValueTreeState& p, juce::Component& e,
                        PresetMenuSettings s, std::unique_ptr<PresetDialogs> d)
    : menu (m), parameters (p), editor (e), settings (std::move (s)), dialogs (std::move (d))
{
    jassert (settings.parameterIds != nullptr);

    if (! settings.documentsFolder)
        settings.documentsFolder = platform::userDocumentsFolder;

    if (dialogs == nullptr)
        dialogs = std::make_unique<NativePresetDialogs>();
}

std::optional<juce::File> PresetMenu::folder() const
{
    return presetsFolder (settings.documentsFolder(), settings.folderStem);
}

void PresetMenu::refresh()
{
    menu.clear (settings.saveItemInMenu ? juce::dontSendNotification : juce::sendNotificationAsync);
    menu.addItem ("Default", defaultItemId);

    if (const auto dir = folder())
    {
        if (! dir->exists())
            dir->createDirectory(); // a failure leaves the menu without presets

        // Presets take the IDs below "Save Preset..."; one sharing its ID would open the save
        // dialog when chosen. What does not fit is counted instead.
        const auto lastItemId = settings.saveItemInMenu ? saveItemId - 1 : std::numeric_limits<int>::max();
        int unlisted = 0;

        for (const auto& entry : listPresets (*dir))
        {
            if (entry.itemId <= lastItemId)
                menu.addItem (entry.name, entry.itemId);
            else
                ++unlisted;
        }

        if (unlisted > 0)
            menu.addSectionHeading (juce::String (unlisted) + (unlisted == 1 ? " more preset not listed" : " more presets not listed"));
    }

    if (settings.saveItemInMenu)
    {
        menu.addSeparator();
        menu.addItem ("Save Preset...", saveItemId);
    }
}

void PresetMenu::menuChanged()
{
    const auto id = menu.getSelectedId();
    const auto text = menu.getText();

    if (settings.saveItemInMenu && id == saveItemId)
    {
        menu.setSelectedId (0, juce::dontSendNotification);
        launchSaveDialog();
        return;
    }

    // The text decides, so a preset file named "Default" also restores the defaults.
    if (text == "Default")
    {
        applyDefaults (parameters, parameterIds());
        return;
    }

    // A cleared selection has no text: it names no preset (not even a file called ".preset").
    if (text.isEmpty())
        return;

    if (const auto dir = folder())
        if (const auto xml = readPresetXml (presetFile (*dir, text)))
            applyPreset (*xml, parameters, parameterIds());
}

void PresetMenu::launchSaveDialog()
{
    // Without a presets folder there is nowhere to save to.
    const auto dir = folder();

    if (! dir)
        return;

    dialogs->chooseFileToSave (*dir, [self = juce::WeakReference<PresetMenu> (this)] (const juce::File& chosen)
    {
        if (self != nullptr)
            self->handleSaveDialogResult (chosen);
    });
}

void PresetMenu::handleSaveDialogResult (const juce::File& chosen)
{
    const auto name = chosen.getFullPathName().isEmpty() ? juce::String() : chosen.getFileNameWithoutExtension();
    const auto dir = folder();

    if (name.isNotEmpty() && dir)
    {
        // Ask about the file that will be written, wherever the dialog was pointed.
        if (presetFile (*dir, name).exists())
        {
            dialogs->askToOverwrite (&editor, [self = juce::WeakReference<PresetMenu> (this), name] (bool yes)
            {
                if (yes && self != nullptr)
                    self->save (name);
            });
        }
        else
        {
            save (name);
            return;
        }
    }

    refresh();
}

void PresetMenu::save (const juce::String& name)
{
    if (name.isEmpty())
        return;

    if (const auto dir = folder())
        writePreset (parameters, parameterIds(), presetFile (*dir, name)); // a failed write keeps the old file

    refresh();
}
} // namespace kestrova::common::presets
