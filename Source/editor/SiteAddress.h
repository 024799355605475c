#pragma once

#include <juce_core/juce_core.h>

// Which addresses the page may open in the system's browser: the maker's web
// site over https, nothing else.
namespace vorlund::site
{

// True for an https address (scheme compared without case) whose host is the
// domain itself or one of its sub-domains ("www." + domain), compared without
// case. A look-alike such as "evil" + domain is refused. So is an address with
// a character that is not valid in an address, or with "$": on Linux the
// browser is started through the shell with the address in double quotes,
// where "$" would start an expansion.
bool isSiteAddress (const juce::String& address, const juce::String& domain);

} // namespace vorlund::site
