#include "platform/audiolib/AudioLibrary.h"

#include <SDL.h>
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "audio/AudioFixtures.h"

namespace {

// Polls until the channel stops, for at most the given seconds; true when it stopped.
bool waitUntilStopped(DWORD channel, double seconds) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (BASS_ChannelIsActive(channel) == BASS_ACTIVE_PLAYING) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

TEST(AudioLibraryTest, SilentDeviceStillAdvancesOnTheClock) {
  ASSERT_TRUE(BASS_Init(0, 22050, BASS_DEVICE_3D, nullptr, nullptr));
  Bytes wav = makeWav(constantFrames(0.5f, 1102), 1, 22050);  // 50 ms
  DWORD sample = BASS_SampleLoad(TRUE, wav.data(), 0, static_cast<DWORD>(wav.size()), 1, 0);
  ASSERT_NE(sample, 0u);
  DWORD channel = BASS_SampleGetChannel(sample, FALSE);
  ASSERT_TRUE(BASS_ChannelPlay(channel, FALSE));
  EXPECT_EQ(BASS_ChannelIsActive(channel), BASS_ACTIVE_PLAYING);
  EXPECT_TRUE(waitUntilStopped(channel, 5.0));
  EXPECT_FALSE(BASS_ChannelStop(channel));  // the ended channel is gone
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_HANDLE);
  EXPECT_TRUE(BASS_Free());
}

TEST(AudioLibraryTest, DummyDeviceOpensAndPlaysThroughTheCallback) {
  BASS_DEVICEINFO info;
  ASSERT_TRUE(BASS_GetDeviceInfo(0, &info));
  EXPECT_STREQ(info.name, "No sound");
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << BASS_ErrorGetCode();
  EXPECT_FALSE(BASS_Init(0, 44100, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_ALREADY);
  Bytes ogg = makeOgg(sineFrames(4410, 100), 1, 44100);
  DWORD stream = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
  EXPECT_TRUE(waitUntilStopped(stream, 10.0));
  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_TRUE(BASS_Free());
}

// The output device lost (the sound server restarted, the headset unplugged): the game's calls go
// on at once and its sounds on the clock, the device is opened again once it can be, and sound
// plays through it again.
TEST(AudioLibraryTest, TheAudioDeviceLostAndBackPlaysAgain) {
  BASS_INFO info;
  ASSERT_TRUE(BASS_Init(-1, 44100, BASS_DEVICE_3D, nullptr, nullptr)) << BASS_ErrorGetCode();
  ASSERT_TRUE(BASS_GetInfo(&info));
  ASSERT_GT(info.latency, 0u) << "a device is open";
  audioLibFailDevicesForTests(true);  // the server is away: every try to open fails
  audioLibLoseDeviceForTests();
  const auto lost = [&] { return BASS_GetInfo(&info) && info.latency == 0; };
  for (int i = 0; i < 500 && !lost(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(lost()) << "the lost device was not let go";
  Bytes ogg = makeOgg(sineFrames(4410, 100), 1, 44100);
  DWORD stream = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), 0);
  ASSERT_NE(stream, 0u);
  ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
  EXPECT_TRUE(waitUntilStopped(stream, 10.0)) << "a sound stood still while the device was away";
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // tries that fail
  EXPECT_TRUE(lost());
  audioLibFailDevicesForTests(false);  // the server is back
  const auto open = [&] { return BASS_GetInfo(&info) && info.latency > 0; };
  for (int i = 0; i < 500 && !open(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(open()) << "the device was not opened again";
  ASSERT_TRUE(BASS_ChannelPlay(stream, TRUE));
  EXPECT_TRUE(waitUntilStopped(stream, 10.0));
  EXPECT_TRUE(BASS_StreamFree(stream));
  EXPECT_TRUE(BASS_Free());
}

TEST(AudioLibraryTest, CallsWithoutAnOpenOutputFailHarmlessly) {
  ASSERT_TRUE(BASS_Init(0, 22050, 0, nullptr, nullptr));
  Bytes ogg = makeOgg(sineFrames(2000, 100), 1, 22050);
  DWORD stream = BASS_StreamCreateFile(TRUE, ogg.data(), 0, ogg.size(), BASS_SAMPLE_LOOP);
  ASSERT_TRUE(BASS_Free());
  EXPECT_FALSE(BASS_ChannelStop(stream));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_StreamFree(stream));
  EXPECT_EQ(BASS_SampleLoad(TRUE, ogg.data(), 0, static_cast<DWORD>(ogg.size()), 1, 0), 0u);
  EXPECT_EQ(BASS_SampleGetChannel(1, FALSE), 0u);
  EXPECT_EQ(BASS_ChannelIsActive(stream), BASS_ACTIVE_STOPPED);
  EXPECT_FALSE(BASS_ChannelSetAttribute(stream, BASS_ATTRIB_VOL, 1.0f));
  EXPECT_FALSE(BASS_Start());
  EXPECT_FALSE(BASS_Free());
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_INIT);
  EXPECT_FALSE(BASS_Init(99, 22050, 0, nullptr, nullptr));
  EXPECT_EQ(BASS_ErrorGetCode(), BASS_ERROR_DEVICE);
}

// Opens the silent output with SDL's audio started afresh on its ALSA driver (which watches for
// devices on a thread of its own): SDL's audio, started by earlier tests on another driver, is
// quit, and the device list read again, which starts it.
bool openOnSdlsAlsaDriver() {
  while (SDL_WasInit(SDL_INIT_AUDIO)) SDL_QuitSubSystem(SDL_INIT_AUDIO);  // each init counts
  SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, "alsa", SDL_HINT_OVERRIDE);
  BASS_DEVICEINFO info{};
  BASS_GetDeviceInfo(0, &info);
  return BASS_Init(0, 22050, 0, nullptr, nullptr);
}

// Holds one thread of the process in a signal handler until released: a thread the scheduler does
// not run (a lowest-priority one on a loaded machine), made certain.
class ThreadHold {
public:
  ThreadHold() {
    held = false;
    released = false;
    struct sigaction action {};
    action.sa_handler = [](int) {
      held = true;
      const timespec pause{0, 1000000};
      while (!released) nanosleep(&pause, nullptr);
      held = false;
    };
    sigemptyset(&action.sa_mask);
    sigaction(SIGUSR1, &action, &previous);
  }
  ~ThreadHold() {
    release();
    sigaction(SIGUSR1, &previous, nullptr);
  }
  ThreadHold(const ThreadHold&) = delete;
  ThreadHold& operator=(const ThreadHold&) = delete;

  // Holds the thread of that name while it sleeps (so it holds no lock in the handler); false when
  // the process has no such thread or it cannot be held.
  bool hold(const std::string& name) {
    // A new thread takes its name once it runs.
    pid_t thread = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while ((thread = threadNamed(name)) <= 0 && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (thread <= 0) return false;
    while (!isSleeping(thread)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (syscall(SYS_tgkill, getpid(), thread, SIGUSR1) != 0) return false;
    while (!held) std::this_thread::yield();
    return true;
  }

  // Lets the thread go on and waits until it has left the handler.
  void release() {
    released = true;
    while (held) std::this_thread::yield();
  }

  static pid_t threadNamed(const std::string& name) {
    DIR* tasks = opendir("/proc/self/task");
    if (!tasks) return 0;
    pid_t found = 0;
    while (dirent* entry = readdir(tasks)) {
      std::string comm;
      std::getline(std::ifstream(std::string("/proc/self/task/") + entry->d_name + "/comm"), comm);
      if (comm == name) found = pid_t(std::atoi(entry->d_name));
    }
    closedir(tasks);
    return found;
  }

private:
  static bool isSleeping(pid_t thread) {
    std::string wait;
    std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/wchan"), wait);
    return wait.find("nanosleep") != std::string::npos;
  }

  static inline std::atomic<bool> held{false}, released{false};
  struct sigaction previous {};
};

// SDL's ALSA driver watches for devices on a thread of the lowest priority, which a loaded machine
// may leave unrun for many seconds: closing the output must not wait for it (the close would hang
// in the audio shutdown until the process is ended).
TEST(AudioLibraryTest, ClosingTheOutputWaitsOnNoThreadOfTheAudioDriver) {
  const bool opened = openOnSdlsAlsaDriver();
  ThreadHold hold;
  if (!opened || !hold.hold("SDLHotplugALSA")) {
    if (opened) BASS_Free();
    SDL_ResetHint(SDL_HINT_AUDIODRIVER);
    const char* driver = SDL_GetCurrentAudioDriver();
    GTEST_SKIP() << "no device watch of SDL's ALSA driver here (driver " << (driver ? driver : "none") << ")";
  }
  std::atomic<bool> closed{false};
  std::thread closer([&closed] {
    BASS_Free();
    closed = true;
  });
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (!closed && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(closed) << "closing the output waited 60 s on the audio driver's held thread";
  hold.release();
  closer.join();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
}


// The nice value of a thread of this process (field 19 of its stat line, after the name's closing
// parenthesis: state is field 3); INT32_MIN when it cannot be read.
int niceOf(pid_t thread) {
  std::string line;
  std::getline(std::ifstream("/proc/self/task/" + std::to_string(thread) + "/stat"), line);
  const size_t end = line.rfind(')');
  if (end == std::string::npos) return INT32_MIN;
  std::istringstream fields(line.substr(end + 2));
  std::string field;
  for (int number = 3; number <= 19 && fields >> field; ++number)
    if (number == 19) return std::atoi(field.c_str());
  return INT32_MIN;
}

// SDL's ALSA driver asks for the lowest priority for its device watch; that thread takes the
// dynamic loader's lock over and over, and on a loaded machine it would then wait seconds for a
// processor while the main thread, loading or looking up a symbol (the GL driver compiling a
// shader), waits for it. The audio driver's threads keep the process's priority, and the C
// library's setpriority is the process's own: a thread made nicer is nicer.
TEST(AudioLibraryTest, TheAudioDriversThreadsKeepTheProcesssPriority) {
  const int processNice = niceOf(pid_t(syscall(SYS_gettid)));
  ASSERT_NE(processNice, INT32_MIN);
  std::thread([processNice] {
    const int nicer = std::min(processNice + 5, 19);
    EXPECT_EQ(setpriority(PRIO_PROCESS, 0, nicer), 0);
    EXPECT_EQ(niceOf(pid_t(syscall(SYS_gettid))), nicer);
  }).join();
  const bool opened = openOnSdlsAlsaDriver();
  ThreadHold hold;  // held once it sleeps in its loop: past the priority it sets as it starts
  const pid_t watch = opened && hold.hold("SDLHotplugALSA") ? ThreadHold::threadNamed("SDLHotplugALSA") : 0;
  const int watchNice = watch > 0 ? niceOf(watch) : INT32_MIN;
  hold.release();
  if (opened) BASS_Free();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
  SDL_ResetHint(SDL_HINT_AUDIODRIVER);
  if (watch <= 0) GTEST_SKIP() << "no device watch of SDL's ALSA driver here";
  EXPECT_EQ(watchNice, processNice) << "the audio driver's device watch was demoted";
}

}  // namespace
