#pragma once
// The swap of an unpacked copy of the app (the folder its .tar.gz holds) for
// a new one, made so that a crash or a power cut at any moment leaves one
// whole copy or the other at the folder's place, and the copy it replaced
// kept until the new one has shown its page.
//
// Beside the copy's folder <parent>/<name> live, while an update is under
// way or on trial:
//   .<name>.update    the download and its unpacked files
//   .<name>.incoming  the new copy, written through to the disk
//   .<name>.previous  the copy that was replaced
//   .<name>.trial     "version <v>" and "bin <inode of the new copy's bin/>":
//                     the new copy is on trial; .previous is kept
//   .<name>.reached   "<v>": that version has reached its page
//   .<name>.failed    one line per start of the new copy that failed
//   .<name>.swap      a swap made entry by entry, for file systems that
//                     cannot exchange two folders in one step: which folder
//                     comes in, where the old entries go, and the names that
//                     come in. The launcher finishes it at the next start.
// The launcher (the .tar.gz's ./ravelle-dmx) reads the same files: it
// finishes a swap left half-done, runs a copy on trial, and goes back to the
// previous copy when the new one fails to start twice in a row.

#include <QString>

namespace rv::platform {

// Swaps the unpacked copy at fresh (on the same file system as root) in for
// the copy at root. The new copy is flushed to disk first. Empty when the
// new copy is in place, or its entry-by-entry swap is written down for the
// launcher to make; else the reason, and the copy at root is as it was.
QString swapInNewCopy(const QString& root, const QString& fresh, const QString& version);

// At start: keeps the previous copy while the copy at root is on trial and
// has not reached its page, and removes whatever else an update left
// beside root.
void settleAfterUpdate(const QString& root);

// The copy at root, running as version, has reached its page: when it is on
// trial, says so for the launcher and the next start.
void markReachedPage(const QString& root, const QString& version);

// The file beside root with that suffix, e.g. ".previous".
QString besideRoot(const QString& root, const char* suffix);

}  // namespace rv::platform
