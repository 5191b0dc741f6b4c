/*
 * Checks music streams through the shared audio layer: which stream is current, how switching and
 * fading move between streams, and what a mode change or restart does to them. The fixture writes
 * a one-second and a tenth-of-a-second Ogg file, and each test that needs the three streams calls
 * createStreams() first. Sound advances only through t.render(seconds), so positions and volumes
 * are exact functions of the time rendered. The tests then read the library's own state through
 * the mixer and compare it with audio.pCurrentMusic.
 */
#include "audio/SoundStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "audio/AudioTestEngine.h"

namespace {

class SoundStreamTest : public ::testing::Test {
protected:
  explicit SoundStreamTest(bool bMute = false) : t(bMute) {
    std::filesystem::create_directories(t.folder() + "/music");
    t.writeFile("music/a.ogg", makeOgg(sineFrames(22050, 50), 1, 22050));
    t.writeFile("music/short.ogg", makeOgg(sineFrames(2205, 50), 1, 22050));
  }
  ~SoundStreamTest() override {
    // Streams go before the audio layer here; in the game the library is freed first.
    a.reset();
    b.reset();
    once.reset();
  }
  void createStreams() {
    a = std::make_unique<SoundStream>("music/a.ogg", true);
    b = std::make_unique<SoundStream>("music/a.ogg", true);
    once = std::make_unique<SoundStream>("music/short.ogg", false);
  }
  bool isPlaying(const SoundStream& s) { return BASS_ChannelIsActive(s.pStream) == BASS_ACTIVE_PLAYING; }
  double position(const SoundStream& s) { return audioLibMixer()->getPosition(s.pStream); }
  float volume(const SoundStream& s) {
    // Starts at a value no test expects, so a read that sets nothing fails the comparison.
    float value = -1.0f;
    audioLibMixer()->getAttribute(s.pStream, BASS_ATTRIB_VOL, value);
    return value;
  }

  AudioTestEngine t;
  QovAudio& audio = *t.engine->audio;
  std::unique_ptr<SoundStream> a, b, once;
};

TEST_F(SoundStreamTest, PlayMusicSwitchesStreamsAndIgnoresTheCurrentOne) {
  createStreams();
  EXPECT_NE(t.logText().find("SoundStream::SoundStream(): Creating stream for 'music/a.ogg'."), std::string::npos);
  EXPECT_FALSE(isPlaying(*a));
  audio.playMusic(a.get());
  t.render(0.1);
  audio.playMusic(a.get());  // plays on, not restarted
  EXPECT_EQ(audio.pCurrentMusic, a.get());
  // 0.1 s at 22050 Hz is 2205 frames; a restart by the second playMusic would read 0.
  EXPECT_NEAR(position(*a), 2205.0, 1.0);
  EXPECT_GT(*std::max_element(t.out.begin(), t.out.end()), 0.3f);
  audio.playMusic(b.get());
  EXPECT_FALSE(isPlaying(*a));
  EXPECT_TRUE(isPlaying(*b));
  EXPECT_EQ(position(*b), 0.0);
  EXPECT_FLOAT_EQ(volume(*b), 1.0f);
  audio.playMusic(nullptr);
  EXPECT_FALSE(isPlaying(*b));
  EXPECT_EQ(audio.pCurrentMusic, nullptr);
}

TEST_F(SoundStreamTest, FadeMusicSlidesAndForgetsAtZero) {
  createStreams();
  audio.fadeMusic(0.5f, 1.0);  // no current music: nothing
  audio.playMusic(a.get());
  audio.fadeMusic(0.5f, 2.0);
  t.render(1.0);
  // The slide is linear: halfway from 1.0 to 0.5 is 0.75.
  EXPECT_NEAR(volume(*a), 0.75f, 1e-3f);
  t.render(1.01);
  EXPECT_FLOAT_EQ(volume(*a), 0.5f);
  EXPECT_EQ(audio.pCurrentMusic, a.get());
  audio.fadeMusic(0.0f, 1.0);
  // Fading to zero gives up the current music at once, while the stream itself sounds on until the
  // slide ends: still playing after 0.9 s, stopped after 1.01 s.
  EXPECT_EQ(audio.pCurrentMusic, nullptr);
  t.render(0.9);
  EXPECT_TRUE(isPlaying(*a));
  t.render(0.11);
  EXPECT_FALSE(isPlaying(*a));
}

// Taking back the stream that is fading out cancels the fade: it plays on from where it is, at
// full volume, and does not stop when the fade would have ended.
TEST_F(SoundStreamTest, PlayingAFadingStreamAgainCancelsTheFade) {
  createStreams();
  audio.playMusic(a.get());
  t.render(0.5);
  audio.fadeMusic(0.0f, 1.0);
  t.render(0.5);
  EXPECT_NEAR(volume(*a), 0.5f, 1e-2f);
  audio.playMusic(a.get());
  EXPECT_EQ(audio.pCurrentMusic, a.get());
  EXPECT_NEAR(position(*a), 22050.0, 1.0);  // not restarted
  EXPECT_NEAR(volume(*a), 1.0f, 1e-6f);
  // The cancelled fade had 0.5 s left, so 0.6 s passes the moment it would have stopped the
  // stream.
  t.render(0.6);
  EXPECT_TRUE(isPlaying(*a));
  EXPECT_NEAR(volume(*a), 1.0f, 1e-6f);
}

TEST_F(SoundStreamTest, AStreamThatEndedStaysCurrentUntilSwitchedOrRestarted) {
  createStreams();
  audio.playMusic(once.get());
  t.render(0.2);
  EXPECT_FALSE(isPlaying(*once));
  // The ended stream is still the current one, so this call is ignored like any repeat. Only after
  // restart() has cleared pCurrentMusic does the same call start it again.
  audio.playMusic(once.get());
  EXPECT_FALSE(isPlaying(*once));
  audio.restart();
  EXPECT_EQ(audio.pCurrentMusic, nullptr);
  audio.playMusic(once.get());
  EXPECT_TRUE(isPlaying(*once));
  audio.playMusic(a.get());
  audio.restart();
  EXPECT_FALSE(isPlaying(*a));
  a->play();  // the library takes new playbacks after the restart
  EXPECT_TRUE(isPlaying(*a));
}

TEST_F(SoundStreamTest, PausedOutputHoldsTheMusic) {
  createStreams();
  audio.playMusic(a.get());
  t.render(0.1);
  // The change (3, 2) pauses the output and (2, 3) resumes it. While paused, rendering gives
  // silence but the stream still counts as playing.
  audio.onQOVmodeChange(3, 2);
  t.render(0.5);
  EXPECT_TRUE(std::all_of(t.out.begin(), t.out.end(), [](float v) { return v == 0.0f; }));
  EXPECT_TRUE(isPlaying(*a));
  audio.onQOVmodeChange(2, 3);
  t.render(0.1);
  // Two renders of 0.1 s make 4410 frames; the paused 0.5 s adds none.
  EXPECT_NEAR(position(*a), 4410.0, 1.0);
}

TEST_F(SoundStreamTest, UnreadableMusicIsFatal) {
  t.writeFile("music/bad.ogg", Bytes(64, 1));
  try {
    SoundStream stream("music/bad.ogg", true);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("Error: BASS_ERROR_FILEFORM"), std::string::npos) << message;
    // The message quotes the failing statement as text, spacing included, so rewording that
    // statement in SoundStream means changing this string too.
    EXPECT_NE(message.find("Statement: pStream=BASS_StreamCreateFile( true, f.pData, 0, f.size, bassFlags)"),
              std::string::npos);
    EXPECT_NE(message.find("Function: SoundStream::SoundStream()"), std::string::npos);
  }
}

// TEST_F default-constructs its fixture, so the muted setting needs a class of its own to pass it
// on.
class MutedSoundStreamTest : public SoundStreamTest {
protected:
  MutedSoundStreamTest() : SoundStreamTest(true) {}
};

TEST_F(MutedSoundStreamTest, MutedStreamsKeepTheirBytesButCreateNothing) {
  createStreams();
  EXPECT_EQ(a->pStream, 0u);
  EXPECT_GT(a->f.size, 0u);
  audio.playMusic(a.get());
  // With no library stream behind it the bookkeeping still runs, and the next playMusic makes b
  // current.
  audio.fadeMusic(0.0f, 1.0);
  audio.playMusic(b.get());
  EXPECT_EQ(audio.pCurrentMusic, b.get());
  EXPECT_EQ(t.logText().find("Creating stream"), std::string::npos);
}

}  // namespace
