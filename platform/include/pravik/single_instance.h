// One running copy of the program per user.
#pragma once

#include <string>

namespace pravik {

// Takes the user's program lock and returns true, or returns false when
// another process of this user holds it. The lock is an flock() on a file in
// the user's runtime folder ($XDG_RUNTIME_DIR, else a private folder
// "pravik-<uid>" in $TMPDIR or /tmp), held through a descriptor that stays
// open for the life of the process and is not passed on to programs it
// starts; the kernel drops it when the process ends however it ends, so the
// file a dead copy left behind is simply locked again. Calling it again in a
// process that holds the lock returns true.
//
// When no folder is safe to use (one planted by another user, a symbolic
// link) or the file system cannot lock, the program runs unguarded and this
// returns true: a second copy is the smaller harm than a program that another
// user can keep from starting.
bool AcquireSingleInstance();

// The private folder of the lock (see above), made when it is missing; empty
// when no folder is safe to use. The running copy's hand-over socket lives
// there too.
std::string InstanceFolder();

}  // namespace pravik
