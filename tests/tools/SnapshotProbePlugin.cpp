// A plug-in for checking the host itself. Its editor paints a known picture, so that the host's
// snapshot can be checked pixel by pixel: four coloured quarters with a white square in the
// middle. Its processBlock allocates once per block (and frees the previous block's), so that the
// host's count of the heap calls made inside a bundle's process call can be checked.
#include <juce_audio_processors/juce_audio_processors.h>

namespace
{
class ProbeEditor : public juce::AudioProcessorEditor
{
public:
    explicit ProbeEditor (juce::AudioProcessor& p) : AudioProcessorEditor (p) { setSize (320, 240); }

    void paint (juce::Graphics& g) override
    {
        const int w = getWidth() / 2, h = getHeight() / 2;
        g.setColour (juce::Colour (0xffff0000)); g.fillRect (0, 0, w, h);
        g.setColour (juce::Colour (0xff00ff00)); g.fillRect (w, 0, w, h);
        g.setColour (juce::Colour (0xff0000ff)); g.fillRect (0, h, w, h);
        g.setColour (juce::Colour (0xff808080)); g.fillRect (w, h, w, h);
        g.setColour (juce::Colours::white);      g.fillRect (w - 10, h - 10, 20, 20);
    }
};

class ProbeProcessor : public juce::AudioProcessor
{
public:
    ProbeProcessor()
        : AudioProcessor (BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                           .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    const juce::String getName() const override { return "SnapshotProbe"; }
    void prepareToPlay (double, int) override {}
    void releaseResources() override {}
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override
    {
        lastBlock.reset (new char[8]);
        lastBlock[0] = 1;
    }
    double getTailLengthSeconds() const override { return 0.0; }
    bool acceptsMidi() const override { return false; }
    bool producesMidi() const override { return false; }
    juce::AudioProcessorEditor* createEditor() override { return new ProbeEditor (*this); }
    bool hasEditor() const override { return true; }
    int getNumPrograms() override { return 1; }
    int getCurrentProgram() override { return 0; }
    void setCurrentProgram (int) override {}
    const juce::String getProgramName (int) override { return "Default"; }
    void changeProgramName (int, const juce::String&) override {}
    void getStateInformation (juce::MemoryBlock&) override {}
    void setStateInformation (const void*, int) override {}

private:
    std::unique_ptr<char[]> lastBlock;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ProbeProcessor();
}
