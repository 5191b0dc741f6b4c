#pragma once
// The files that hold the game's lock or describe the user's machine (the lock, the logs) are the
// user's alone, whatever the umask: created with these rights, then kept to them.
#include <sys/types.h>

constexpr mode_t kUserOnlyRights = 0600;

// Gives an open file of this user's the rights kUserOnlyRights when it has others (a file made
// under another umask, or by an earlier version); another user's file keeps its rights.
void makeUserOnly(int fd);
