/*
 * Plays a looping sound through SoundLoop and checks its channel's state and volume in the mixer.
 * Time moves only through t.render(), so a fade takes effect once enough audio has been rendered.
 * A loop holds one channel handle, 0 when it has none, and tests copy that handle before they
 * replace, stop or destroy the loop.
 */
#include "effects/SoundLoop.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

#include "audio/AudioTestEngine.h"
#include "audio/Sound.h"
#include "engine/RuntimeClassManager.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"
#include "platform/audiolib/Mixer.h"

namespace {

class SoundLoopTest : public ::testing::Test {
protected:
  SoundLoopTest() {
    std::filesystem::create_directories(t.folder() + "/sfx");
    t.writeFile("sfx/beam.wav", makeWav(constantFrames(0.5f, 22050), 1, 22050));
    sound = std::make_unique<Sound>("sfx/beam.wav", true, 4);
  }
  bool playing(DWORD handle) { return BASS_ChannelIsActive(handle) == BASS_ACTIVE_PLAYING; }
  float volume(DWORD handle) {
    // Stays -1 if the mixer cannot supply the attribute, which fails the volume checks instead of
    // passing as silence.
    float value = -1.0f;
    audioLibMixer()->getAttribute(handle, BASS_ATTRIB_VOL, value);
    return value;
  }

  // Declared before the sound, so the engine is built first and outlives it.
  AudioTestEngine t;
  std::unique_ptr<Sound> sound;
};

TEST_F(SoundLoopTest, WithoutAChannelEverythingIsANoOp) {
  SoundLoop loop;
  EXPECT_EQ(0u, loop.getChannelHandle());
  loop.stop(1.0);
  loop.setPosition(100, 0, 0);
  EXPECT_EQ(0u, loop.getChannelHandle());
}

TEST_F(SoundLoopTest, PlayTwiceFadesTheFirstAndStartsASecond) {
  SoundLoop loop;
  loop.play(sound.get(), 0, 0, 0, 0.0f, 0.0);
  DWORD first = loop.getChannelHandle();
  ASSERT_NE(0u, first);
  EXPECT_TRUE(playing(first));
  loop.play(sound.get(), 0, 0, 0, 0.0f, 0.0);
  DWORD second = loop.getChannelHandle();
  EXPECT_NE(first, second);
  EXPECT_TRUE(playing(second));
  // Half a second is rendered so that the first channel's 0.25 s fade is over, while the second
  // plays on.
  t.render(0.5);
  EXPECT_FALSE(playing(first)) << "faded out over 0.25 s";
  EXPECT_TRUE(playing(second));
  loop.stop(0.1);
  // The loop lets go of its handle at once, while the channel itself is still fading over 0.1 s.
  EXPECT_EQ(0u, loop.getChannelHandle());
  t.render(0.3);
  EXPECT_FALSE(playing(second));
}

TEST_F(SoundLoopTest, FadeInStartsSilentAndRises) {
  SoundLoop loop;
  loop.play(sound.get(), 0, 0, 0, 0.0f, 1.0);
  DWORD handle = loop.getChannelHandle();
  EXPECT_NEAR(0.0f, volume(handle), 1e-6);
  t.render(0.5);
  // Halfway through a fade of one second the volume should be near 0.5; the wide bounds leave room
  // for the mixer's steps.
  EXPECT_GT(volume(handle), 0.3f);
  EXPECT_LT(volume(handle), 0.7f);
}

TEST_F(SoundLoopTest, OnlyTheServingSideMakesNoChannel) {
  if (RuntimeClassManager::getInstance()->classArray.empty()) RuntimeClassManager::getInstance()->assignClassIDs();
  t.engine->network = new QovNetwork();
  for (bool isServer : {true, false}) {
    auto* role = new NetRole(NetRole::GAME_LOCAL, "", 0.0, "", 0.05, isServer);
    {
      SoundLoop loop;
      loop.play(sound.get(), 0, 0, 0, 0.0f, 0.0);
      EXPECT_EQ(isServer, loop.getChannelHandle() == 0u) << isServer;
    }
    delete role;
  }
  delete t.engine->network;
  t.engine->network = nullptr;
}

TEST_F(SoundLoopTest, DestroyedLoopSilencesItsChannel) {
  DWORD handle = 0;
  {
    SoundLoop loop;
    loop.play(sound.get(), 0, 0, 0, 0.0f, 0.0);
    handle = loop.getChannelHandle();
  }
  t.render(0.5);
  EXPECT_FALSE(playing(handle)) << "a looping channel left behind would play forever";
}

}  // namespace
