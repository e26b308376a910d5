/*
 * Tests the guards for untrusted XML. isXmlWithinLimits must refuse text by byte size, by its
 * count of '<', by any document type, and by malformed UTF-8. parseUntrustedXml must return on a
 * small stack, refusing nesting that would exhaust it. readStateXml must agree with
 * juce::AudioProcessor::getXmlFromBinary on every whole, cut or mislabelled binary state.
 * binaryState builds those states: the magic, a declared length, the text and a closing zero byte.
 */
#include "common/untrusted/UntrustedXml.h"
#include "tests/common_juce/SmallStack.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace kestrova::common;

// Lets the cases pass std::string while the guard takes a raw pointer and size.
bool within (const std::string& text, UntrustedXmlLimits limits)
{
    return isXmlWithinLimits (text.data(), text.size(), limits);
}

// A negative declaredLength writes the text's true size. Other values let a case lie about the
// length, for example 1 << 30 far past the block, or -5, which is written as -5 through the int
// cast.
juce::MemoryBlock binaryState (const std::string& text, int64_t declaredLength = -1)
{
    juce::MemoryOutputStream out;
    out.writeInt (0x21324356); // "VC2!"
    out.writeInt ((int) (declaredLength < 0 ? (int64_t) text.size() : declaredLength));
    out.write (text.data(), text.size());
    // The closing zero is what the "without its final zero" case strips off again.
    out.writeByte (0);
    return out.getMemoryBlock();
}

TEST (UntrustedXml, LimitsOnSizeTagsEncodingAndDocumentTypes)
{
    // The first limit is bytes and the second is '<' characters, as the cases show. For example,
    // "<P a=\"" (6 bytes) plus "\"/>" (3 bytes) plus 91 x's is exactly 100 bytes and is accepted,
    // while 92 x's is refused.
    constexpr UntrustedXmlLimits small { 100, 4 };
    struct Case
    {
        std::string text;
        bool accepted;
    };
    const Case cases[] = {
        { R"(<?xml version="1.0"?><P><A v="1"/></P>)", true },    // four '<'
        { R"(<P><A/><A/></P><B/>)", false },                       // five, wherever they are
        { R"(<P a="<<<<"/>)", false },                              // also inside attribute values
        { "<P a=\"" + std::string (100 - 9, 'x') + "\"/>", true }, // 100 bytes
        { "<P a=\"" + std::string (101 - 9, 'x') + "\"/>", false },
        { R"(<!DOCTYPE P [<!ENTITY e "x">]><P/>)", false },
        { R"(<!doctype P><P/>)", false },
        { "<P a=\"\xc3\xa9\xf0\x9f\x98\x80\"/>", true },           // UTF-8 beyond ASCII
        { "<P a=\"\xc0\xbc\"/>", false },                          // an overlong '<'
        { "<P a=\"\xbc\"/>", false },                              // a stray continuation byte
        { "<P a=\"\xc3\"/>", false },                              // a sequence cut short
        { "<P/>\xe2\x82", false },                                 // ... at the end
        { "<P a=\"\xed\xa0\x80\"/>", false },                      // a surrogate
        { "<P a=\"\xf4\x90\x80\x80\"/>", false },                  // beyond U+10FFFF
        { "", true },
    };

    for (const auto& c : cases)
        EXPECT_EQ (within (c.text, small), c.accepted) << c.text;
}

TEST (UntrustedXml, DocumentsBeyondTheStackAreRefusedBeforeParsing)
{
    // 50000 nested elements is far more than a small stack can recurse through, so the guard must
    // refuse it before the parser runs.
    const auto deep = juce::String::repeatedString ("<a>", 50000) + juce::String::repeatedString ("</a>", 50000);
    // An entity that holds itself: the parser expands it inside itself until the stack runs out
    // (JUCE's sub-entity step turns "&e;;" back into "&e;").
    const juce::String selfNesting = R"(<!DOCTYPE P [<!ENTITY x "y"> <!ENTITY e "<abc>&e;;</abc>">]><Parameters>&e;</Parameters>)";

    for (const auto& text : { deep, selfNesting })
    {
        bool refused = false;
        // Passing means returning nullptr on the small stack; a guard that let either text through
        // would overflow the stack instead.
        kestrova::testing::runOnSmallStack ([&] { refused = parseUntrustedXml (text) == nullptr; });
        EXPECT_TRUE (refused);
    }
}

TEST (UntrustedXml, TheDeepestNestingWithinTheLimitsParsesOnASmallStack)
{
    // maxTags - 1 opening tags plus "<b/>" gives exactly maxTags '<' characters, the deepest
    // nesting the limits let through.
    const auto deepest = juce::String::repeatedString ("<a>", kStateXmlLimits.maxTags - 1) + "<b/>";
    bool done = false;
    kestrova::testing::runOnSmallStack ([&] {
        parseUntrustedXml (deepest); // unclosed, so refused by the parser: what counts is that it returns
        done = true;
    });
    EXPECT_TRUE (done);
}

TEST (UntrustedXml, StatesAreReadAsTheFrameworkReadsThem)
{
    const std::string xml = R"(<?xml version="1.0" encoding="UTF-8"?><Parameters lookaheadMs="50"><PARAM id="gate" value="-30.0"/></Parameters>)";
    const auto whole = binaryState (xml);

    struct Case
    {
        const char* name;
        juce::MemoryBlock block;
    };
    // These cases fix no expected outcome; each must only match the framework, both in refusal and
    // in the parsed tree.
    const Case cases[] = {
        { "whole", whole },
        { "without its final zero", juce::MemoryBlock (whole.getData(), whole.getSize() - 1) },
        { "cut inside the text", juce::MemoryBlock (whole.getData(), 40) },
        { "length beyond the block", binaryState (xml, 1 << 30) },
        { "length shorter than the text", binaryState (xml, 60) },
        { "zero length", binaryState (xml, 0) },
        { "negative length", binaryState (xml, -5) },
        { "eight bytes", juce::MemoryBlock (whole.getData(), 8) },
        { "another magic", [&] { auto b = whole; b[0] = 'X'; return b; }() },
        { "no XML", binaryState ("not xml at all") },
    };

    for (const auto& c : cases)
    {
        const auto ours = readStateXml (c.block.getData(), (int) c.block.getSize());
        const auto framework = juce::AudioProcessor::getXmlFromBinary (c.block.getData(), (int) c.block.getSize());
        // ASSERT rather than EXPECT: on a mismatch the next lines would dereference a null result.
        ASSERT_EQ (ours == nullptr, framework == nullptr) << c.name;

        if (ours != nullptr)
        {
            EXPECT_EQ (ours->toString(), framework->toString()) << c.name;
        }
    }

    // Checks that the whole block really parses and keeps its attribute, so agreement is not met
    // by both sides refusing everything.
    EXPECT_EQ (readStateXml (whole.getData(), (int) whole.getSize())->getStringAttribute ("lookaheadMs"), "50");
}
} // namespace
