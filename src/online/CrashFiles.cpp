/*
 * Builds the recording's path from folder, prefix and short game name.
 */
#include "online/CrashFiles.h"

#include "engine/StringHelpers.h"

std::string getCrashNetTrafficPath() {
  return getAppDataPathNoCreate() + "crash." + kGameShortNameText + ".net";
}
