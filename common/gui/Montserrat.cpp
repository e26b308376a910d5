#include "common/gui/Montserrat.h"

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

    juce::Typeface::Ptr get (ResourceLookup lookup)
    {
        for (const auto& [knownLookup, typeface] : typefaces)
            if (knownLookup == lookup)
                return typeface;

        // A failed attempt is kept as well: the embedded data cannot change while the process runs.
        auto typeface = create (lookup);
        typefaces.emplace_back (lookup, typeface);
        return typeface;
    }

    JUCE_DECLARE_SINGLETON_SINGLETHREADED_MINIMAL (TypefaceStore)

private:
    static juce::Typeface::Ptr create (ResourceLookup lookup)
    {
        if (lookup == nullptr)
            return nullptr;
        int size = 0;
        const char* data = lookup (kMontserratResourceName, size);
        if (data == nullptr || size <= 0)
            return nullptr;
        try
        {
            // Data the font engine cannot read still gives a typeface object, one without a family.
            auto typeface = juce::Typeface::createSystemTypefaceFor (data, static_cast<size_t> (size));
            return typeface != nullptr && typeface->getName().isNotEmpty() ? typeface : nullptr;
        }
        catch (const std::exception&)
        {
            return nullptr;
        }
    }

    std::vector<std::pair<ResourceLookup, juce::Typeface::Ptr>> typefaces;
};

JUCE_IMPLEMENT_SINGLETON (TypefaceStore)
} // namespace

juce::Typeface::Ptr montserratTypeface (ResourceLookup lookup)
{
    return TypefaceStore::getInstance()->get (lookup);
}

juce::Font montserratFont (ResourceLookup lookup, float height)
{
    if (auto typeface = montserratTypeface (lookup))
        return juce::Font (typeface).withHeight (height);
    return juce::Font ("Montserrat", height, juce::Font::plain);
}
} // namespace kestrova::common::gui
