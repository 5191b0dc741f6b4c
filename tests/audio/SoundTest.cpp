/*
 * Checks sound effects at two levels: the loaded sample with its playback rules, and the channels
 * that play it. The fixture's load() writes a constant-level WAV file and builds a sound from it.
 * Two separate times drive the tests: advanceClock() moves the game clock that the minimum
 * interval is measured on, while t.render() advances the mixing that ends playbacks and moves
 * slides. Results are read from the library by channel handle, or by counting the voices playing
 * for a sample.
 */
#include "audio/Sound.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "audio/AudioTestEngine.h"
#include "audio/SoundChannel.h"
#include "platform/win32/CRandom.h"

namespace {

class SoundTest : public ::testing::Test {
protected:
  explicit SoundTest(bool bMute = false) : t(bMute) { std::filesystem::create_directories(t.folder() + "/sfx"); }

  // A mono 22050 Hz sound of the given frames at a constant level.
  Sound* load(const char* name, long frames, bool bLoop = false, int maxPlaybacks = 1) {
    t.writeFile(name, makeWav(constantFrames(0.5f, frames), 1, 22050));
    // The caller owns the returned sound: the tests either wrap it in a unique_ptr or delete it.
    return new Sound(name, bLoop, maxPlaybacks);
  }
  float attribute(const SoundChannel& channel, DWORD attrib) {
    // Lies outside the values expected for rate, volume and pan, so a read that sets nothing
    // cannot pass for a result.
    float value = -99.0f;
    audioLibMixer()->getAttribute(channel.hChannel, attrib, value);
    return value;
  }
  void advanceClock(int64_t ms) { t.clock.milliseconds += ms; }

  AudioTestEngine t;
};

TEST_F(SoundTest, LoadsTheSampleAndLogsItsFormat) {
  t.writeFile("sfx/stereo.ogg", makeOgg(std::vector<float>(4000, 0.1f), 2, 44100));
  Sound* mono = load("sfx/pop.wav", 100);
  Sound* stereo = new Sound("sfx/stereo.ogg", false, 1);
  EXPECT_NE(mono->pSample, 0u);
  EXPECT_EQ(mono->info.freq, 22050u);
  EXPECT_EQ(stereo->info.chans, 2u);
  std::string log = t.logText();
  EXPECT_NE(log.find("Sound::Sound(): Loading sound file 'sfx/pop.wav'."), std::string::npos);
  EXPECT_NE(log.find("Sound::Sound(): \t22050 Hz, mono."), std::string::npos);
  EXPECT_NE(log.find("Sound::Sound(): \t44100 Hz, stereo."), std::string::npos);
  EXPECT_STREQ(mono->getClass()->getName().c_str(), "Sound");
  delete mono;
  delete stereo;
}

TEST_F(SoundTest, UnreadableSoundDataIsFatal) {
  t.writeFile("sfx/bad.ogg", Bytes(500, 0x33));
  try {
    Sound sound("sfx/bad.ogg", false, 1);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    std::string message = error.what();
    EXPECT_NE(message.find("Error: BASS_ERROR_FILEFORM"), std::string::npos) << message;
    // The message carries the source text of the failing statement, so this string must follow any
    // edit of that statement, spacing included.
    EXPECT_NE(message.find("Statement: pSample=BASS_SampleLoad( true, f.pData, 0, f.size, maxPlaybacks, "
                           "bassFlags| BASS_SAMPLE_OVER_POS | BASS_SAMPLE_VAM )"),
              std::string::npos)
        << message;
    EXPECT_NE(message.find("Function: Sound::Sound()"), std::string::npos);
  }
  try {
    // A channel needs a sound: a null one ends in the fatal error of the constructor's own check.
    SoundChannel channel(nullptr);
    ADD_FAILURE() << "no fatal error";
  } catch (const FatalError& error) {
    EXPECT_NE(std::string(error.what()).find("Statement: pSound!=NULL"), std::string::npos) << error.what();
  }
}

TEST_F(SoundTest, FrequencyVolumeAndPanFollowTheirRules) {
  std::unique_ptr<Sound> sound(load("sfx/tone.wav", 22050));
  SoundChannel channel(sound.get());
  // A small argument is a factor on the sample's 22050 Hz, so 0.5 gives 11025. One as large as
  // 44100 is taken as the rate itself, and -1 gives the sample's own rate. From the second case
  // on, each expects another rate than the case before, so an ignored call would show. The last
  // case leaves 22050 for the refused call below to keep.
  struct FrequencyCase {
    float factor, rate;
  } frequencies[] = {{1.0f, 22050}, {0.5f, 11025}, {44100.0f, 44100}, {-1.0f, 22050}};  // 0: own rate
  for (const FrequencyCase& c : frequencies) {
    channel.setFrequency(c.factor, 0.0);
    EXPECT_FLOAT_EQ(attribute(channel, BASS_ATTRIB_FREQ), c.rate) << c.factor;
  }
  channel.setFrequency(100.0f, 0.0);  // 2,205,000 Hz: refused by the library, the rate stays
  EXPECT_FLOAT_EQ(attribute(channel, BASS_ATTRIB_FREQ), 22050);
  // Volume is clamped to 0 to 1 and pan to -1 to 1.
  struct Case {
    float value, expected;
  } volumes[] = {{1.5f, 1.0f}, {-0.2f, 0.0f}, {0.3f, 0.3f}}, pans[] = {{-2.0f, -1.0f}, {0.25f, 0.25f}, {3.0f, 1.0f}};
  for (const Case& c : volumes) {
    channel.setVolume(c.value, 0.0);
    EXPECT_FLOAT_EQ(attribute(channel, BASS_ATTRIB_VOL), c.expected);
  }
  for (const Case& c : pans) {
    channel.setPan(c.value, 0.0);
    EXPECT_FLOAT_EQ(attribute(channel, BASS_ATTRIB_PAN), c.expected);
  }
  // Pan is x / 400, clamped: 200 gives 0.5 and 1000 gives 1. The same y and z go with every x,
  // even where the pan is 0, so they have no part in it.
  Case positions[] = {{-400.0f, -1.0f}, {0.0f, 0.0f}, {200.0f, 0.5f}, {1000.0f, 1.0f}, {-1000.0f, -1.0f}};
  for (const Case& c : positions) {
    channel.setPanFromX(Vec3(c.value, 123.0f, 7.0f));
    EXPECT_FLOAT_EQ(attribute(channel, BASS_ATTRIB_PAN), c.expected) << c.value;
  }
}

TEST_F(SoundTest, FadingToZeroStopsALoopingChannel) {
  // Looped, the 2000 frames (about 0.09 s) never end by themselves, so only the fade can stop the
  // channel: it plays at 0.2 s of the 0.25 s slide and has stopped at 0.26 s.
  std::unique_ptr<Sound> sound(load("sfx/beam.wav", 2000, true));
  SoundChannel channel(sound.get());
  channel.setVolume(1.0f, 0.0);
  channel.play();
  channel.setVolume(0.0f, 0.25);
  t.render(0.2);
  EXPECT_EQ(BASS_ChannelIsActive(channel.hChannel), BASS_ACTIVE_PLAYING);
  t.render(0.06);
  EXPECT_EQ(BASS_ChannelIsActive(channel.hChannel), BASS_ACTIVE_STOPPED);

  SoundChannel quick(sound.get());
  quick.play();
  quick.setVolume(0.0f, 0.0004);  // 0 ms: stops at once
  EXPECT_EQ(BASS_ChannelIsActive(quick.hChannel), BASS_ACTIVE_STOPPED);
}

TEST_F(SoundTest, MinimumIntervalDropsEarlyStartsOnTheRunningClock) {
  // Five playbacks are allowed, so a refused start here comes from the interval and not from the
  // playback limit.
  std::unique_ptr<Sound> pop(load("sfx/pop.wav", 22050, false, 5));
  pop->minInterval = 0.025;
  advanceClock(1000);
  SoundChannel first(pop.get());
  first.play();
  double stamp = pop->lastPlayTime;
  EXPECT_DOUBLE_EQ(stamp, t.engine->timeKeeper->getTime());
  advanceClock(10);
  SoundChannel early(pop.get());  // another channel object shares the stamp
  early.play();
  EXPECT_EQ(BASS_ChannelIsActive(early.hChannel), BASS_ACTIVE_STOPPED);
  // A dropped start must not move the stamp. If it did, the start 15 ms of running time later
  // would be measured from here and dropped as well.
  EXPECT_DOUBLE_EQ(pop->lastPlayTime, stamp);
  // Time spent paused does not count towards the interval.
  t.engine->timeKeeper->onQOVmodeChange(3, 2);
  advanceClock(500);
  t.engine->timeKeeper->onQOVmodeChange(2, 3);
  SoundChannel stillEarly(pop.get());
  stillEarly.play();
  EXPECT_EQ(BASS_ChannelIsActive(stillEarly.hChannel), BASS_ACTIVE_STOPPED);
  advanceClock(15);  // 25 ms of running time after the first start: allowed
  SoundChannel onTime(pop.get());
  onTime.play();
  EXPECT_EQ(BASS_ChannelIsActive(onTime.hChannel), BASS_ACTIVE_PLAYING);
  // Nothing was rendered, so the first playback has not ended and counts beside the one just
  // allowed.
  EXPECT_EQ(audioLibMixer()->countPlaying(pop->pSample), 2);
}

TEST_F(SoundTest, PlayKeepsAtMostMaxPlaybacksAtTheSoundsOwnRate) {
  std::unique_ptr<Sound> sound(load("sfx/shot.wav", 22050, false, 2));
  // The third start exceeds the limit of two and replaces a voice rather than being refused.
  for (int i = 0; i < 3; ++i) {
    sound->play();
    t.render(0.01);
  }
  EXPECT_EQ(audioLibMixer()->countPlaying(sound->pSample), 2);
  SoundChannel probe(sound.get());  // takes over the oldest of the two
  EXPECT_EQ(audioLibMixer()->countPlaying(sound->pSample), 1);
  t.render(0.01);
  // The sample is a constant 0.5, so the first output value shows the level directly; two voices
  // would add up to about 1.0.
  EXPECT_NEAR(t.out[0], 0.5f, 1e-3f);  // one voice at volume 1 and the sample's own rate
  sound->playAtFrequency(0.5f);
  // The remaining full-rate voice has already run 0.02 s of its one second and ends during this
  // render. The half-rate one lasts two seconds, so it is the voice counted.
  t.render(1.0);
  EXPECT_EQ(audioLibMixer()->countPlaying(sound->pSample), 1);  // half rate: still playing
}

// Sound::play draws one number per call and plays at 1 + the spread's factor: with no spread at
// the sample's own rate (a one-second sample lasts one second), with a spread of +1 twice as fast.
TEST_F(SoundTest, PlayDrawsOneNumberAndAppliesTheSpread) {
  std::unique_ptr<Sound> sound(load("sfx/second.wav", 22050, false, 1));
  // Equal minimum and maximum leave the random number no influence on the pitch, so the duration
  // is exact: a spread of 1 plays at 1 + 1 = 2 times the rate, and one second takes 0.5 s.
  struct Case {
    float minPitch, maxPitch;
    double seconds;
  } cases[] = {{0.0f, 0.0f, 1.0}, {1.0f, 1.0f, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    sound->minPitch = c.minPitch;
    sound->maxPitch = c.maxPitch;
    // Records the second number of this seed. After reseeding, play() must use up exactly the
    // first for the next draw to match it.
    crtSrand(99);
    crtRand();
    int afterOneDraw = crtRand();
    crtSrand(99);
    sound->play();
    EXPECT_EQ(crtRand(), afterOneDraw);
    // The two renders bracket the expected end: still playing 0.01 s before it, finished 0.01 s
    // after.
    t.render(c.seconds - 0.01);
    EXPECT_EQ(audioLibMixer()->countPlaying(sound->pSample), 1);
    t.render(0.02);
    EXPECT_EQ(audioLibMixer()->countPlaying(sound->pSample), 0);
  }
}

// A time other than 0 slides the attribute over that many seconds (in the library's mixing).
TEST_F(SoundTest, AttributeSlidesTakeTheirTimeInSeconds) {
  std::unique_ptr<Sound> sound(load("sfx/engine.wav", 22050, true));
  struct Case {
    void (SoundChannel::*set)(float, double);
    DWORD attrib;
    float from, to;            // setter arguments
    float fromValue, toValue;  // library attribute values
  } cases[] = {{&SoundChannel::setFrequency, BASS_ATTRIB_FREQ, 1.0f, 2.0f, 22050.0f, 44100.0f},
               {&SoundChannel::setVolume, BASS_ATTRIB_VOL, 0.2f, 0.6f, 0.2f, 0.6f},
               {&SoundChannel::setPan, BASS_ATTRIB_PAN, -0.5f, 0.5f, -0.5f, 0.5f}};
  for (const Case& c : cases) {
    SoundChannel channel(sound.get());
    (channel.*c.set)(c.from, 0.0);
    channel.play();
    (channel.*c.set)(c.to, 0.5);
    // Starting a slide does not change the value by itself; it moves only as sound is rendered.
    EXPECT_FLOAT_EQ(attribute(channel, c.attrib), c.fromValue) << c.attrib;
    t.render(0.25);
    // Halfway through 0.5 s the value is the mean of both ends, for the rate 33075 Hz, within 1%
    // of the target.
    EXPECT_NEAR(attribute(channel, c.attrib), (c.fromValue + c.toValue) / 2, std::abs(c.toValue) * 0.01f) << c.attrib;
    t.render(0.26);
    EXPECT_FLOAT_EQ(attribute(channel, c.attrib), c.toValue) << c.attrib;
    // The sound loops and allows one playback, so the voice is stopped before the next case takes
    // a channel.
    channel.stop();
  }
}

class MutedSoundTest : public SoundTest {
protected:
  MutedSoundTest() : SoundTest(true) {}
};

TEST_F(MutedSoundTest, MutedSoundsLoadNothingAndPlayHarmlessly) {
  std::unique_ptr<Sound> sound(load("sfx/pop.wav", 100));
  EXPECT_EQ(sound->pSample, 0u);
  EXPECT_EQ(sound->info.freq, 0u);
  advanceClock(50);
  SoundChannel channel(sound.get());
  EXPECT_EQ(channel.hChannel, 0u);
  channel.setFrequency(1.0f, 0.0);
  channel.setVolume(0.0f, 1.0);
  channel.setPanFromX(Vec3(10.0f, 0.0f, 0.0f));
  channel.play();
  channel.stop();
  sound->play();
  // A muted play still stamps its time, so the sound's timing state goes on as it does with sound
  // output.
  EXPECT_DOUBLE_EQ(sound->lastPlayTime, t.engine->timeKeeper->getTime());
  EXPECT_GE(sound->lastPlayTime, 0.05);
  EXPECT_EQ(t.logText().find("Loading sound file"), std::string::npos);
}

}  // namespace
