#include "common/gui/Montserrat.h"

#include "common/gui/FontMetrics.h"

#include <juce_events/juce_events.h>

#include <utility>
#include <vector>

namespace kestrova::common::gui
{
namespace
{
// Released with the framework's other singletons at shutdown, while the font engine still stands.
class TypefaceStore : private juce::DeletedAtShutdown
{
public:
    ~TypefaceStore() override { clearSingletonInstance(); }

    struct Made
    {
        juce::Typeface::Ptr typeface;
        float heightScale = 1.0f; // what the font engine needs to draw a height at its designed size
    };

    const Made& get (ResourceLookup lookup)
    {
        for (const auto& [knownLookup, made] : typefaces)
            if (knownLookup == lookup)
                return made;

        // A failed attempt is kept as well: the embedded data cannot change while the process runs.
        typefaces.emplace_back (lookup, create (lookup));
        return typefaces.back().second;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TypefaceStore)

private:
    static Made create (ResourceLookup lookup)
    {
        if (lookup == nullptr)
            return {};
        int size = 0;
        const char* data = lookup (kMontserratResourceName, size);
        if (data == nullptr || size <= 0)
            return {};
        try
        {
            // Data the font engine cannot read still gives a typeface object, one without a family.
            auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
            if (typeface == nullptr || typeface->getName().isEmpty())
                return {};
           #if JUCE_WINDOWS && (JUCE_MINGW || ! JUCE_USE_DIRECTWRITE)
            // GDI (the Windows font engine without DirectWrite) sizes this font by its Windows
            // ascent and descent, which leave room for tall accents: asked for the same height its
            // glyphs would come out a fifth smaller than the layout was drawn for.
            return { typeface, windowsMetricsHeightScale (data, static_cast<size_t> (size)) };
           #else
            return { typeface, 1.0f };
           #endif
        }
        catch (const std::exception&)
        {
            return {};
        }
    }

    std::vector<std::pair<ResourceLookup, Made>> typefaces;
};

JUCE_IMPLEMENT_SINGLETON (TypefaceStore)
} // namespace

juce::Typeface::Ptr montserratTypeface (ResourceLookup lookup)
{
    return TypefaceStore::getInstance()->get (lookup).typeface;
}

juce::Font montserratFont (ResourceLookup lookup, float height)
{
    if (const auto& made = TypefaceStore::getInstance()->get (lookup); made.typeface != nullptr)
        return juce::Font (made.typeface).withHeight (height * made.heightScale);
    return juce::Font ("Montserrat", height, juce::Font::plain);
}
} // namespace kestrova::common::gui
