/*
 * Owns one channel and gives it up by fading it. play releases the old channel before making the
 * new one, and returns early on a server role, leaving any held channel alone. stop and
 * setPosition do nothing without a channel.
 */
#include "effects/SoundLoop.h"

#include "net/ClientScope.h"
#include "net/NetRole.h"
#include "net/QovNetwork.h"

SoundLoop::SoundLoop() = default;

SoundLoop::~SoundLoop() {
  // Without a role (shutdown) nobody would ever fade a looping channel: stop it now.
  if (!QovNetwork::getActiveRole() && channel) channel->stop();
  release(RELEASE_FADE);
}

void SoundLoop::release(double fadeTime) {
  if (!channel) return;
  // The fade has to be asked for before the reset, which gives up the channel.
  channel->setVolume(0.0f, fadeTime);
  channel.reset();
}

void SoundLoop::play(Sound* sound, float x, float y, float z, float pitchOffset, double fadeIn) {
  NetRole* role = QovNetwork::getActiveRole();
  if (role && role->isServer) return;
  ClientScope client;
  release(RELEASE_FADE);
  channel = std::make_unique<SoundChannel>(sound);
  channel->setFrequency(1.0f + pitchOffset, 0.0);
  channel->setPanFromX(Vec3(x, y, z));
  if (fadeIn > 0.0) {
    // Silence is set at once and the rise to 1 follows, so the sound swells from nothing.
    channel->setVolume(0.0f, 0.0);
    channel->setVolume(1.0f, fadeIn);
  }
  channel->play();
}

void SoundLoop::stop(double fadeTime) { release(fadeTime); }

void SoundLoop::setPosition(float x, float y, float z) {
  if (channel) channel->setPanFromX(Vec3(x, y, z));
}

DWORD SoundLoop::getChannelHandle() const { return channel ? channel->hChannel : 0; }
