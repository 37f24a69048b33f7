/*
 * Starts and stops samples through the library; both play functions go through start, which counts
 * each request by the sample's address and leaves a null one uncounted.
 */
#include "app/sound.h"

#include <map>

namespace {

std::map<const SAMPLE *, int> &play_counts() {
  static std::map<const SAMPLE *, int> counts;
  return counts;
}

void start(SAMPLE *sample, int loop) {
  if (!sample) return;
  ++play_counts()[sample];
  play_sample(sample, 255, 127, 1000, loop);
}

}  // namespace

void play_once(SAMPLE *sample) { start(sample, 0); }
void play_looped(SAMPLE *sample) { start(sample, 1); }

void stop_playing(SAMPLE *sample) {
  if (sample) stop_sample(sample);
}

int times_played(const SAMPLE *sample) {
  // Looking up with find adds no entry for an unplayed sample.
  auto found = play_counts().find(sample);
  return found == play_counts().end() ? 0 : found->second;
}
