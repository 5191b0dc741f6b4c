#pragma once
// What a running copy's close did with the player's files, in the copy's own words, for -U3stop:
// "saved", or not saved and why. The copy keeps it in an anonymous file in memory (a memfd), not
// on the disk, so that it can be told where the disk takes nothing (full, read-only, failed).
// -U3stop opens that file through /proc/PID/fd as it names the copy, and so reads the verdict also
// after the copy has ended.
#include <string>

#include "platform/win32/Win32Types.h"

class CloseVerdict {
public:
  enum class Kind { NONE, SAVED, NOT_SAVED };
  struct Told {
    Kind kind = Kind::NONE;
    std::string why;  // NOT_SAVED: the copy's reason, one line
  };

  CloseVerdict() = default;
  ~CloseVerdict();
  CloseVerdict(const CloseVerdict&) = delete;
  CloseVerdict& operator=(const CloseVerdict&) = delete;

  // The copy's side. Makes the file (once; later calls empty it); false when none can be made.
  bool begin();
  // The verdict, written once the close knows it. Both take no lock and allocate nothing; false
  // where no file was made.
  bool tellSaved();
  bool tellNotSaved(const std::string& why);

  // -U3stop's side: a descriptor of process pid's verdict file, which stays readable once the
  // process is gone; -1 when it has none (no such process, another program, an older version).
  static int openOf(DWORD pid);
  // What the file at fd says so far; NONE until a whole verdict is there.
  static Told read(int fd);

  static constexpr size_t kLongestWhy = 400;  // bytes of the reason that are kept

private:
  int descriptor = -1;
};
