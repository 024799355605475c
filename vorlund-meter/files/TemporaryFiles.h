#pragma once

#include <string>

namespace vorlund::analyzer
{

// The temporary files this process has made and not yet renamed or removed,
// kept where a signal handler can remove them. A new output or a rewritten
// file is written beside its final name and renamed when complete; a signal
// that ends the program would otherwise leave the half-written temporary
// behind, hidden, the size of what had been written.
//
// Registered before the file exists and forgotten only after it has been
// renamed or removed, so that no signal, on any thread, falls in a moment
// when the file exists unregistered: a handler that removes a name already
// renamed or not yet made finds nothing and does no harm.

// Sets up, once, SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE and SIGXFSZ, the
// signals that end the program by default and that a user, a scheduler, a
// closed pipe or a file-size limit send: the handler removes every
// registered file (with async-signal-safe calls only), then the signal does
// what it did before, so that the exit status still names it. A signal the
// caller ignores (nohup, `trap '' XFSZ`) stays ignored.
void removeTemporaryFilesOnSignals();

// Like mkostemp: makes a new file from the pattern, whose last six
// characters are XXXXXX, replaced in `pattern` by the name's ending, and
// opens it for writing with the extra open flags (O_CLOEXEC). The name is
// registered before the file is made. Returns the descriptor, or -1 with
// errno set (ENAMETOOLONG for a path longer than the table keeps, EMFILE
// when the table is full).
int createTemporaryFile (std::string& pattern, int flags);

// The file no longer needs removing: renamed into place, or removed by its
// owner. Unknown names are ignored.
void forgetTemporaryFile (const std::string& path);

} // namespace vorlund::analyzer
