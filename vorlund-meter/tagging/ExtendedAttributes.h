#pragma once

#include <juce_core/juce_core.h>

namespace vorlund::analyzer
{

// Copies every extended attribute this process can read from one open file
// to another (user.*, security.*, trusted.* where permitted, and the POSIX
// ACLs, which live in system.posix_acl_access). What could not be kept, one
// entry per attribute with the reason ("extended attribute user.x: Operation
// not supported"); empty when everything came along.
juce::StringArray copyExtendedAttributes (int fromFd, int toFd);

} // namespace vorlund::analyzer
