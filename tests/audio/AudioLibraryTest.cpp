#include "platform/audiolib/AudioLibrary.h"

#include <gtest/gtest.h>

#include <chrono>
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

}  // namespace
