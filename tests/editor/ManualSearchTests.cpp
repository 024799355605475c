/*
 * Plants small files in scratch folders, runs the manual search over them, and checks which file
 * reaches the opener and what goes to the error stream. The fixture turns a place into the path
 * where its manual belongs, writes a file there, and searches with an opener that just adds to a
 * list, so no viewer starts. The list and the error text build up over the searches of one test,
 * so a test that searches repeatedly must clear or count them. The last test asks for the system's
 * real folders but compares paths without opening anything.
 */
#include "TestSignals.h"
#include "editor/ManualSearch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
namespace manual = vorlund::manual;

enum class Place
{
    machine,
    user,
    package
};

// Three temporary folders standing in for the machine-wide and per-user
// application-data folders and the package's documentation folder.
class ManualSearchTest : public ::testing::Test
{
protected:
    // Gives a path whether or not a file is there. The two application-data folders go through
    // candidateIn, which adds the subfolders below them; the package folder holds the manual
    // directly.
    juce::File manualIn (Place place) const
    {
        switch (place)
        {
            case Place::machine:
                return manual::candidateIn (folders.machineData, "Vorlund");
            case Place::user:
                return manual::candidateIn (folders.userData, "Vorlund");
            case Place::package:
                return folders.packageDocs.getChildFile ("Vorlund User Manual.pdf");
        }
        return {};
    }

    // The parent folders must exist before the file can be written. A failed step is reported by
    // EXPECT, and the path is still returned.
    juce::File install (Place place) const
    {
        const auto file = manualIn (place);
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText ("%PDF-1.4\n"));
        return file;
    }

    bool openManual()
    {
        return manual::open (
            folders, "Vorlund", [this] (const juce::File& f) { opened.add (f); }, errors);
    }

    // Inside a folder of this test's own: tests run two at a time.
    const vorlund::test::TemporaryFolder scratch;
    // Built from scratch, so it must stay declared after it. These are paths only; install creates
    // the folders.
    const manual::Folders folders{ scratch.path().getChildFile ("machine-data"),
                                   scratch.path().getChildFile ("user-data"),
                                   scratch.path().getChildFile ("package-docs") };
    juce::Array<juce::File> opened;
    std::ostringstream errors;

    // Results are ignored because a place not yet used has no folder to delete.
    void removeInstalled() const
    {
        for (const auto& folder : { folders.machineData, folders.userData, folders.packageDocs })
            folder.deleteRecursively();
    }
};

TEST_F (ManualSearchTest, LooksInTheMakersDocumentationFolder)
{
    EXPECT_EQ (manual::fileName ("Vorlund"), "Vorlund User Manual.pdf");
    EXPECT_EQ (manual::candidateIn (juce::File ("/Library"), "Vorlund").getFullPathName(),
               "/Library/Application Support/HALVORIN/Documentation/Vorlund User Manual.pdf");
}

TEST_F (ManualSearchTest, MachineWideThenPerUserThenPackageDocumentation)
{
    struct Case
    {
        std::vector<Place> installed;
        Place opens;
    };
    const Case cases[] = {
        { { Place::machine, Place::user, Place::package }, Place::machine },
        { { Place::user, Place::package }, Place::user },
        { { Place::machine, Place::package }, Place::machine },
        { { Place::user }, Place::user },
        { { Place::package }, Place::package },
    };
    for (const auto& c : cases)
    {
        // Without this, the machine-wide file from the first case would still win in the second,
        // which expects the per-user one.
        removeInstalled();
        for (auto place : c.installed)
            install (place);
        opened.clear();

        EXPECT_TRUE (openManual());
        EXPECT_EQ (opened, juce::Array<juce::File>{ manualIn (c.opens) });
    }
    // The stream is not cleared between cases, so this covers all of them.
    EXPECT_EQ (errors.str(), "");
}

TEST_F (ManualSearchTest, AFolderWithTheManualsNameIsPassedOver)
{
    // Creates a directory at the manual's own path, so a search that tested mere existence would
    // stop here.
    ASSERT_TRUE (manualIn (Place::machine).createDirectory().wasOk());
    ASSERT_TRUE (manualIn (Place::user).createDirectory().wasOk());
    const auto packaged = install (Place::package);

    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ packaged });
}

TEST_F (ManualSearchTest, NoManualWritesOneLineAndOpensNothing)
{
    EXPECT_FALSE (openManual());
    EXPECT_TRUE (opened.isEmpty());
    EXPECT_EQ (errors.str(), "HALVORIN: no local manual found (Vorlund User Manual.pdf)\n");
}

TEST_F (ManualSearchTest, EachRequestSearchesAfresh)
{
    EXPECT_FALSE (openManual());
    // The manual appears between two searches; a remembered failure would make the second one fail
    // too.
    const auto packaged = install (Place::package);
    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ packaged });
}

TEST_F (ManualSearchTest, SystemFoldersAddThePackagesDocumentationOnLinuxOnly)
{
    using juce::File;
    const auto system = manual::systemFolders ("Vorlund");
    EXPECT_EQ (system.machineData, File::getSpecialLocation (File::commonApplicationDataDirectory));
    EXPECT_EQ (system.userData, File::getSpecialLocation (File::userApplicationDataDirectory));
#if JUCE_LINUX
    EXPECT_EQ (manual::candidates (system, "Vorlund").getLast().getFullPathName(),
               "/usr/share/doc/vorlund/Vorlund User Manual.pdf");
    EXPECT_EQ (manual::candidates (system, "Vorlund").size(), 3);
#else
    // An empty folder yields no candidate, hence two below instead of three.
    EXPECT_EQ (system.packageDocs, File());
    EXPECT_EQ (manual::candidates (system, "Vorlund").size(), 2);
#endif
}

} // namespace
