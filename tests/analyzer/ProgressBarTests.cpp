#include <ProgressBar.h>

#include <gtest/gtest.h>

#include <sstream>

namespace vorlund::analyzer
{
namespace
{

TEST (ProgressBar, RendersLabelBarAndPercent)
{
    EXPECT_EQ (ProgressBar::render ("mix.wav", 0.5),
               "mix.wav                          [###############---------------]  50%");
    EXPECT_EQ (ProgressBar::render ("/a/very/long/path/to/the/final/master.wav", 1.0),
               ".../path/to/the/final/master.wav [##############################] 100%");
}

TEST (ProgressBar, RedrawsAtMostTenTimesASecondAndErasesItself)
{
    std::ostringstream terminal;
    double now = 0.0;
    {
        ProgressBar bar (terminal, "x", [&now] { return now; });
        bar.update (0.1);
        now = 0.05;
        bar.update (0.2); // too soon
        now = 0.2;
        bar.update (0.3);
        bar.update (1.0); // the end is always drawn
    }
    const auto text = terminal.str();
    EXPECT_NE (text.find ("10%"), std::string::npos);
    EXPECT_EQ (text.find ("20%"), std::string::npos);
    EXPECT_NE (text.find ("30%"), std::string::npos);
    EXPECT_NE (text.find ("100%"), std::string::npos);
    EXPECT_EQ (text.substr (text.size() - 4), "\r\x1b[K");
}

TEST (ProgressBar, NothingDrawnNothingErased)
{
    std::ostringstream terminal;
    {
        ProgressBar bar (terminal, "x");
    }
    EXPECT_EQ (terminal.str(), "");
}

} // namespace
} // namespace vorlund::analyzer
