/*
 * Decides from a path's last segment whether it gets the page: "/a.b/c" does, "/app.js" does not.
 */
#include "PagePath.h"

namespace vorlund::page
{

bool servesPage (const juce::String& path)
{
    if (path.isEmpty() || path == "/")
        return true;

    const auto lastSegment = path.fromLastOccurrenceOf ("/", false, false);
    return !lastSegment.containsChar ('.');
}

} // namespace vorlund::page
