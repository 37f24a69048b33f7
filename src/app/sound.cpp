/*
 * Plays and stops samples through the library, passing over null ones; the loop flag alone
 * separates both starts.
 */
#include "app/sound.h"

namespace {

void start(SAMPLE *sample, int loop) {
  if (sample) play_sample(sample, 255, 127, 1000, loop);
}

}  // namespace

void play_once(SAMPLE *sample) { start(sample, 0); }
void play_looped(SAMPLE *sample) { start(sample, 1); }

void stop_playing(SAMPLE *sample) {
  if (sample) stop_sample(sample);
}
