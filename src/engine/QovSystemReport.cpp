// Qov::dumpSystemInfo: the operating system, the memory status and the process tree, logged at
// start-up. On Linux the version numbers are the kernel's (uname) and memory comes from
// /proc/meminfo; the process tree comes from the process snapshot.
#include <sys/utsname.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

#include "engine/Logger.h"
#include "engine/Qov.h"
#include "engine/QovProcessEntry.h"

namespace {

const char* kMethod = "Qov::dumpSystemInfo";

// Values of /proc/meminfo in bytes, by name.
std::map<std::string, unsigned long long> readMemoryInfo() {
  std::map<std::string, unsigned long long> values;
  std::ifstream in("/proc/meminfo");
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string name;
    unsigned long long kilobytes = 0;
    // A line such as "MemTotal: 16000 kB" reads as the name "MemTotal:" and the number 16000; the
    // colon is cut off and 16384000 is stored. A line without a number after its name is skipped,
    // and an unreadable file gives an empty map.
    if (fields >> name >> kilobytes && !name.empty()) values[name.substr(0, name.size() - 1)] = kilobytes * 1024;
  }
  return values;
}

void logMemory() {
  std::map<std::string, unsigned long long> m = readMemoryInfo();
  // A name the map lacks reads as 0 through operator[]. MemFree steps in where the kernel does not
  // report MemAvailable.
  unsigned long long total = m["MemTotal"], available = m.count("MemAvailable") ? m["MemAvailable"] : m["MemFree"];
  // The page file figures count memory and swap together: 8 GiB of memory with 2 GiB of swap is
  // logged as 10 GiB.
  unsigned long long pageTotal = total + m["SwapTotal"], pageAvailable = available + m["SwapFree"];
  unsigned long long virtualTotal = m["VmallocTotal"], virtualAvailable = virtualTotal - m["VmallocUsed"];
  // The product comes before the division, or the integer quotient would nearly always be 0. With
  // a total of 8000 and 2000 available, the load is 75. A total of 0, as after an unreadable file,
  // gives 0 instead of dividing by it.
  int load = total ? static_cast<int>((total - available) * 100 / total) : 0;
  qovLog(kMethod, "Memory information:");
  qovLog(kMethod, "dwMemoryLoad: %d", load);
  qovLog(kMethod, "dwTotalPhys: %lluK", total / 1024);
  qovLog(kMethod, "dwAvailPhys: %lluK", available / 1024);
  qovLog(kMethod, "dwTotalPageFile: %lluK", pageTotal / 1024);
  qovLog(kMethod, "dwAvailPageFile: %lluK", pageAvailable / 1024);
  qovLog(kMethod, "dwTotalVirtual: %lluK", virtualTotal / 1024);
  qovLog(kMethod, "dwAvailVirtual: %lluK", virtualAvailable / 1024);
}

// Each process hangs below its parent; one listed before its parent is adopted when the
// parent is read.
void logProcessTree() {
  HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
  if (snapshot == INVALID_HANDLE_VALUE) return;
  qovLog(kMethod, "Process tree:");
  // The root stands for no process. It holds the entries whose parent has not been read or is not
  // in the snapshot.
  QovProcessEntry root;
  root.entry.th32ProcessID = ~0u;
  auto* spare = new QovProcessEntry();
  for (BOOL ok = Process32First(snapshot, &spare->entry); ok; ok = Process32Next(snapshot, &spare->entry)) {
    // Entries still waiting for a parent are direct children of the root, so one level is enough
    // to search. If process 40 with parent 12 was read first, it moves below 12 here.
    for (BasicLink *child = root.firstChild, *following = nullptr; child; child = following) {
      // Taken before the move, which clears the child's own links.
      following = child->next;
      if (static_cast<QovProcessEntry*>(child)->entry.th32ParentProcessID != spare->entry.th32ProcessID) continue;
      root.removeChild(child);
      child->prev = child->next = child->parent = nullptr;
      spare->appendChild(child);
    }
    // The new entry is still outside the tree, together with the children it has just adopted. So
    // an entry that names itself or one of them as its parent goes to the root and no loop can
    // form.
    QovProcessEntry* parent = root.find(spare->entry.th32ParentProcessID);
    (parent ? parent : &root)->appendChild(spare);
    spare = new QovProcessEntry();
  }
  // The last entry was allocated for a process that never came, so no parent holds it.
  delete spare;
  CloseHandle(snapshot);
  root.dump("");
}

}  // namespace

void Qov::dumpSystemInfo() {
  struct utsname system = {};
  int major = 0, minor = 0, build = 0;
  if (uname(&system) == 0) {
    // A release of "6.8.0-45-generic" gives 6, 8 and 0. Parsing stops at the first part that does
    // not fit, and the numbers after it stay 0.
    std::sscanf(system.release, "%d.%d.%d", &major, &minor, &build);
    osName = system.sysname;
  }
  qovLog(kMethod, "Operating system version : %s", osName.c_str());
  qovLog(kMethod, "dwMajorVersion: %08x", static_cast<unsigned>(major));
  qovLog(kMethod, "dwMinorVersion: %08x", static_cast<unsigned>(minor));
  qovLog(kMethod, "dwBuildNumber: %08x", static_cast<unsigned>(build));
  qovLog(kMethod, "szCSDVersion: %s", system.version);
  logMemory();
  logProcessTree();
}
