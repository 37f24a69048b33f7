// The sound of the headless tests. Without a display the library has no sound driver
// (SYSTEM_NONE lists none, and install_sound would start a timer there is no driver
// for), so the tests make a digital driver of their own the current one: its voices
// play nothing, and each start of a voice is counted for the sample it was given.
#pragma once

#include "app/allegro_includes.h"

void install_sound_recorder();
// How many times a voice has been started with the sample (play_sample starts one).
int times_started(const SAMPLE *sample);
