/*
 * Checks which request paths are answered with the embedded page, and that the embedded bytes
 * equal the page file of the same build. A dot in the last path segment marks a request as
 * file-like, and it gets nothing; other paths get the page. The resource table is checked too,
 * both for its single entry and for failed lookups.
 */
#include "editor/PagePath.h"
#include "editor/WebUiEditor.h"

#include <BinaryData.h>
#include <gtest/gtest.h>

#include <cstring>

namespace
{

juce::MemoryBlock embeddedPage()
{
    return { BinaryData::Vorlund_embed_html, static_cast<size_t> (BinaryData::Vorlund_embed_htmlSize) };
}

TEST (PageResource, ProvideServesThePageForTheRootAndForPathsWithoutAnExtension)
{
    // "/a.b/c" still gets the page because its dot is in a folder name.
    for (const auto* path : { "", "/", "/meter", "/a.b/c", "meter", "/x/y/z" })
    {
        const auto resource = WebUiEditor::provide (path);
        ASSERT_TRUE (resource.has_value()) << "'" << path << "'";
        EXPECT_EQ (resource->mimeType, "text/html") << path;
        EXPECT_EQ (juce::MemoryBlock (resource->data.data(), resource->data.size()), embeddedPage()) << path;
    }
}

TEST (PageResource, ProvideFindsNothingForFileLikePaths)
{
    // A leading or trailing dot is enough, as in "/.well-known" and "/x.", and even "/index.html"
    // is refused.
    for (const auto* path : { "/index.html", "/favicon.ico", "index.html", "/a/b.js", "/.well-known", "/x." })
        EXPECT_FALSE (WebUiEditor::provide (path).has_value()) << path;
}

TEST (PageResource, EmbedsTheCurrentPageBuild)
{
    // The page built from page/, dc-runtime/ and the build tools at this build.
    juce::MemoryBlock built;
    ASSERT_TRUE (juce::File (VORLUND_PAGE_FILE).loadFileAsData (built)) << VORLUND_PAGE_FILE;
    EXPECT_EQ (embeddedPage(), built);

    const auto text = embeddedPage().toString();
    EXPECT_TRUE (text.startsWithIgnoreCase ("<!doctype html")) << text.substring (0, 40);
    EXPECT_TRUE (text.contains ("vd-root")) << "the meter face";
}

TEST (PageResource, IsTheOnlyNamedResource)
{
    // Stops the test on any other count, before the entries at index 0 are read.
    ASSERT_EQ (BinaryData::namedResourceListSize, 1);
    EXPECT_STREQ (BinaryData::namedResourceList[0], "Vorlund_embed_html");
    EXPECT_STREQ (BinaryData::originalFilenames[0], "Vorlund embed.html");
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("Vorlund_embed_html"), "Vorlund embed.html");
    // Lookup goes by resource name, so the original file name finds nothing.
    EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename ("Vorlund embed.html"), nullptr);

    int size = -1;
    EXPECT_EQ (BinaryData::getNamedResource ("Vorlund_embed_html", size), BinaryData::Vorlund_embed_html);
    EXPECT_EQ (size, BinaryData::Vorlund_embed_htmlSize);

    for (const auto* other : { "Vorlund_embed_htm", "vorlund_embed_html", "" })
    {
        // Reset to -1 each time, so the 0 below proves that the failed lookup wrote the size.
        size = -1;
        EXPECT_EQ (BinaryData::getNamedResource (other, size), nullptr) << other;
        EXPECT_EQ (size, 0) << other;
    }
}

TEST (PagePath, OnlyTheLastSegmentDecides)
{
    EXPECT_TRUE (vorlund::page::servesPage ("/v1.2/meter"));
    EXPECT_FALSE (vorlund::page::servesPage ("/meter/v1.2"));
}

} // namespace
