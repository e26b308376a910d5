#include "common/untrusted/UntrustedJson.h"

#include <string>

namespace kestrova::common
{
namespace
{
// Each step below is the parser's own step on the same character pointer, so both land on the same
// characters whatever the bytes are; where the parser would throw, the scan answers false.
class JsonNestingScan
{
public:
    JsonNestingScan (juce::String::CharPointerType text, int maxDepth) : p (text), maxDepth (maxDepth) {}

    bool run()
    {
        skipWhitespace();

        if (matchIf ('{'))
            return push ('}') && scanContainers();

        if (matchIf ('['))
            return push (']') && scanContainers();

        return peek() == 0; // an empty text parses to nothing
    }

private:
    enum class Next
    {
        contents, // just opened, or after a comma: a member, an element or the closing bracket
        afterValue
    };

    bool scanContainers()
    {
        auto next = Next::contents;

        while (! closers.empty())
        {
            const bool inObject = closers.back() == '}';

            if (next == Next::contents)
            {
                skipWhitespace();

                if (inObject)
                {
                    const auto c = read();

                    if (c == '}')
                    {
                        close();
                        next = Next::afterValue;
                        continue;
                    }

                    if (c != '"' || ! string ('"', true))
                        return false;

                    skipWhitespace();

                    if (read() != ':')
                        return false;
                }
                else
                {
                    if (matchIf (']'))
                    {
                        close();
                        next = Next::afterValue;
                        continue;
                    }

                    if (peek() == 0)
                        return false;
                }

                bool opened = false;

                if (! value (opened))
                    return false;

                next = opened ? Next::contents : Next::afterValue;
                continue;
            }

            skipWhitespace();

            if (matchIf (','))
                next = Next::contents;
            else if (matchIf (static_cast<char> (closers.back())))
                close();
            else
                return false;
        }

        return true; // the parser stops after the outermost value and ignores what follows
    }

    bool value (bool& opened)
    {
        skipWhitespace();
        const auto start = p;

        switch (read())
        {
            case '{':  opened = true; return push ('}');
            case '[':  opened = true; return push (']');
            case '"':  return string ('"', false);
            case '\'': return string ('\'', false);

            case '-':
                skipWhitespace();
                return number();

            case '0': case '1': case '2': case '3': case '4':
            case '5': case '6': case '7': case '8': case '9':
                p = start;
                return number();

            case 't': return matchString ("rue");
            case 'f': return matchString ("alse");
            case 'n': return matchString ("ull");
            default:  return false;
        }
    }

    bool string (juce::juce_wchar quote, bool isPropertyName)
    {
        bool empty = true;

        for (;;)
        {
            auto c = read();

            if (c == quote)
                break;

            if (c == '\\')
            {
                c = read();

                if (c == 'u')
                {
                    c = 0;

                    for (int i = 0; i < 4; ++i)
                    {
                        const auto digit = juce::CharacterFunctions::getHexDigitValue (read());

                        if (digit < 0)
                            return false;

                        c = static_cast<juce::juce_wchar> ((c << 4) + static_cast<juce::juce_wchar> (digit));
                    }
                }
                // Any other escape stands for a character that is not 0, unless the text ends there.
            }

            if (c == 0)
                return false;

            empty = false;
        }

        return ! (isPropertyName && empty); // a property needs a name
    }

    bool number()
    {
        const auto start = p;

        // The parser takes this character as the first digit whatever it is; at the end of the text
        // it would go on reading beyond it.
        if (read() == 0)
            return false;

        for (;;)
        {
            const auto before = p;
            const auto c = read();

            if (juce::isPositiveAndBelow (static_cast<int> (c) - '0', 10))
                continue;

            if (c == 'e' || c == 'E' || c == '.')
            {
                p = start;
                juce::CharacterFunctions::readDoubleValue (p);
                return true;
            }

            if (juce::CharacterFunctions::isWhitespace (c) || c == ',' || c == '}' || c == ']' || c == 0)
            {
                p = before;
                return true;
            }

            return false;
        }
    }

    bool push (char closer)
    {
        if (static_cast<int> (closers.size()) >= maxDepth)
            return false;

        closers.push_back (closer);
        return true;
    }

    void close() { closers.pop_back(); }

    juce::juce_wchar read() { return p.getAndAdvance(); }
    juce::juce_wchar peek() const { return *p; }
    void skipWhitespace() { p = p.findEndOfWhitespace(); }

    bool matchIf (char c)
    {
        if (peek() != static_cast<juce::juce_wchar> (c))
            return false;

        ++p;
        return true;
    }

    bool matchString (const char* t)
    {
        while (*t != 0)
            if (! matchIf (*t++))
                return false;

        return true;
    }

    juce::String::CharPointerType p;
    const int maxDepth;
    std::string closers; // the closing bracket of every array and object now open
};
} // namespace

bool jsonParsesWithinDepth (const juce::String& text, int maxDepth)
{
    return JsonNestingScan (text.getCharPointer(), maxDepth).run();
}
} // namespace kestrova::common
