/*
 * Tests windowsMetricsHeightScale, which reads a font file's bytes and returns the Windows extent
 * (OS/2 winAscent plus winDescent) over the header extent (hhea ascender minus descender), or 1
 * whenever it cannot form that ratio. It checks the real Montserrat file first, then fonts that
 * TinyFont builds in memory, then truncated buffers and a null pointer. Montserrat gives (1109 +
 * 453) / (968 + 251) = 1562 / 1219.
 */
#include "common/gui/FontMetrics.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <vector>

namespace kestrova::test
{
namespace
{
using common::gui::windowsMetricsHeightScale;

// A font of two tables, hhea and OS/2, holding only the values the scale reads.
struct TinyFont
{
    // The defaults give the 1.2 case: (950 + 250) / (800 + 200). The descender is negative as hhea
    // stores it, and winDescent is positive.
    int ascender = 800, descender = -200, winAscent = 950, winDescent = 250;
    // A nonzero offset places OS/2 there even past the buffer's end, as the 4096 case does.
    std::uint32_t os2Offset = 0; // 0: right after hhea
    std::uint32_t os2Length = 78;

    std::vector<unsigned char> bytes() const
    {
        // 170 bytes: a 12-byte offset table, two 16-byte table records, a 36-byte hhea and a
        // 78-byte OS/2.
        std::vector<unsigned char> b (12 + 2 * 16 + 36 + 78, 0);
        // Values are written big-endian, as the sfnt format stores them.
        auto put16 = [&] (std::size_t at, int v) { b[at] = (unsigned char) ((v >> 8) & 0xff); b[at + 1] = (unsigned char) (v & 0xff); };
        auto put32 = [&] (std::size_t at, std::uint32_t v) { put16 (at, (int) (v >> 16)); put16 (at + 2, (int) (v & 0xffff)); };
        // sfnt version 1.0, then numTables = 2 at offset 4.
        put32 (0, 0x00010000);
        put16 (4, 2);
        // hhea starts at 44, right after the two records, and OS/2 defaults to 80, right after
        // hhea.
        const std::uint32_t hhea = 12 + 32, os2 = os2Offset != 0 ? os2Offset : hhea + 36;
        std::copy_n ("hhea", 4, b.begin() + 12);
        // Each record holds its tag at +0, offset at +8 and length at +12. The checksum at +4
        // stays zero.
        put32 (12 + 8, hhea);
        put32 (12 + 12, 36);
        std::copy_n ("OS/2", 4, b.begin() + 28);
        put32 (28 + 8, os2);
        put32 (28 + 12, os2Length);
        put16 (hhea + 4, ascender);
        put16 (hhea + 6, descender);
        // At offset 4096 the values are not written and only the record points past the end. With
        // length 40 they are still written (80 + 78 ≤ 170), so only the declared length can make
        // the scale reject the table.
        if (os2 + 78 <= b.size())
        {
            put16 (os2 + 74, winAscent);
            put16 (os2 + 76, winDescent);
        }
        return b;
    }
};

TEST (FontMetrics, WindowsHeightScaleIsTheWindowsOverTheHeaderExtent)
{
    // Reads the whole committed font. The assertion stops the test if the file is absent or empty.
    std::ifstream file (KESTROVA_TEST_FONT_FILE, std::ios::binary);
    const std::vector<char> montserrat ((std::istreambuf_iterator<char> (file)), std::istreambuf_iterator<char>());
    ASSERT_FALSE (montserrat.empty());
    // Montserrat: hhea 968 / -251, OS/2 Windows 1109 / 453.
    EXPECT_FLOAT_EQ (windowsMetricsHeightScale (montserrat.data(), montserrat.size()), 1562.0f / 1219.0f);

    struct Case
    {
        const char* what;
        TinyFont font;
        float expected;
    };
    const Case cases[] = {
        { "both tables", {}, 1.2f },
        { "Windows extent smaller", { 900, -300, 800, 160 }, 0.8f },
        { "header extent not positive", { 0, 0, 950, 250 }, 1.0f },
        { "Windows extent zero", { 800, -200, 0, 0 }, 1.0f },
        { "OS/2 table past the end", { 800, -200, 950, 250, 4096 }, 1.0f },
        { "OS/2 table too short", { 800, -200, 950, 250, 0, 40 }, 1.0f },
    };
    for (const auto& c : cases)
    {
        const auto bytes = c.font.bytes();
        EXPECT_FLOAT_EQ (windowsMetricsHeightScale (bytes.data(), bytes.size()), c.expected) << c.what;
    }

    const auto whole = TinyFont {}.bytes();
    // Cuts at 0 (empty), 5 (inside the offset table), 40 (inside the records) and size − 1
    // (winDescent's last byte). Each must give 1.
    for (std::size_t cut : { std::size_t (0), std::size_t (5), std::size_t (40), whole.size() - 1 })
        EXPECT_FLOAT_EQ (windowsMetricsHeightScale (whole.data(), cut), 1.0f) << "cut at " << cut;
    // A null pointer with a nonzero size must also give 1.
    EXPECT_FLOAT_EQ (windowsMetricsHeightScale (nullptr, 1000), 1.0f);
}
} // namespace
} // namespace kestrova::test
