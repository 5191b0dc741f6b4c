#include "platform/lifetime/UserOnlyFile.h"

#include <sys/stat.h>
#include <unistd.h>

void makeUserOnly(int fd) {
  struct stat info {};
  if (fstat(fd, &info) == 0 && info.st_uid == geteuid() && (info.st_mode & 07777) != kUserOnlyRights)
    static_cast<void>(fchmod(fd, kUserOnlyRights) == 0);  // a file system that refuses it keeps what it has
}
