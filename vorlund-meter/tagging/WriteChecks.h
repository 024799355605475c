#pragma once

#include "tagging/FileIdentity.h"

#include <juce_core/juce_core.h>

#include <optional>

namespace vorlund::analyzer
{

// What every writer checks before it changes a user's file: that it is a
// regular file, still the one that was measured (when that is known), and
// one its user may write. The write bits count for the superuser too, who
// the kernel would let through: a file that nobody may write was made so on
// purpose. The file's identity now, or nothing with the reason.
std::optional<FileIdentity> checkFileToWrite (const juce::File& file, const std::optional<FileIdentity>& measured,
                                              juce::String& whyNot);

// The refusal of a rewrite that would split a file's hard links.
juce::String whyNotRewriteLinkedFile (const FileIdentity& identity);

} // namespace vorlund::analyzer
