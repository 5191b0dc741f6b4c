#pragma once
// Starts SDL's audio without letting its driver make the threads it starts for itself nicer than
// the process. SDL's drivers ask for the lowest priority (nice 19) for their device watch; ALSA's
// takes the dynamic loader's lock over and over as it reads ALSA's configuration, and on a loaded
// machine a thread that low waits seconds for a processor while holding it, and the main thread
// with it as soon as it loads or looks up a symbol (the GL driver does as it compiles a shader).
// Without privileges a thread cannot be given its priority back, so the request is steered while
// the audio starts: under SDL's "rr" thread policy the lowest priority is asked of the system's
// RealtimeKit (the real-time policy's lowest, above every normal thread) instead of nice 19, and
// where there is no RealtimeKit the thread keeps the process's priority. The policy is SDL's own
// again once the start's threads have made their request, so the output's thread asks as before.
class AudioDriverStart {
public:
  // SDL_InitSubSystem(SDL_INIT_AUDIO); false when it failed.
  static bool start();

  static constexpr double SETTLE_SECONDS = 10.0;  // at most, for the start's threads to ask
};
