// Playing the datafile's samples. A missing sample (a game driven by tests without a
// datafile) plays nothing.
#pragma once

#include "app/allegro_includes.h"

// At full volume, centred, at the sample's own pitch.
void play_once(SAMPLE *sample);
void play_looped(SAMPLE *sample);
void stop_playing(SAMPLE *sample);
