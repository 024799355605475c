#include "editor/ManualSearch.h"

#include <gtest/gtest.h>

#include <sstream>

namespace
{
namespace manual = vorlund::manual;

// Two temporary folders standing in for the machine-wide and the per-user
// application-data folders.
class ManualSearchTest : public ::testing::Test
{
protected:
    juce::File install (const juce::File& folder)
    {
        const auto file = manual::candidateIn (folder, "Vorlund");
        EXPECT_TRUE (file.getParentDirectory().createDirectory().wasOk());
        EXPECT_TRUE (file.replaceWithText ("%PDF-1.4\n"));
        return file;
    }

    bool openManual()
    {
        return manual::open (
            machine, user, "Vorlund", [this] (const juce::File& f) { opened.add (f); }, errors);
    }

    static juce::File freshFolder (const char* name)
    {
        return juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile (name, {}, false);
    }

    const juce::File machine = freshFolder ("vorlund-machine-data");
    const juce::File user = freshFolder ("vorlund-user-data");
    juce::Array<juce::File> opened;
    std::ostringstream errors;

    void SetUp() override
    {
        ASSERT_TRUE (machine.createDirectory().wasOk());
        ASSERT_TRUE (user.createDirectory().wasOk());
    }
    void TearDown() override
    {
        machine.deleteRecursively();
        user.deleteRecursively();
    }
};

TEST_F (ManualSearchTest, LooksInTheMakersDocumentationFolder)
{
    EXPECT_EQ (manual::fileName ("Vorlund"), "Vorlund User Manual.pdf");
    EXPECT_EQ (manual::candidateIn (juce::File ("/Library"), "Vorlund").getFullPathName(),
               "/Library/Application Support/HALVORIN/Documentation/Vorlund User Manual.pdf");
}

TEST_F (ManualSearchTest, MachineWideInstallationWins)
{
    const auto machineManual = install (machine);
    install (user);

    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ machineManual });
    EXPECT_EQ (errors.str(), "");
}

TEST_F (ManualSearchTest, PerUserInstallationIsFoundAlone)
{
    const auto userManual = install (user);

    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ userManual });
}

TEST_F (ManualSearchTest, AFolderWithTheManualsNameIsPassedOver)
{
    ASSERT_TRUE (manual::candidateIn (machine, "Vorlund").createDirectory().wasOk());
    const auto userManual = install (user);

    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ userManual });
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
    const auto userManual = install (user);
    EXPECT_TRUE (openManual());
    EXPECT_EQ (opened, juce::Array<juce::File>{ userManual });
}

} // namespace
