/*
 * Works out how much taller a font's Windows line metrics (the OS/2 usWinAscent plus usWinDescent)
 * are than its hhea ascender-to-descender span. It finds both tables through the OpenType table
 * directory, reading with big-endian reads that check their bounds; any table or field that cannot
 * be read gives a scale of 1.
 */
#include "common/gui/FontMetrics.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace kestrova::common::gui
{
namespace
{
// Big-endian reads inside the font data; nothing when they would leave it.
class FontBytes
{
public:
    FontBytes (const void* data, std::size_t size) : bytes (static_cast<const unsigned char*> (data)), size (size) {}

    std::optional<std::uint32_t> u16 (std::size_t at) const
    {
        // at > size is tested first, so size - at cannot wrap below zero.
        if (bytes == nullptr || at > size || size - at < 2)
            return std::nullopt;
        return static_cast<std::uint32_t> (bytes[at] << 8 | bytes[at + 1]);
    }

    std::optional<std::int32_t> s16 (std::size_t at) const
    {
        const auto v = u16 (at);
        // Reads the 16 bits as two's complement, so 0xFF38 becomes -200.
        return v ? std::optional<std::int32_t> (static_cast<std::int16_t> (*v)) : std::nullopt;
    }

    std::optional<std::uint32_t> u32 (std::size_t at) const
    {
        const auto hi = u16 (at), lo = u16 (at + 2);
        return hi && lo ? std::optional<std::uint32_t> (*hi << 16 | *lo) : std::nullopt;
    }

    // Offset of a table whose whole length lies inside the data.
    std::optional<std::size_t> table (const char tag[4], std::size_t minimumLength) const
    {
        const auto count = u16 (4);
        if (! count)
            return std::nullopt;

        for (std::size_t i = 0; i < *count; ++i)
        {
            // The directory follows the 12-byte header; each 16-byte record holds a tag, a
            // checksum, an offset at +8 and a length at +12.
            const std::size_t record = 12 + 16 * i;
            if (bytes == nullptr || record + 16 > size)
                return std::nullopt;
            if (std::memcmp (bytes + record, tag, 4) != 0)
                continue;
            const auto offset = u32 (record + 8), length = u32 (record + 12);
            if (! offset || ! length || *length < minimumLength || *offset > size || size - *offset < *length)
                return std::nullopt;
            return *offset;
        }
        return std::nullopt;
    }

private:
    const unsigned char* bytes;
    std::size_t size;
};
} // namespace

float windowsMetricsHeightScale (const void* fontData, std::size_t size)
{
    const FontBytes font (fontData, size);
    const auto hhea = font.table ("hhea", 36);
    // The minimum lengths make sure the fixed-offset fields read below lie inside each table; 78
    // ends just after usWinDescent at offset 76.
    const auto os2 = font.table ("OS/2", 78);

    if (! hhea || ! os2)
        return 1.0f;

    const auto ascender = font.s16 (*hhea + 4), descender = font.s16 (*hhea + 6);
    const auto winAscent = font.u16 (*os2 + 74), winDescent = font.u16 (*os2 + 76);

    if (! ascender || ! descender || ! winAscent || ! winDescent)
        return 1.0f;

    // The descender is negative, so subtracting it adds its size: an ascender of 800 and a
    // descender of -200 give 1000, and Windows values of 1100 + 300 give a scale of 1.4.
    const auto header = *ascender - *descender;
    const auto windows = static_cast<std::int32_t> (*winAscent + *winDescent);

    if (header <= 0 || windows <= 0)
        return 1.0f;

    return static_cast<float> (windows) / static_cast<float> (header);
}
} // namespace kestrova::common::gui
