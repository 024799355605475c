#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::page
{

// Whether a request under the web view's resource root gets the page. The page
// is self-contained, so the root and any path without a dot in its last segment
// get it; a file-like path (with an extension) is not found.
bool servesPage (const juce::String& path);

} // namespace vorlund::page
