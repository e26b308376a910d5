// A plug-in for checking the host itself. Its editor paints a known picture, so that the host's
// snapshot can be checked pixel by pixel: four coloured quarters with a white square in the
// middle. Its processBlock allocates once per block (and frees the previous block's) and locks a
// mutex, so that the host's counts of the heap calls and locks made inside a bundle's process call
// can be checked. Its output tells how the host called it: on the left each sample's timeline
// position (the call's play-head position plus the sample's place in the call), on the right the
// length of the call, so that the host's division of its blocks can be checked.
#include "tests/support/StubProcessor.h"

#include <memory>
#include <mutex>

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

class ProbeProcessor : public kestrova::test::StubProcessor
{
public:
    ProbeProcessor()
        : StubProcessor ("SnapshotProbe", BusesProperties().withInput ("In", juce::AudioChannelSet::stereo())
                                                           .withOutput ("Out", juce::AudioChannelSet::stereo()))
    {
    }

    void processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer&) override
    {
        const std::lock_guard<std::mutex> hold (blockMutex);
        lastBlock.reset (new char[8]);
        lastBlock[0] = 1;

        juce::int64 position = 0;
        if (auto* head = getPlayHead())
            if (const auto info = head->getPosition())
                position = info->getTimeInSamples().orFallback (0);

        const int n = buffer.getNumSamples();
        for (int i = 0; i < n; ++i)
        {
            buffer.setSample (0, i, (float) (position + i));
            if (buffer.getNumChannels() > 1)
                buffer.setSample (1, i, (float) n);
        }
    }
    juce::AudioProcessorEditor* createEditor() override { return new ProbeEditor (*this); }
    bool hasEditor() const override { return true; }
    const juce::String getProgramName (int) override { return "Default"; }

private:
    std::unique_ptr<char[]> lastBlock;
    std::mutex blockMutex;
};
} // namespace

juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ProbeProcessor();
}
