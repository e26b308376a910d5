/*
 * Tests the preset menu against a ComboBox and a private documents folder. ScriptedDialogs keeps
 * the save and overwrite callbacks instead of answering them, so each test decides when, and with
 * what, a dialog answers. The fixture builds a menu in SetUp through makeMenu, which refreshes it
 * at once. `choose` selects an item by its text and calls menuChanged directly, and `saveAs`
 * builds on it to pick "Save Preset..." and answer with a file. The tests cover listing, saving,
 * overwrite questions, the Default item, files that vanish or never end, running out of item IDs,
 * a missing documents folder and a menu with its own save button.
 */
#include "common/presets/PresetMenu.h"
#include "tests/presets/PresetTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <set>

namespace kestrova::test
{
namespace presets = common::presets;

namespace
{
// The layout's "bypass" is left out of this list, so the Default test can check that a parameter
// the menu does not list stays put.
const juce::StringArray presetIds { "attack", "amount", "threshold", "eq_carve", "lookahead" };

// Dialogs that answer only when the test says so.
struct ScriptedDialogs : presets::PresetDialogs
{
    // Shared through a shared_ptr between the fixture and the dialogs object the menu takes by
    // unique_ptr. The counts and stored callbacks therefore stay readable and callable after the
    // menu is destroyed.
    struct Calls
    {
        int saveDialogs = 0;
        int questions = 0;
        juce::File startFolder;
        // Holds only the latest callback: a second save dialog replaces one still waiting.
        std::function<void (const juce::File&)> pendingSave;
        std::function<void (bool)> pendingAnswer;
    };

    explicit ScriptedDialogs (std::shared_ptr<Calls> c) : calls (std::move (c)) {}

    // Records the folder and keeps the callback without calling it, so nothing is saved until the
    // test invokes pendingSave.
    void chooseFileToSave (const juce::File& start, std::function<void (const juce::File&)> done) override
    {
        ++calls->saveDialogs;
        calls->startFolder = start;
        calls->pendingSave = std::move (done);
    }

    // The parent component is ignored; only the count and the callback matter to the tests.
    void askToOverwrite (juce::Component*, std::function<void (bool)> answer) override
    {
        ++calls->questions;
        calls->pendingAnswer = std::move (answer);
    }

    std::shared_ptr<Calls> calls;
};

// One entry of the popup menu. isHeading keeps the overflow note apart from the selectable items.
struct MenuItem
{
    int id;
    juce::String text;
    bool isHeading;
};

// Every item but separators, in menu order.
std::vector<MenuItem> menuItems (const juce::ComboBox& box)
{
    std::vector<MenuItem> items;
    // Walks the root menu in order, as the ComboBox builds it.
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        if (! it.getItem().isSeparator)
            items.push_back ({ it.getItem().itemID, it.getItem().text, it.getItem().isSectionHeader });
    return items;
}

// Separators become "---", so an expected list shows where the separator sits.
std::vector<juce::String> menuTexts (const juce::ComboBox& box)
{
    std::vector<juce::String> texts;
    for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
        texts.push_back (it.getItem().isSeparator ? juce::String ("---") : it.getItem().text);
    return texts;
}

class PresetMenuTest : public ::testing::Test
{
protected:
    // Declared first, so JUCE is set up before the members below are built and torn down after
    // they are destroyed.
    juce::ScopedJuceInitialiser_GUI juce;
    // The folder each test gets as its documents folder; it is removed when the fixture ends.
    PrivateFolder documents;
    ParameterHolder holder { ParameterHolder::smallLayout() };
    juce::Component editor;
    juce::ComboBox box;
    // Built before `menu`, which receives a ScriptedDialogs that points at these same counters.
    std::shared_ptr<ScriptedDialogs::Calls> calls = std::make_shared<ScriptedDialogs::Calls>();
    // Declared last, so it is destroyed before the box, editor and tree it was built over.
    std::unique_ptr<presets::PresetMenu> menu;

    void SetUp() override { menu = makeMenu (true); }

    // Each call builds a new menu over the same box and refreshes it, which fills the box and
    // makes the preset folder. With withDocuments false the folder callback returns an empty
    // juce::File.
    std::unique_ptr<presets::PresetMenu> makeMenu (bool saveItemInMenu, bool withDocuments = true)
    {
        presets::PresetMenuSettings settings;
        settings.folderStem = "KestrovaReceive/Presets";
        settings.parameterIds = &presetIds;
        settings.saveItemInMenu = saveItemInMenu;
        const auto docs = withDocuments ? documents.path() : juce::File();
        // The folder is captured by value, so the callback does not depend on `docs` outliving
        // this call.
        settings.documentsFolder = [docs] { return docs; };
        auto m = std::make_unique<presets::PresetMenu> (box, holder.tree, editor, std::move (settings),
                                                        std::make_unique<ScriptedDialogs> (calls));
        m->refresh();
        return m;
    }

    // Spelled out from the documents folder and folderStem, so the tests check where the menu puts
    // files independently of it.
    juce::File folder() const { return documents.path().getChildFile ("KestrovaReceive/Presets"); }
    juce::File preset (const char* name) const { return folder().getChildFile (juce::String (name) + ".preset"); }

    // Selects without notification and then calls menuChanged itself, so the load happens
    // synchronously before choose returns. A missing text is a non-fatal failure and the test
    // carries on.
    void choose (const juce::String& text)
    {
        for (juce::PopupMenu::MenuItemIterator it (*box.getRootMenu()); it.next();)
            if (it.getItem().text == text)
            {
                box.setSelectedId (it.getItem().itemID, juce::dontSendNotification);
                menu->menuChanged();
                return;
            }
        ADD_FAILURE() << "no item " << text;
    }

    // Picks "Save Preset..." and answers the dialog with a file.
    void saveAs (const juce::File& chosen)
    {
        choose ("Save Preset...");
        // ASSERT_TRUE in a void helper returns only from saveAs; the calling test continues.
        ASSERT_TRUE (calls->pendingSave);
        // Moves the callback out first, so pendingSave is empty afterwards and later checks see
        // only dialogs opened since.
        auto done = std::exchange (calls->pendingSave, nullptr);
        done (chosen);
    }
};
} // namespace

// A first refresh makes the preset folder, lists only Default, a separator and the save item, and
// selects nothing (ID 0).
TEST_F (PresetMenuTest, AFreshSystemGetsTheFolderAndTheBareMenu)
{
    EXPECT_TRUE (folder().isDirectory());
    EXPECT_EQ (menuTexts (box), (std::vector<juce::String> { "Default", "---", "Save Preset..." }));
    EXPECT_EQ (box.getSelectedId(), 0);
}

// Saving "Calm" typed without an extension writes Calm.preset as presetText of the listed
// parameters. The dialog opens in the preset folder and no question is asked, because the file is
// new. Calm is listed after Default with ID 2, and the selection is cleared.
TEST_F (PresetMenuTest, SavingANewNameWritesItAndListsIt)
{
    holder.set ("attack", 0.25f);
    saveAs (folder().getChildFile ("Calm"));

    EXPECT_EQ (calls->startFolder, folder());
    EXPECT_EQ (calls->questions, 0);
    ASSERT_TRUE (preset ("Calm").existsAsFile());
    EXPECT_EQ (preset ("Calm").loadFileAsString(), presets::presetText (holder.tree, presetIds));
    EXPECT_EQ (menuTexts (box), (std::vector<juce::String> { "Default", "Calm", "---", "Save Preset..." }));
    EXPECT_EQ (box.getItemId (1), 2);
    EXPECT_EQ (box.getSelectedId(), 0);

    // Loading it back.
    holder.set ("attack", 0.9f);
    // Choosing the saved item loads attack back from 0.9 to 0.25 and shows its name in the box.
    choose ("Calm");
    EXPECT_EQ (holder.value ("attack"), 0.25f);
    EXPECT_EQ (box.getText(), "Calm");
}

TEST_F (PresetMenuTest, CancellingTheDialogSavesNothing)
{
    // An empty file stands for a cancelled dialog: nothing is written and nothing is selected.
    saveAs (juce::File());
    EXPECT_EQ (folder().getNumberOfChildFiles (juce::File::findFilesAndDirectories), 0);
    EXPECT_EQ (box.getSelectedId(), 0);
}

// Every case expects exactly one question and the file untouched until it is answered. Whatever
// folder or extension was picked, the file written and asked about is Calm.preset in the preset
// folder.
TEST_F (PresetMenuTest, ReplacingAPresetIsAskedFirstWhereverTheDialogPointed)
{
    PrivateFolder elsewhere;
    elsewhere.path().getChildFile ("Loud.txt").replaceWithText ("not a preset");

    struct Case
    {
        const char* what;
        juce::File chosen;
        bool answer;
    };
    const Case cases[] = {
        { "same name, Yes", folder().getChildFile ("Calm.preset"), true },
        { "same name, No", folder().getChildFile ("Calm.preset"), false },
        { "typed without extension, No", folder().getChildFile ("Calm"), false },
        { "another folder, No", elsewhere.path().getChildFile ("Calm.preset"), false },
        { "another folder and extension, Yes", elsewhere.path().getChildFile ("Calm.txt"), true },
    };

    for (const auto& c : cases)
    {
        // Rewritten on each round, so every case starts from an existing Calm.preset holding
        // "old".
        preset ("Calm").replaceWithText ("old");
        holder.set ("amount", 0.75f);
        const int questionsBefore = calls->questions;

        saveAs (c.chosen);

        ASSERT_EQ (calls->questions, questionsBefore + 1) << c.what;
        EXPECT_EQ (preset ("Calm").loadFileAsString(), "old") << c.what << ": nothing written before the answer";
        // Takes the callback out before answering, so pendingAnswer is empty for the next case.
        std::exchange (calls->pendingAnswer, nullptr) (c.answer);
        // "old" survives exactly when the answer was No.
        EXPECT_EQ (preset ("Calm").loadFileAsString() == "old", ! c.answer) << c.what;
    }

    // A file that exists only in the other folder asks nothing: nothing is replaced.
    const int questionsBefore = calls->questions;
    // Loud.preset does not yet exist in the preset folder, so no question is asked. The preset is
    // written there, and the chosen Loud.txt elsewhere keeps its text.
    saveAs (elsewhere.path().getChildFile ("Loud.txt"));
    EXPECT_EQ (calls->questions, questionsBefore);
    EXPECT_TRUE (preset ("Loud").existsAsFile());
    EXPECT_EQ (elsewhere.path().getChildFile ("Loud.txt").loadFileAsString(), "not a preset");
}

// A pending overwrite answer and a second pending save both outlive the menu. Once the menu is
// gone, calling them must neither overwrite Calm nor create Fresh.
TEST_F (PresetMenuTest, AnswersAfterTheMenuIsGoneDoNothing)
{
    preset ("Calm").replaceWithText ("old");

    saveAs (preset ("Calm"));
    ASSERT_TRUE (calls->pendingAnswer);
    // Choosing the save item again while the question is still open stores a second save callback.
    choose ("Save Preset...");
    ASSERT_TRUE (calls->pendingSave);

    menu.reset();

    std::exchange (calls->pendingAnswer, nullptr) (true);
    std::exchange (calls->pendingSave, nullptr) (folder().getChildFile ("Fresh"));

    EXPECT_EQ (preset ("Calm").loadFileAsString(), "old");
    EXPECT_FALSE (preset ("Fresh").exists());
}

// A file named Default is listed as a second "Default" item. Both items reset the listed
// parameters to their defaults, even item 2, whose file sets attack to 1. Unlisted bypass keeps 1.
TEST_F (PresetMenuTest, DefaultRestoresTheListedParametersEvenFromAFileCalledDefault)
{
    preset ("Default").replaceWithText (R"(<PARAMETERS attack="1"/>)");
    menu->refresh();
    EXPECT_EQ (menuTexts (box), (std::vector<juce::String> { "Default", "Default", "---", "Save Preset..." }));

    for (const auto item : { 1, 2 })
    {
        holder.set ("attack", 0.9f);
        holder.set ("bypass", 1.0f);
        // Items are 1-based here and indices 0-based, so item 1 selects index 0.
        box.setSelectedItemIndex (item - 1, juce::dontSendNotification);
        menu->menuChanged();
        EXPECT_EQ (holder.value ("attack"), holder.tree.getParameter ("attack")->getDefaultValue()) << item;
        EXPECT_EQ (holder.value ("bypass"), 1.0f) << item;
    }
}

// The file is listed, then deleted before it is chosen; choosing it leaves attack at 0.5.
TEST_F (PresetMenuTest, APresetThatVanishedChangesNothing)
{
    preset ("Gone").replaceWithText (R"(<PARAMETERS attack="1"/>)");
    menu->refresh();
    preset ("Gone").deleteFile();
    holder.set ("attack", 0.5f);
    choose ("Gone");
    EXPECT_EQ (holder.value ("attack"), 0.5f);
}

// The fifo is made in the preset folder, so the relative link target "fifo" for "pipe" resolves to
// it.
TEST_F (PresetMenuTest, APresetThatNeverEndsLoadsNothingAndTakesNoMemory)
{
    // Preset packs come as archives, which can carry links to anything.
    ASSERT_EQ (::mkfifo (folder().getChildFile ("fifo").getFullPathName().toRawUTF8(), 0600), 0);
    const std::pair<const char*, const char*> links[] = {
        { "pagemap", "/proc/self/pagemap" }, // reports 0 bytes and holds hundreds of gigabytes
        { "zeros", "/dev/zero" },
        { "pipe", "fifo" }, // nobody writes to it
    };
    for (const auto& [name, target] : links)
        ASSERT_EQ (::symlink (target, preset (name).getFullPathName().toRawUTF8()), 0) << name;
    menu->refresh();

    // Reads every listed parameter, so any partial load shows up as a changed value.
    const auto values = [this]
    {
        std::vector<float> v;
        for (const auto& id : presetIds)
            v.push_back (holder.value (id.toRawUTF8()));
        return v;
    };
    holder.set ("attack", 0.25f);
    holder.set ("lookahead", 1.0f);
    const auto before = values();

    // Should the read run away after all, it fails within a gigabyte rather than take the machine.
    const AddressSpaceCap cap (1 << 30);

    for (const auto& [name, target] : links)
    {
        // ru_maxrss only ever grows, so the difference measures the peak reached during this one
        // choose.
        const auto peakBefore = peakResidentKb();
        choose (name);
        // 16 * 1024 kilobytes is 16 MiB of growth allowed at the peak.
        EXPECT_LT (peakResidentKb() - peakBefore, 16 * 1024) << name << ": kilobytes more at the peak";
        EXPECT_EQ (values(), before) << name;
        // Choosing a preset must not be taken for the save item.
        EXPECT_EQ (calls->saveDialogs, 0) << name;
    }
}

// Item IDs end below "Save Preset..." (9999): presets take 2 to 9998, and what does not fit is
// counted in a line of its own.
TEST_F (PresetMenuTest, PresetsBeyondTheLastFreeIdAreNotListedButCounted)
{
    // Zero-padded to five digits (e.g. p00042), so name order matches number order and the last
    // listed item is p(listed - 1).
    const auto name = [] (int k) { return "p" + juce::String (k).paddedLeft ('0', 5); };
    int made = 0;

    struct Case
    {
        int presets;
        int listed;
        const char* note; // nullptr: none
    };
    // IDs 2 to 9998 give 9997 slots. With 9998 files one is left out; with 10005 files 10005 -
    // 9997 = 8 are left out and counted in the note.
    const Case cases[] = {
        { 1, 1, nullptr },
        { 9997, 9997, nullptr },
        { 9998, 9997, "1 more preset not listed" },
        { 10005, 9997, "8 more presets not listed" },
    };

    for (const auto& c : cases)
    {
        // `made` persists across cases, so files accumulate and each case creates only the missing
        // empty ones.
        for (; made < c.presets; ++made)
            ASSERT_TRUE (preset (name (made).toRawUTF8()).create().wasOk());
        // The last one that fits loads its value.
        preset (name (c.listed - 1).toRawUTF8()).replaceWithText (R"(<PARAMETERS attack="0.25"/>)");
        menu->refresh();

        const auto items = menuItems (box);
        std::set<int> ids;
        std::vector<juce::String> notes;
        std::vector<MenuItem> presets;

        for (const auto& item : items)
        {
            if (item.isHeading)
            {
                notes.push_back (item.text);
                continue;
            }
            // Every non-heading ID must be unique, including Default (1) and the save item (9999).
            EXPECT_TRUE (ids.insert (item.id).second) << c.presets << ": ID " << item.id << " twice";
            if (item.text != "Default" && item.text != "Save Preset...")
                presets.push_back (item);
        }

        ASSERT_FALSE (presets.empty());
        EXPECT_EQ (presets.size(), (size_t) c.listed) << c.presets;
        // IDs start at 2, so the last listed preset has ID listed + 1, e.g. 9998 for 9997 listed.
        EXPECT_EQ (presets.back().id, c.listed + 1) << c.presets;
        EXPECT_EQ (box.getItemText (box.indexOfItemId (1)), "Default") << c.presets;
        EXPECT_EQ (box.getItemText (box.indexOfItemId (9999)), "Save Preset...") << c.presets;
        EXPECT_EQ (notes, c.note != nullptr ? std::vector<juce::String> { c.note } : std::vector<juce::String> {})
            << c.presets;

        // Reset first, so 0.25 can only come from the chosen file.
        holder.set ("attack", 0.5f);
        choose (presets.back().text);
        EXPECT_EQ (calls->saveDialogs, 0) << c.presets;
        EXPECT_EQ (holder.value ("attack"), 0.25f) << c.presets;
    }

    // With its own save button a menu has no item at 9999 and lists them all.
    menu = makeMenu (false);
    const auto items = menuItems (box);
    std::set<int> ids;
    for (const auto& item : items)
    {
        EXPECT_FALSE (item.isHeading) << item.text;
        ids.insert (item.id);
    }
    EXPECT_EQ (items.size(), (size_t) made + 1);
    EXPECT_EQ (ids.size(), items.size());
}

TEST_F (PresetMenuTest, WithoutDocumentsThereAreNoPresetsAndSavingDoesNothing)
{
    // With an empty documents folder the menu lists no presets.
    menu = makeMenu (true, false);
    EXPECT_EQ (menuTexts (box), (std::vector<juce::String> { "Default", "---", "Save Preset..." }));

    choose ("Save Preset...");
    // The save item opens no dialog and still clears the selection.
    EXPECT_EQ (calls->saveDialogs, 0);
    EXPECT_EQ (box.getSelectedId(), 0);

    menu->save ("Calm");
    // A direct save must not fall back to paths relative to the working directory.
    EXPECT_FALSE (juce::File::getCurrentWorkingDirectory().getChildFile ("KestrovaReceive").exists());
}

TEST_F (PresetMenuTest, WithASaveButtonTheMenuHasNoSaveItemAndAClearedSelectionLoadsNothing)
{
    // An empty name gives the file ".preset".
    preset ("").replaceWithText (R"(<PARAMETERS attack="1"/>)");
    preset ("Calm").replaceWithText (R"(<PARAMETERS attack="0.25"/>)");
    menu = makeMenu (false);
    // Without the save item there is neither a separator nor "Save Preset...".
    EXPECT_EQ (menuTexts (box), (std::vector<juce::String> { "Default", "Calm" }));
    // The ".preset" file shows no item yet uses ID 2, so Calm gets 3.
    EXPECT_EQ (box.getItemId (1), 3) << "the file \".preset\" takes ID 2";

    holder.set ("attack", 0.5f);
    // A cleared selection has no text, which must not be matched to the ".preset" file.
    box.setSelectedId (0, juce::dontSendNotification);
    menu->menuChanged();
    EXPECT_EQ (holder.value ("attack"), 0.5f);

    // With a separate save button the dialog is opened through this call instead of a menu item.
    menu->launchSaveDialog();
    EXPECT_EQ (calls->saveDialogs, 1);
}
} // namespace kestrova::test
