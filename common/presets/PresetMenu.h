#pragma once

#include "common/presets/PresetFiles.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>

namespace kestrova::common::presets
{
// What the editors with presets differ in.
struct PresetMenuSettings
{
    juce::String folderStem;                       // below Documents, e.g. "KestrovaReceive/Presets"
    const juce::StringArray* parameterIds = nullptr; // the deliverable's getPresetParameterIds()
    // true: the menu ends with a separator and "Save Preset..."; false: the editor has its own
    // save button, and the menu is cleared with the framework's asynchronous change notice.
    bool saveItemInMenu = true;
    std::function<juce::File()> documentsFolder;   // empty: the user's Documents folder
};

// The two dialogs of a save. Each answers later, on the message thread, through its callback.
class PresetDialogs
{
public:
    virtual ~PresetDialogs() = default;

    // The file the user picked, or an empty path when the dialog was cancelled.
    virtual void chooseFileToSave (const juce::File& startFolder, std::function<void (const juce::File&)> done) = 0;

    // "Overwrite File?" with "Yes" and "No"; true for "Yes" only.
    virtual void askToOverwrite (juce::Component* associated, std::function<void (bool)> answer) = 0;
};

// The "Save Preset" chooser: presets folder, "*.preset", the system's dialog where there is one.
std::shared_ptr<juce::FileChooser> makeSavePresetChooser (const juce::File& folder);

// The real dialogs: the save chooser (kept until the next save replaces it or this goes) and an
// asynchronous question box.
class NativePresetDialogs : public PresetDialogs
{
public:
    void chooseFileToSave (const juce::File& startFolder, std::function<void (const juce::File&)> done) override;
    void askToOverwrite (juce::Component* associated, std::function<void (bool)> answer) override;

    std::shared_ptr<juce::FileChooser> saveChooser;
};

// An editor's preset menu: lists the presets folder, restores the defaults, loads a preset and
// saves the current settings through a save dialog, asking before a preset file is replaced.
// The editor owns it next to its combo box and forwards the box's changes and its save button.
// Message thread only. Dialog answers that arrive after it is gone do nothing.
class PresetMenu
{
public:
    static constexpr int defaultItemId = 1;
    static constexpr int saveItemId = 9999;

    PresetMenu (juce::ComboBox& menu, juce::AudioProcessorValueTreeState& parameters, juce::Component& editor,
                PresetMenuSettings settings, std::unique_ptr<PresetDialogs> dialogs = nullptr);

    // Rebuilds the menu from the folder (created when missing); nothing is selected afterwards.
    // With "Save Preset..." in the menu, presets end at ID 9998; the rest are counted in a
    // heading that cannot be chosen.
    void refresh();

    // The editor's comboBoxChanged for this menu.
    void menuChanged();

    // "Save Preset..." or the save button.
    void launchSaveDialog();

    // The save dialog's answer (an empty path: cancelled). Only the chosen name is used: the
    // preset always goes into the presets folder, after a "Yes" when that file already exists.
    void handleSaveDialogResult (const juce::File& chosen);

    // Writes <folder>/<name>.preset (nothing for an empty name or without a folder), then refreshes.
    void save (const juce::String& name);

    // Worked out afresh at every use; nothing when the Documents folder is not known.
    std::optional<juce::File> folder() const;

    const juce::StringArray& parameterIds() const { return *settings.parameterIds; }

private:
    juce::ComboBox& menu;
    juce::AudioProcessorValueTreeState& parameters;
    juce::Component& editor;
    PresetMenuSettings settings;
    std::unique_ptr<PresetDialogs> dialogs;

    JUCE_DECLARE_WEAK_REFERENCEABLE (PresetMenu)
    JUCE_DECLARE_NON_COPYABLE (PresetMenu)
};
} // namespace kestrova::common::presets
