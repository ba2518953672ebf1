#pragma once

#include "model/app_enums.h"

namespace vx {

// Alert sounds, voice-message playback and recording. The actions and processors play alerts
// through it; the engine of the calls layer implements it.
class SoundEngine
{
public:
    virtual ~SoundEngine() = default;

    // Plays the alert once, unless a voice message plays, something is being recorded or a call
    // runs: then it does nothing.
    virtual void playAlert(AudioAsset asset) = 0;
};

} // namespace vx
