#include "running/FileStamp.h"

#include <cstdio>
#include <ctime>
#include <sys/stat.h>

namespace vorlund::analyzer
{

std::optional<FileStamp> stampOf (const std::string& path)
{
    struct stat status
    {
    };
    if (path == "-" || ::stat (path.c_str(), &status) != 0 || !S_ISREG (status.st_mode))
        return std::nullopt;

    std::tm utc{};
    const std::time_t seconds = status.st_mtim.tv_sec;
    if (::gmtime_r (&seconds, &utc) == nullptr)
        return std::nullopt;
    char text[64];
    const auto length = std::strftime (text, sizeof (text), "%Y-%m-%dT%H:%M:%S", &utc);
    std::snprintf (text + length, sizeof (text) - length, ".%09ldZ", static_cast<long> (status.st_mtim.tv_nsec));
    return FileStamp{ static_cast<std::int64_t> (status.st_size), text };
}

} // namespace vorlund::analyzer
