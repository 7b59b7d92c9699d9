#pragma once

// Observer of one music player. Every notification carries one value: the playback time for a meter
// tick, the volume before the step for a fade step. The player keeps its observer alive, and each
// notification is the last thing a step does, so an observer may release the player inside it.
class AudioPlayerDelegate {
  public:
    virtual ~AudioPlayerDelegate() = default;

    virtual void audioSequence(double currentTime) {}
    virtual void audioFadein(double volume) {}
    virtual void audioFadeout(double volume) {}
};
