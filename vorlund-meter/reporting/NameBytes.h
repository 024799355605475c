#pragma once

#include <juce_core/juce_core.h>

#include <string>
#include <string_view>

namespace vorlund::analyzer
{

// Whether the bytes are well-formed UTF-8: no stray continuation bytes, no
// overlong forms, no surrogates, nothing above U+10FFFF.
bool isUtf8 (std::string_view bytes);

// The bytes as text, each byte that is not part of well-formed UTF-8 shown
// as U+FFFD, so that a report can name the file; not a way back to the bytes.
juce::String readableName (std::string_view bytes);

// The bytes as lower-case hex digits, two a byte: a way back to them.
std::string hexBytes (std::string_view bytes);

// The bytes that hexBytes wrote; empty for text that is not such hex.
std::string bytesFromHex (std::string_view hex);

} // namespace vorlund::analyzer
