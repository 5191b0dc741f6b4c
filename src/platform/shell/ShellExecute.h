#pragma once
// Opening a document or URL with the desktop's default handler (`xdg-open`).
#include <functional>
#include <string>

#include "platform/win32/Win32Types.h"

constexpr int SE_ERR_NOASSOC = 31;

// Waits for the opener's verdict: returns a value greater than 32 when it succeeded or still runs
// after half a minute (it may wait for the browser it started; it is left running), as the shell
// call does; SE_ERR_NOASSOC when it could not be started or ended with an error.
// Verb, parameters and directory are ignored: the file or URL is opened with its default handler;
// an existing file is given by its full path.
intptr_t ShellExecuteA(HWND owner, const char* verb, const char* file, const char* parameters,
                       const char* directory, int showCommand);

// Once the game's window is gone and nothing of the game is held: opens `url`; when the opener
// fails, the desktop is told `notice` on standard error and in a message box titled `title`.
void openOrTellWhere(const std::string& url, const std::string& title, const std::string& notice);
// The same, done by a process of its own in a session of its own, which the caller does not wait
// for: the opener may take seconds to fail or wait for the browser it started, and a failure's
// box waits for the player; the game's process ends meanwhile. Where no process can be made, it
// is done here.
void openOrTellWhereApart(const std::string& url, const std::string& title, const std::string& notice);

// Whether the opener (xdg-open) is on the PATH.
bool isShellOpenerAvailable();

// Tests: while set, ShellExecuteA hands the command line (program and argument) to the hook
// instead of starting it. Pass an empty function to restore normal behaviour.
void setShellExecuteHookForTests(std::function<void(const std::string& program, const std::string& argument)> hook);
