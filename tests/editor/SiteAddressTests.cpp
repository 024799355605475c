#include "editor/SiteAddress.h"

#include <gtest/gtest.h>

namespace
{

struct AddressCase
{
    const char* address;
    bool accepted;
    const char* why;
};

TEST (SiteAddress, AcceptsOnlyTheMakersSiteOverHttps)
{
    const AddressCase cases[] = {
        { "https://halvorin.com/?from=vorlund", true, "what the page's wordmark sends" },
        { "https://halvorin.com/", true, "the site's root" },
        { "https://halvorin.com", true, "the site without a path" },
        { "HTTPS://HALVORIN.COM/?from=vorlund", true, "scheme and host in upper case" },
        { "Https://Halvorin.Com/manual/", true, "mixed case" },
        { "https://www.halvorin.com/", true, "a sub-domain" },
        { "https://shop.eu.halvorin.com/x?y=1#z", true, "a deeper sub-domain with query and fragment" },
        { "https://halvorin.com:443/", true, "an explicit port" },

        { "http://halvorin.com/", false, "plain http" },
        { "ftp://halvorin.com/", false, "another scheme" },
        { "file:///etc/passwd", false, "a local file" },
        { "mailto:info@halvorin.com", false, "mail" },
        { "javascript:alert(1)", false, "script" },
        { "halvorin.com", false, "no scheme" },
        { "//halvorin.com/", false, "a scheme-relative address" },
        { "https:halvorin.com", false, "no authority" },
        { "", false, "nothing" },
        { "https://evilhalvorin.com/", false, "a look-alike ending in the domain's text" },
        { "https://evil-halvorin.com/", false, "a look-alike with a hyphen" },
        { "https://halvorin.com.evil.example/", false, "the domain as a sub-domain of another" },
        { "https://example.com/halvorin.com", false, "the domain in the path" },
        { "https://example.com/?u=https://halvorin.com", false, "the domain in the query" },
        { "https://example.com#.halvorin.com", false, "the domain in the fragment" },
        { "https://example.com?.halvorin.com", false, "the domain in a query without a path" },
        { "https://halvorin.com@example.com/", false, "the domain as user information" },
        { "https://halvorin.com:443@example.com/", false, "the domain and a port as user information" },
        { "https://example.com@halvorin.com/", false, "user information in front of the domain" },
        { "https://example.com\\.halvorin.com/", false, "a backslash, which browsers read as a slash" },
        { "https://.halvorin.com/", false, "an empty label" },
        { "https://www..halvorin.com/", false, "an empty label inside" },
        { "https://halvorin.com./", false, "a trailing dot" },
        { "https:///halvorin.com/", false, "an empty authority" },
        { "https://halvorin.com:https/", false, "a port that is not a number" },
        { "https://halvorin.com/$(touch /tmp/x)", false, "a shell expansion" },
        { "https://halvorin.com/`id`", false, "a back-quote" },
        { "https://halvorin.com/\"; id; \"", false, "a double quote" },
        { "https://halvorin.com/a b", false, "a space" },
        { " https://halvorin.com/", false, "leading white space" },
        { "https://halvorin.com/\n", false, "a line break" },
        { "https://halvorin.com/\xc3\xa4", false, "non-ASCII text" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (vorlund::site::isSiteAddress (juce::String::fromUTF8 (c.address), "halvorin.com"), c.accepted)
            << "'" << c.address << "': " << c.why;
}

TEST (SiteAddress, ComparesTheDomainWithoutCase)
{
    EXPECT_TRUE (vorlund::site::isSiteAddress ("https://www.halvorin.com/", "HALVORIN.com"));
    EXPECT_FALSE (vorlund::site::isSiteAddress ("https://halvorin.com/", ""));
}

} // namespace
