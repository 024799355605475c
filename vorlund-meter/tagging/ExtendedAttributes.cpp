#include "tagging/ExtendedAttributes.h"

#include <cerrno>
#include <cstring>
#include <sys/xattr.h>
#include <vector>

namespace vorlund::analyzer
{

namespace
{
// The size, then the contents: another process may change the list between
// the two calls, in which case the kernel says ERANGE and it is asked again.
template <typename Call>
bool readGrowing (std::vector<char>& buffer, const Call& call)
{
    for (int attempt = 0; attempt < 4; ++attempt)
    {
        const auto wanted = call (nullptr, 0);
        if (wanted < 0)
            return false;
        buffer.resize (static_cast<std::size_t> (wanted));
        const auto got = call (buffer.data(), buffer.size());
        if (got >= 0)
        {
            buffer.resize (static_cast<std::size_t> (got));
            return true;
        }
        if (errno != ERANGE)
            return false;
    }
    return false;
}

juce::String notKept (const char* name, int error)
{
    return "extended attribute " + juce::String::fromUTF8 (name) + ": " + juce::String (std::strerror (error));
}
} // namespace

juce::StringArray copyExtendedAttributes (int fromFd, int toFd)
{
    juce::StringArray lost;
    std::vector<char> names;
    if (!readGrowing (names, [fromFd] (char* list, std::size_t size) { return ::flistxattr (fromFd, list, size); }))
    {
        // A file system without attributes has none to lose.
        if (errno != ENOTSUP)
            lost.add ("its extended attributes: " + juce::String (std::strerror (errno)));
        return lost;
    }

    std::vector<char> value;
    for (std::size_t at = 0; at < names.size(); at += std::strlen (names.data() + at) + 1)
    {
        const char* name = names.data() + at;
        if (*name == '\0')
            continue;
        if (!readGrowing (value, [fromFd, name] (char* bytes, std::size_t size)
                          { return ::fgetxattr (fromFd, name, bytes, size); }))
        {
            if (errno != ENODATA) // removed meanwhile
                lost.add (notKept (name, errno));
            continue;
        }
        if (::fsetxattr (toFd, name, value.data(), value.size(), 0) != 0)
            lost.add (notKept (name, errno));
    }
    return lost;
}

} // namespace vorlund::analyzer
