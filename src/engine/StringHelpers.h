#pragma once
// Free string, path and platform helpers used across the program.
#include <cstdarg>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

// The game's short name and version as the data folder, log and crash files spell them.
inline constexpr char kGameShortNameText[] = "QZ5";
inline constexpr char kGameVersionText[] = "3.72";

std::string stringFormatV(const char* format, va_list args);
void stringFormatInto(std::string& target, const char* format, ...) __attribute__((format(printf, 2, 3)));
std::string stringFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
void toLowerCase(std::string& s);
void toUpperCase(std::string& s);
std::string cutFirstLine(std::string& s);
std::string extractFileName(const std::string& path);
int findLastNonWhitespace(const std::string& s);
int32_t stringToInt(const std::string& s);
double stringToDouble(const std::string& s);
uint32_t lerpColor(uint32_t a, uint32_t b, float t);
std::string formatTimestamp(int64_t secondsSince1970);

// The data folder (see DataFolder), ending in "/"; "./" under U3_APP_DATA_PATH without create.
std::string getAppDataPath(bool create);
std::string getAppDataPathNoCreate();
// The folder the game's folders are made under: $XDG_DATA_HOME, ~/.local/share, ...
std::string getCommonAppDataFolder();
// Makes the folder with the rights the umask leaves; an existing one is left as it is.
void createFolderForUsers(const std::string& path);
// The same, telling how it went: 0 when the folder exists afterwards, else the error (ENOTDIR
// when something other than a folder has the name).
int makeFolderForUsers(const std::string& path);
bool fileExists(const std::string& name);
void copyFile(const std::string& source, const std::string& destination);
void setCurrentDirectory(const std::string& path);
std::string getCurrentDirectory();
std::string getExecutableFolder();
std::string getExecutablePath();            // full path of the running program, "" when unknown
std::string toDiskPath(const std::string& name);  // '\\' separators turned into '/'
bool hasCommandLineSwitch(const char* text);

// Data folder and crash files.
std::string getAppDataFolder();
std::string getCrashLogPath();
std::string getCrashScreenshotPath();

// The command-line arguments kept by the program entry, in order (logged by the log banner).
std::vector<std::string>& keptCommandLineArguments();

// h = h * 33 + each byte taken as signed, from 0, modulo 2^32 (names runtime classes and containers).
uint32_t hashString(const char* text);
