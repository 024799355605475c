#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vorlund::analyzer
{

// What tells a file from the same file changed: its size and the time it was
// last modified, to the nanosecond.
struct FileStamp
{
    std::int64_t sizeBytes = 0;
    std::string modified; // UTC, "2027-01-04T12:35:00.123456789Z"

    bool operator== (const FileStamp&) const = default;
};

// The stamp of the file at `path` (bytes, relative to the working folder);
// empty when there is none to stat, such as a missing file or standard input.
std::optional<FileStamp> stampOf (const std::string& path);

} // namespace vorlund::analyzer
