#include "reporting/ProgressBar.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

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

// A pipe's length is known only at its end: the time read stands in the
// bar's place.
TEST (ProgressBar, UnknownLengthShowsTheTimeRead)
{
    const auto line = ProgressBar::renderUnknownLength ("-", 754.4);
    EXPECT_EQ (line, "-                                [0:12:34 read, length unknown  ]");

    std::ostringstream terminal;
    {
        ProgressBar bar (terminal);
        bar.update ({ { "-", std::nullopt, 3600.0 }, { "mix.wav", 0.25 } }, true);
    }
    EXPECT_NE (terminal.str().find ("[1:00:00 read, length unknown  ]"), std::string::npos);
    EXPECT_NE (terminal.str().find ("mix.wav"), std::string::npos);
}

TEST (ProgressBar, RedrawsAtMostTenTimesASecondAndErasesItself)
{
    std::ostringstream terminal;
    double now = 0.0;
    {
        ProgressBar bar (terminal, [&now] { return now; });
        bar.update ({ { "x", 0.1 } });
        now = 0.05;
        bar.update ({ { "x", 0.2 } }); // too soon
        now = 0.2;
        bar.update ({ { "x", 0.3 } });
        bar.update ({ { "x", 1.0 } }, true); // the end is drawn at once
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
        ProgressBar bar (terminal);
        bar.update ({});
    }
    EXPECT_EQ (terminal.str(), "");
}

// What a terminal shows after the text: the lines, with the cursor movements
// and erasures applied.
std::vector<std::string> screenAfter (const std::string& text)
{
    std::vector<std::string> screen (1);
    std::size_t row = 0, column = 0;

    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] == '\r')
            column = 0;
        else if (text[i] == '\n')
        {
            column = 0;
            if (++row == screen.size())
                screen.emplace_back();
        }
        else if (text.compare (i, 3, "\x1b[A") == 0)
        {
            row -= row > 0 ? 1 : 0;
            i += 2;
        }
        else if (text.compare (i, 3, "\x1b[K") == 0)
        {
            screen[row].resize (std::min (screen[row].size(), column));
            i += 2;
        }
        else if (text.compare (i, 3, "\x1b[J") == 0)
        {
            screen[row].resize (std::min (screen[row].size(), column));
            screen.resize (row + 1);
            i += 2;
        }
        else
        {
            screen[row].resize (std::max (screen[row].size(), column + 1), ' ');
            screen[row][column++] = text[i];
        }
    }

    while (screen.size() > 1 && screen.back().empty())
        screen.pop_back();

    return screen;
}

TEST (ProgressBar, ShowsEachFileOnItsOwnLineAndRedrawsInPlace)
{
    std::ostringstream terminal;
    ProgressBar bar (terminal, [] { return 0.0; });

    bar.update ({ { "a.wav", 0.5 } });
    bar.update ({ { "a.wav", 0.75 }, { "b.wav", 0.25 }, { "c.wav", 0.0 } }, true);
    EXPECT_EQ (screenAfter (terminal.str()),
               (std::vector<std::string>{ ProgressBar::render ("a.wav", 0.75).toStdString(),
                                          ProgressBar::render ("b.wav", 0.25).toStdString(),
                                          ProgressBar::render ("c.wav", 0.0).toStdString() }));

    // a.wav is reported: its line goes, the others move up.
    bar.update ({ { "b.wav", 1.0 }, { "c.wav", 0.5 } }, true);
    EXPECT_EQ (screenAfter (terminal.str()),
               (std::vector<std::string>{ ProgressBar::render ("b.wav", 1.0).toStdString(),
                                          ProgressBar::render ("c.wav", 0.5).toStdString() }));

    bar.erase();
    EXPECT_EQ (screenAfter (terminal.str()), std::vector<std::string> (1));
}

} // namespace
} // namespace vorlund::analyzer
