#pragma once

#include <string>

namespace vorlund::analyzer
{

// The file a name stands for once all its symbolic links are followed, so
// that a file put in its place leaves every link in a chain pointing at it;
// the name itself where nothing is there yet (a link pointing at nothing
// gives the file it names).
std::string resolvedPath (const std::string& path);

} // namespace vorlund::analyzer
