#include "SiteAddress.h"

namespace vorlund::site
{

namespace
{
// RFC 3986's characters, except "$" (see the header).
bool isSafeAddressText (const juce::String& text)
{
    static const juce::String allowed ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789"
                                       "-._~:/?#[]@!&'()*+,;=%");
    return text.isNotEmpty() && text.containsOnly (allowed);
}

// A host name made of non-empty labels of letters, digits and hyphens.
bool isHostName (const juce::String& host)
{
    if (host.isEmpty() || !host.containsOnly ("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-."))
        return false;

    return !host.startsWithChar ('.') && !host.endsWithChar ('.') && !host.contains ("..");
}
} // namespace

bool isSiteAddress (const juce::String& address, const juce::String& domain)
{
    if (domain.isEmpty() || !isSafeAddressText (address))
        return false;

    // URL takes the query and the fragment off; what is left is
    // scheme://authority/path, and the authority must be a bare host with at
    // most a port, so that user information ("site@elsewhere") cannot pass.
    const juce::URL url (address);
    if (!url.getScheme().equalsIgnoreCase ("https"))
        return false;

    const auto rest = url.toString (false).fromFirstOccurrenceOf ("://", false, false);
    const auto authority = rest.upToFirstOccurrenceOf ("/", false, false);
    const auto host = authority.upToFirstOccurrenceOf (":", false, false).toLowerCase();
    const auto port = authority.fromFirstOccurrenceOf (":", false, false);
    if (!isHostName (host) || !port.containsOnly ("0123456789"))
        return false;

    const auto site = domain.toLowerCase();
    return host == site || host.endsWith ("." + site);
}

} // namespace vorlund::site
