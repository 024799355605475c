#pragma once

namespace vorlund::analyzer
{

// What the run has met so far, which the exit status is made of.
struct RunTally
{
    bool anyUnreadable = false; // a file that could not be read, or written into
    bool anyMissed = false;     // a programme (or the album) that missed the target or failed its delivery standard
    bool anyBextCheckFailed = false; // --check-bext: a file whose bext loudness did not hold
};

} // namespace vorlund::analyzer
