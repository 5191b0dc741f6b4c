#pragma once
// The files a fatal error leaves in the data folder for the crash report screen: the log and
// the screenshot (getCrashLogPath, getCrashScreenshotPath) and the network recording.
#include <string>

// The data folder asked for without creating it, then "crash.QZ5.net" (so "./crash.QZ5.net"
// while "U3_APP_DATA_PATH" is set).
std::string getCrashNetTrafficPath();
