#include "files/ResolvedPath.h"

#include <juce_core/juce_core.h>

#include <array>
#include <climits>
#include <cstdlib>

namespace vorlund::analyzer
{

std::string resolvedPath (const std::string& path)
{
    std::array<char, PATH_MAX> resolved{};
    if (::realpath (path.c_str(), resolved.data()) != nullptr)
        return resolved.data();
    const auto file = juce::File (path);
    return (file.isSymbolicLink() ? file.getLinkedTarget() : file).getFullPathName().toStdString();
}

} // namespace vorlund::analyzer
