#include "reporting/NameBytes.h"

#include <cstdint>

namespace vorlund::analyzer
{

namespace
{
// The length of the well-formed UTF-8 sequence at `at`, or 0.
std::size_t sequenceLength (std::string_view bytes, std::size_t at)
{
    const auto byte = [&] (std::size_t i) { return static_cast<std::uint8_t> (bytes[at + i]); };
    const auto lead = byte (0);
    if (lead < 0x80)
        return 1;

    std::size_t length = 0;
    std::uint32_t lowest = 0;
    std::uint32_t code = 0;
    if ((lead & 0xe0) == 0xc0)
        length = 2, lowest = 0x80, code = lead & 0x1fu;
    else if ((lead & 0xf0) == 0xe0)
        length = 3, lowest = 0x800, code = lead & 0x0fu;
    else if ((lead & 0xf8) == 0xf0)
        length = 4, lowest = 0x10000, code = lead & 0x07u;
    else
        return 0;

    if (at + length > bytes.size())
        return 0;
    for (std::size_t i = 1; i < length; ++i)
    {
        if ((byte (i) & 0xc0) != 0x80)
            return 0;
        code = (code << 6) | (byte (i) & 0x3fu);
    }
    if (code < lowest || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff))
        return 0;
    return length;
}
} // namespace

bool isUtf8 (std::string_view bytes)
{
    for (std::size_t at = 0; at < bytes.size();)
    {
        const auto length = sequenceLength (bytes, at);
        if (length == 0)
            return false;
        at += length;
    }
    return true;
}

juce::String readableName (std::string_view bytes)
{
    std::string text;
    for (std::size_t at = 0; at < bytes.size();)
    {
        if (const auto length = sequenceLength (bytes, at); length > 0)
        {
            text.append (bytes.substr (at, length));
            at += length;
        }
        else
        {
            text.append ("\xef\xbf\xbd"); // U+FFFD
            ++at;
        }
    }
    return juce::String::fromUTF8 (text.data(), static_cast<int> (text.size()));
}

std::string hexBytes (std::string_view bytes)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve (bytes.size() * 2);
    for (const auto c : bytes)
    {
        const auto byte = static_cast<std::uint8_t> (c);
        hex.push_back (digits[byte >> 4]);
        hex.push_back (digits[byte & 0x0f]);
    }
    return hex;
}

std::string bytesFromHex (std::string_view hex)
{
    const auto value = [] (char c) -> int
    {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return {};
    std::string bytes;
    for (std::size_t i = 0; i < hex.size(); i += 2)
    {
        const auto high = value (hex[i]);
        const auto low = value (hex[i + 1]);
        if (high < 0 || low < 0)
            return {};
        bytes.push_back (static_cast<char> ((high << 4) | low));
    }
    return bytes;
}

} // namespace vorlund::analyzer
