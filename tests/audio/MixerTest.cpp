/*
 * Drives a Mixer directly, with no output device or engine: the fixture loads generated sounds,
 * starts channels and pulls frames by hand, so playback moves on only as frames are rendered and
 * positions can be worked out exactly. Output is interleaved stereo, with frame k at out[2 * k]
 * (left) and out[2 * k + 1] (right). A sample hands out channels whose handles die when they stop,
 * while a stream is its own channel and its handle stays valid until it is freed. The later tests
 * pass in refused values, stale handles and damaged files, and check the error codes that come
 * back.
 */
#include "platform/audiolib/Mixer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>

#include "audio/AudioFixtures.h"

namespace {

constexpr int RATE = 22050;
constexpr float EPS = 2e-4f;  // 16-bit quantisation

// Frame i holds i / 2000, so a rendered value tells which source frame it came from: frame 500
// reads 0.25. A ramp of 1000 frames peaks just under 0.5, well inside the 16-bit range.
std::vector<float> ramp(long frames) {
  std::vector<float> out(static_cast<size_t>(frames));
  for (long i = 0; i < frames; ++i) out[i] = static_cast<float>(i) / 2000.0f;
  return out;
}

class MixerTest : public ::testing::Test {
protected:
  // The helpers that return a value check with EXPECT, because googletest's ASSERT macros compile
  // only in functions returning void. After a failed load the test therefore goes on with whatever
  // handle came back.
  DWORD loadSample(const Bytes& data, DWORD max = 1, DWORD flags = 0) {
    DWORD handle = 0;
    EXPECT_EQ(mixer.loadSample(data.data(), data.size(), max, flags, handle), BASS_OK);
    return handle;
  }
  DWORD channelOf(DWORD sample) {
    DWORD channel = 0;
    EXPECT_EQ(mixer.getChannel(sample, channel), BASS_OK);
    return channel;
  }
  DWORD playing(DWORD sample) {
    DWORD channel = channelOf(sample);
    EXPECT_EQ(mixer.play(channel, false), BASS_OK);
    return channel;
  }
  // A stream decodes from memory that must outlive it: the fixture keeps a copy.
  DWORD stream(const Bytes& data, DWORD flags) {
    // Each copy sits in its own heap block, so the address given to the stream stays good when the
    // vector grows and moves its pointers.
    const Bytes& kept = *streamData.emplace_back(std::make_unique<Bytes>(data));
    DWORD handle = 0;
    EXPECT_EQ(mixer.createStream(kept.data(), kept.size(), flags, handle), BASS_OK);
    return handle;
  }
  const std::vector<float>& render(int frames) {
    // The buffer starts at 1 and not at 0, so a frame the mixer leaves unwritten shows up as sound
    // instead of passing for silence.
    out.assign(static_cast<size_t>(2 * frames), 1.0f);
    mixer.render(out.data(), frames);
    return out;
  }
  float volumeOf(DWORD handle) {
    float value = -1.0f;
    mixer.getAttribute(handle, BASS_ATTRIB_VOL, value);
    return value;
  }
  bool allSilent() const {
    return std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; });
  }

  // Declared before the mixer so that it is destroyed after it: members go in reverse order, and a
  // stream still open in the mixer needs its bytes until then.
  std::vector<std::unique_ptr<Bytes>> streamData;
  Mixer mixer{RATE};
  std::vector<float> out;
};

TEST_F(MixerTest, SamplePlaysAtItsRateAndVolume) {
  DWORD sample = loadSample(makeWav(ramp(1000), 1, RATE));
  struct Case {
    float rate;
    long lastFrame;  // output frames until the 1000-frame sample is through
  } cases[] = {{0.0f, 1000}, {RATE / 2.0f, 2000}, {RATE * 2.0f, 500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rate);
    // The sample allows one channel and the previous case has played its own to the end, so each
    // case gets a fresh one that starts at frame 0.
    DWORD channel = channelOf(sample);
    ASSERT_EQ(mixer.setAttribute(channel, BASS_ATTRIB_FREQ, c.rate), BASS_OK);
    ASSERT_EQ(mixer.setAttribute(channel, BASS_ATTRIB_VOL, 0.5f), BASS_OK);
    ASSERT_EQ(mixer.play(channel, false), BASS_OK);
    render(10);
    // Source frames passed per output frame: 1 at the sample's own rate (rate 0), 0.5 at half and
    // 2 at double. At double rate, output frame 9 reads source frame 18, which is 0.009, or 0.0045
    // at half volume.
    float step = 1000.0f / c.lastFrame;
    for (int k = 0; k < 10; ++k) {
      EXPECT_NEAR(out[2 * k], 0.5f * k * step / 2000.0f, EPS) << k;
      EXPECT_NEAR(out[2 * k + 1], out[2 * k], 1e-6f);
    }
    // Brings the total to one frame short of the end, where the channel must still play; the two
    // frames after it cross the end. At double rate that is 10 + 489 = 499 frames, then 501.
    render(static_cast<int>(c.lastFrame) - 11);
    EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_PLAYING);
    render(2);
    EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_STOPPED);
  }
}

TEST_F(MixerTest, PanSplitsLeftAndRight) {
  DWORD mono = loadSample(makeWav(constantFrames(0.5f, 4000), 1, RATE));
  // Panning only lowers the far side, in a straight line, and never raises the near one: at 0.5
  // the left falls to 0.5 * (1 - 0.5) = 0.25 and the right keeps its 0.5. In the centre both sides
  // play at full level.
  struct Case {
    float pan, left, right;
  } cases[] = {{-1.0f, 0.5f, 0.0f}, {-0.5f, 0.5f, 0.25f}, {0.0f, 0.5f, 0.5f},
               {0.5f, 0.25f, 0.5f}, {1.0f, 0.0f, 0.5f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pan);
    DWORD channel = playing(mono);
    ASSERT_EQ(mixer.setAttribute(channel, BASS_ATTRIB_PAN, c.pan), BASS_OK);
    render(4);
    EXPECT_NEAR(out[6], c.left, EPS);
    EXPECT_NEAR(out[7], c.right, EPS);
    // Gives the sample's only voice back before the next case asks for a channel.
    mixer.stop(channel);
  }
  std::vector<float> stereoFrames;
  for (int i = 0; i < 100; ++i) stereoFrames.insert(stereoFrames.end(), {0.2f, -0.6f});
  DWORD stereo = loadSample(makeWav(stereoFrames, 2, RATE));
  DWORD channel = playing(stereo);
  mixer.setAttribute(channel, BASS_ATTRIB_PAN, 0.5f);
  render(2);
  // For a stereo source, pan works as a balance: the left side is halved from 0.2 to 0.1, and the
  // right keeps its own -0.6 with nothing of the left mixed in.
  EXPECT_NEAR(out[2], 0.1f, EPS);
  EXPECT_NEAR(out[3], -0.6f, EPS);
}

TEST_F(MixerTest, SlideReachesItsTargetInTheGivenTime) {
  // The sample is shorter than the slide (500 frames against 2205), so it has to loop. Its
  // constant level makes the output depend on the volume alone, whatever the frequency slide does
  // to the position.
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 500), 1, RATE), 1, BASS_SAMPLE_LOOP);
  DWORD channel = playing(sample);
  ASSERT_EQ(mixer.slideAttribute(channel, BASS_ATTRIB_VOL, 0.2f, 100), BASS_OK);  // 2205 frames
  ASSERT_EQ(mixer.slideAttribute(channel, BASS_ATTRIB_FREQ, RATE / 2.0f, 100), BASS_OK);
  render(1102);
  // Halfway through, the volume has gone half of the way from 1 to 0.2: 1 - 0.8 * 1102 / 2205 is
  // about 0.6.
  EXPECT_NEAR(volumeOf(channel), 0.6f, 1e-3f);
  EXPECT_NEAR(out[2 * 1101], 0.5f * 0.6f, 2e-3f);
  // 1102 + 1103 = 2205 frames, the whole slide. Both attributes must now hold their targets
  // exactly, not a sum of steps that comes close to them.
  render(1103);
  EXPECT_FLOAT_EQ(volumeOf(channel), 0.2f);
  float rate = 0.0f;
  mixer.getAttribute(channel, BASS_ATTRIB_FREQ, rate);
  EXPECT_FLOAT_EQ(rate, RATE / 2.0f);
  render(10);
  EXPECT_NEAR(out[0], 0.1f, EPS);
}

TEST_F(MixerTest, NegativeVolumeTargetStopsTheChannelWhenTheSlideEnds) {
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 500), 1, RATE), 1, BASS_SAMPLE_LOOP);
  DWORD channel = playing(sample);
  // A slide may aim below zero although setAttribute refuses such a volume; the negative target
  // means fade out, then stop.
  ASSERT_EQ(mixer.slideAttribute(channel, BASS_ATTRIB_VOL, -0.001f, 50), BASS_OK);  // 1102 frames
  render(1101);
  EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_PLAYING);
  EXPECT_GT(out[2 * 1099], 0.0f);
  // This one frame ends the slide. The 100 frames rendered next replace the buffer, so the silence
  // check covers only what follows the stop.
  render(1);
  render(100);
  EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_STOPPED);
  EXPECT_TRUE(allSilent());
  EXPECT_EQ(mixer.setAttribute(channel, BASS_ATTRIB_VOL, 1.0f), BASS_ERROR_HANDLE);

  // A slide of 0 ms takes effect inside the call: the channel is stopped before any frame is
  // rendered.
  DWORD atOnce = playing(sample);
  ASSERT_EQ(mixer.slideAttribute(atOnce, BASS_ATTRIB_VOL, -0.001f, 0), BASS_OK);
  EXPECT_EQ(mixer.isActive(atOnce), BASS_ACTIVE_STOPPED);
}

TEST_F(MixerTest, TakeOverPicksTheVoiceFurthestIntoTheSample) {
  DWORD sample = loadSample(makeWav(constantFrames(0.25f, 5000), 1, RATE), 2);
  // With two voices allowed, the first gets a lead of 100 frames. When the third channel is asked
  // for, the voices stand at 150 and 50, so the first is the one that gives way and its handle
  // goes stale.
  DWORD first = playing(sample);
  render(100);
  DWORD second = playing(sample);
  render(50);
  EXPECT_EQ(mixer.countPlaying(sample), 2);
  DWORD third = channelOf(sample);
  EXPECT_NE(third, 0u);
  EXPECT_EQ(mixer.isActive(first), BASS_ACTIVE_STOPPED);
  EXPECT_EQ(mixer.stop(first), BASS_ERROR_HANDLE);
  EXPECT_EQ(mixer.isActive(second), BASS_ACTIVE_PLAYING);
  EXPECT_DOUBLE_EQ(mixer.getPosition(second), 50.0);
  // A voice that has ended is free and is used before any take-over.
  mixer.stop(second);
  DWORD fourth = channelOf(sample);
  // Neither the third nor the fourth channel has been started, so both stand at 0; a position of
  // 50 would have been left over from the stopped second voice.
  EXPECT_EQ(mixer.getPosition(third), 0.0);
  EXPECT_EQ(mixer.getPosition(fourth), 0.0);
  EXPECT_NE(fourth, third);
}

TEST_F(MixerTest, LoopingStreamWrapsWithoutAGap) {
  const long length = 2200;  // 44 whole periods
  Bytes ogg = makeOgg(sineFrames(length, 50), 1, RATE);
  DWORD handle = stream(ogg, BASS_SAMPLE_LOOP);
  ASSERT_EQ(mixer.play(handle, true), BASS_OK);
  render(3 * length);
  // Rules out silence, which would pass the comparison below without showing anything.
  EXPECT_GT(*std::max_element(out.begin(), out.end()), 0.3f);
  // Compares the first pass with the second and the second with the third, sample by sample. Whole
  // periods keep the wave smooth across the seam, so a lost or repeated frame there would shift
  // everything after it.
  for (long k = 0; k < 2 * length; ++k) ASSERT_FLOAT_EQ(out[2 * (k + length)], out[2 * k]) << k;
  EXPECT_EQ(mixer.isActive(handle), BASS_ACTIVE_PLAYING);
}

TEST_F(MixerTest, StreamEndsUnlessLoopedAndRestartsFromTheBeginning) {
  Bytes ogg = makeOgg(sineFrames(1000, 50), 1, RATE);
  DWORD handle = stream(ogg, 0);
  EXPECT_EQ(mixer.isActive(handle), BASS_ACTIVE_STOPPED);
  ASSERT_EQ(mixer.play(handle, true), BASS_OK);
  // Runs 500 frames past the end. The stream stops but keeps its handle, which is why it can be
  // played again below.
  render(1500);
  EXPECT_EQ(mixer.isActive(handle), BASS_ACTIVE_STOPPED);
  ASSERT_EQ(mixer.play(handle, true), BASS_OK);
  render(100);
  EXPECT_DOUBLE_EQ(mixer.getPosition(handle), 100.0);
  // Restarting a stream that is still playing rewinds it within the call, before the next render.
  ASSERT_EQ(mixer.play(handle, true), BASS_OK);
  EXPECT_DOUBLE_EQ(mixer.getPosition(handle), 0.0);
}

TEST_F(MixerTest, StoppedChannelsAreSilent) {
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 5000), 1, RATE));
  DWORD channel = playing(sample);
  DWORD music = stream(makeOgg(sineFrames(5000, 50), 1, RATE), BASS_SAMPLE_LOOP);
  mixer.play(music, true);
  render(10);
  EXPECT_FALSE(allSilent());
  EXPECT_EQ(mixer.stop(channel), BASS_OK);
  EXPECT_EQ(mixer.stop(music), BASS_OK);
  render(10);
  EXPECT_TRUE(allSilent());
  EXPECT_EQ(mixer.setAttribute(channel, BASS_ATTRIB_VOL, 1.0f), BASS_ERROR_HANDLE);
  EXPECT_EQ(mixer.setAttribute(music, BASS_ATTRIB_VOL, 1.0f), BASS_OK);  // a stream stays valid
}

TEST_F(MixerTest, PauseHoldsPositionsAndStopEndsEverything) {
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 5000), 1, RATE));
  DWORD channel = playing(sample);
  render(100);
  // A paused output renders silence and moves no position, yet its channels still count as
  // playing, so callers that poll isActive do not take a pause for the end of a sound.
  mixer.setOutputState(Mixer::PAUSED);
  render(100);
  EXPECT_TRUE(allSilent());
  EXPECT_DOUBLE_EQ(mixer.getPosition(channel), 100.0);
  EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_PLAYING);
  mixer.setOutputState(Mixer::RUNNING);
  render(100);
  EXPECT_DOUBLE_EQ(mixer.getPosition(channel), 200.0);
  mixer.stopAll();
  mixer.setOutputState(Mixer::STOPPED);
  EXPECT_EQ(mixer.isActive(channel), BASS_ACTIVE_STOPPED);
  // While the output is stopped a channel can still be fetched; it is the play call that is
  // refused.
  EXPECT_EQ(mixer.play(channelOf(sample), false), BASS_ERROR_START);
  mixer.setOutputState(Mixer::RUNNING);
  EXPECT_EQ(mixer.play(channelOf(sample), false), BASS_OK);
}

TEST_F(MixerTest, GlobalVolumesScaleSamplesAndStreamsSeparately) {
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 5000), 1, RATE));
  playing(sample);
  DWORD music = stream(makeOgg(sineFrames(5000, 50), 1, RATE), BASS_SAMPLE_LOOP);
  // Global volumes run from 0 to 10000, so 5000 halves the samples: 0.5 * 0.5 = 0.25. The stream
  // at 0 adds nothing, and the output can match 0.25 on each frame only if the two volumes are
  // kept apart.
  ASSERT_EQ(mixer.setGlobalVolume(BASS_CONFIG_GVOL_SAMPLE, 5000), BASS_OK);
  ASSERT_EQ(mixer.setGlobalVolume(BASS_CONFIG_GVOL_STREAM, 0), BASS_OK);
  mixer.play(music, true);
  render(200);
  for (int k = 0; k < 200; ++k) ASSERT_NEAR(out[2 * k], 0.25f, EPS);
  EXPECT_EQ(mixer.setGlobalVolume(BASS_CONFIG_GVOL_MUSIC, 10001), BASS_ERROR_ILLPARAM);
  EXPECT_EQ(mixer.setGlobalVolume(99, 1), BASS_ERROR_ILLTYPE);
}

TEST_F(MixerTest, AttributesOutsideTheirRangeAreRefused) {
  DWORD channel = channelOf(loadSample(makeWav(constantFrames(0.5f, 100), 1, RATE)));
  struct Case {
    DWORD attrib;
    float value;
    bool bSlide;
    int error;
  } cases[] = {
      {BASS_ATTRIB_FREQ, 50.0f, false, BASS_ERROR_ILLPARAM},
      {BASS_ATTRIB_FREQ, 2205000.0f, false, BASS_ERROR_ILLPARAM},
      {BASS_ATTRIB_VOL, 1.5f, false, BASS_ERROR_ILLPARAM},
      {BASS_ATTRIB_VOL, -0.001f, false, BASS_ERROR_ILLPARAM},
      {BASS_ATTRIB_PAN, 2.0f, true, BASS_ERROR_ILLPARAM},
      {BASS_ATTRIB_VOL, NAN, false, BASS_ERROR_ILLPARAM},
      {9, 0.0f, false, BASS_ERROR_ILLTYPE},
  };
  for (const Case& c : cases) {
    int error = c.bSlide ? mixer.slideAttribute(channel, c.attrib, c.value, 10)
                         : mixer.setAttribute(channel, c.attrib, c.value);
    EXPECT_EQ(error, c.error) << c.attrib << " " << c.value;
  }
  // None of the refused calls may have touched the channel: its rate still reads as the sample's
  // own.
  float rate = 0.0f;
  mixer.getAttribute(channel, BASS_ATTRIB_FREQ, rate);
  EXPECT_EQ(rate, RATE);
  // Moves the rate away from the default first, so that setting 0 has something to undo.
  mixer.setAttribute(channel, BASS_ATTRIB_FREQ, 30000.0f);
  mixer.setAttribute(channel, BASS_ATTRIB_FREQ, 0.0f);  // 0: the sample's own rate
  mixer.getAttribute(channel, BASS_ATTRIB_FREQ, rate);
  EXPECT_EQ(rate, RATE);
}

TEST_F(MixerTest, StaleAndForeignHandlesAreHarmless) {
  DWORD sample = loadSample(makeWav(constantFrames(0.5f, 100), 1, RATE));
  DWORD music = stream(makeOgg(sineFrames(1000, 50), 1, RATE), 0);
  ASSERT_EQ(mixer.freeStream(music), BASS_OK);
  DWORD channel = channelOf(sample);
  DWORD stale = channel ^ 0x00010000;  // same slot, another generation
  // Covers values that were never handles, a freed stream, an outdated channel and a live handle
  // of the wrong kind: a sample is not a channel, so it cannot be played or stopped itself.
  for (DWORD handle : {0u, 0xFFFFFFFFu, 0x40000000u, music, stale, sample}) {
    SCOPED_TRACE(handle);
    EXPECT_EQ(mixer.play(handle, true), BASS_ERROR_HANDLE);
    EXPECT_EQ(mixer.stop(handle), BASS_ERROR_HANDLE);
    EXPECT_EQ(mixer.isActive(handle), BASS_ACTIVE_STOPPED);
    EXPECT_EQ(mixer.setAttribute(handle, BASS_ATTRIB_VOL, 0.5f), BASS_ERROR_HANDLE);
    EXPECT_EQ(mixer.slideAttribute(handle, BASS_ATTRIB_VOL, 0.5f, 10), BASS_ERROR_HANDLE);
    EXPECT_EQ(mixer.freeStream(handle), BASS_ERROR_HANDLE);
  }
  BASS_SAMPLE info;
  EXPECT_EQ(mixer.getSampleInfo(channel, info), BASS_ERROR_HANDLE);
  // Starts at 1 to show that a failed call clears the handle and does not leave the caller's old
  // value in place.
  DWORD none = 1;
  EXPECT_EQ(mixer.getChannel(0, none), BASS_ERROR_HANDLE);
  EXPECT_EQ(none, 0u);
  render(10);
  EXPECT_TRUE(allSilent());
}

TEST_F(MixerTest, SampleInfoReportsRateAndChannels) {
  std::vector<float> stereo(200, 0.1f);
  // 44100 differs from the mixer's own 22050, so the test can tell the file's rate from the output
  // rate.
  DWORD handle = loadSample(makeOgg(stereo, 2, 44100), 3, BASS_SAMPLE_LOOP);
  BASS_SAMPLE info;
  ASSERT_EQ(mixer.getSampleInfo(handle, info), BASS_OK);
  EXPECT_EQ(info.freq, 44100u);
  EXPECT_EQ(info.chans, 2u);
  EXPECT_EQ(info.max, 3u);
  EXPECT_EQ(info.flags & BASS_SAMPLE_LOOP, BASS_SAMPLE_LOOP);
}

TEST_F(MixerTest, HostileDataFailsWithANamedCode) {
  Bytes wav = makeWav(constantFrames(0.5f, 100), 1, RATE);
  Bytes ogg = makeOgg(sineFrames(4000, 50), 1, RATE);
  // Returns a copy of the WAV with a little-endian number written over its header. In this 44-byte
  // header the format tag is at 20, the channel count at 22, the rate at 24, the bits per sample
  // at 34 and the data size at 40.
  auto patched = [&](size_t at, uint32_t value, int bytes) {
    Bytes copy = wav;
    for (int i = 0; i < bytes; ++i) copy[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return copy;
  };
  struct Case {
    const char* what;
    Bytes data;
    int error;
  } cases[] = {
      {"empty", Bytes(), BASS_ERROR_FILEFORM},
      {"garbage", Bytes(300, 0x5A), BASS_ERROR_FILEFORM},
      {"header only", Bytes(wav.begin(), wav.begin() + 12), BASS_ERROR_FILEFORM},
      {"truncated data", Bytes(wav.begin(), wav.end() - 10), BASS_ERROR_FILEFORM},
      {"huge chunk", patched(40, 0xFFFFFFF0u, 4), BASS_ERROR_FILEFORM},
      {"no channels", patched(22, 0, 2), BASS_ERROR_FORMAT},
      {"seven channels", patched(22, 7, 2), BASS_ERROR_FORMAT},
      {"12-bit", patched(34, 12, 2), BASS_ERROR_FORMAT},
      {"zero rate", patched(24, 0, 4), BASS_ERROR_FORMAT},
      {"compressed tag", patched(20, 2, 2), BASS_ERROR_FORMAT},
      {"empty data", [&] { Bytes b = patched(40, 0, 4); b.resize(44); return b; }(), BASS_ERROR_EMPTY},
      {"ogg headers cut", Bytes(ogg.begin(), ogg.begin() + 40), BASS_ERROR_FILEFORM},
  };
  for (const Case& c : cases) {
    DWORD handle = 1;
    EXPECT_EQ(mixer.loadSample(c.data.data(), c.data.size(), 1, 0, handle), c.error) << c.what;
    EXPECT_EQ(handle, 0u) << c.what;
  }
  // Cut inside the audio pages: either the part before the cut loads, or a named failure.
  for (size_t cut : {ogg.size() / 2, ogg.size() - 7}) {
    DWORD handle = 0;
    int error = mixer.loadSample(ogg.data(), cut, 1, 0, handle);
    EXPECT_TRUE(error == BASS_OK || error == BASS_ERROR_FILEFORM || error == BASS_ERROR_EMPTY) << error;
    DWORD streamHandle = 0;
    if (mixer.createStream(ogg.data(), cut, BASS_SAMPLE_LOOP, streamHandle) == BASS_OK) {
      mixer.play(streamHandle, true);
      // Five times the uncut length of 4000 frames, so the looped stream reaches the cut and has
      // to rewind there several times.
      render(20000);
    }
  }
  DWORD handle = 1;
  EXPECT_EQ(mixer.createStream(ogg.data(), 40, 0, handle), BASS_ERROR_FILEFORM);
  // A stream takes Ogg only: the same WAV that loads as a sample is refused here.
  EXPECT_EQ(mixer.createStream(wav.data(), wav.size(), 0, handle), BASS_ERROR_FILEFORM);
  EXPECT_EQ(handle, 0u);
}

// Randomly damaged WAV and Ogg files: each load either works and plays or fails with one of the
// codes a loader reports; nothing reads outside the data (the sanitizers watch).
TEST_F(MixerTest, DamagedFilesLoadOrFailCleanly) {
  const Bytes originals[] = {makeWav(sineFrames(3000, 40), 1, RATE), makeOgg(sineFrames(6000, 50), 1, RATE),
                             makeOgg(std::vector<float>(4000, 0.2f), 2, 44100)};
  const int named[] = {BASS_OK, BASS_ERROR_MEM, BASS_ERROR_FILEFORM, BASS_ERROR_FORMAT, BASS_ERROR_EMPTY};
  auto isNamed = [&](int error) { return std::find(std::begin(named), std::end(named), error) != std::end(named); };
  // The fixed seed repeats the same damage on each run with a given standard library, so a failing
  // round can be reproduced.
  std::mt19937 random(7);
  for (int round = 0; round < 240; ++round) {
    const Bytes& original = originals[round % 3];
    Bytes data = original;
    std::uniform_int_distribution<size_t> at(0, data.size() - 1);
    // Overwrites 1 to 12 bytes at random places; about one round in four then also cuts the file,
    // possibly down to nothing.
    for (int flips = 1 + static_cast<int>(random() % 12); flips > 0; --flips) data[at(random)] = static_cast<uint8_t>(random());
    if (random() % 4 == 0) data.resize(at(random));
    SCOPED_TRACE(round);
    // Looping alternates by twos and the files by threes, so each file is tried both ways, 40
    // rounds each.
    const DWORD flags = round % 2 ? DWORD(BASS_SAMPLE_LOOP) : 0u;
    DWORD sample = 0;
    int error = mixer.loadSample(data.data(), data.size(), 2, flags, sample);
    ASSERT_TRUE(isNamed(error)) << error;
    ASSERT_EQ(error == BASS_OK, sample != 0u);
    if (sample) mixer.play(channelOf(sample), false);
    DWORD handle = 0;
    // The stream reads its own kept copy, as the local data is gone when the round ends.
    error = mixer.createStream(streamData.emplace_back(std::make_unique<Bytes>(data))->data(), data.size(),
                               flags, handle);
    ASSERT_TRUE(isNamed(error)) << error;
    if (handle) mixer.play(handle, true);
    render(4096);
    // Samples from earlier rounds may still be looping, so the sum of many voices must stay in
    // range too. NaN fails this check as well.
    for (float v : out) ASSERT_TRUE(v >= -1.0f && v <= 1.0f) << v;
    if (handle) mixer.freeStream(handle);
  }
}

}  // namespace
