/*
 * Stands in for sound hardware with a table of callbacks. Giving a voice a sample records the
 * pair, starting the voice adds one to that sample's count, and releasing it forgets the pair. The
 * counts last for the whole process and are never reset, so a test takes a reading before and
 * after a step and compares them.
 */
#include "sound_recorder.h"

#include <map>

namespace {

constexpr int voice_count = 8;

// Indexed by voice number; null while a voice has no sample.
const SAMPLE *voice_sample[voice_count];

// Keyed by address, so a new sample at a destroyed one's address carries on its count.
std::map<const SAMPLE *, int> &start_counts() {
  static std::map<const SAMPLE *, int> counts;
  return counts;
}

DIGI_DRIVER make_recorder() {
  // The braces leave every member not set below null or zero.
  DIGI_DRIVER d{};
  d.id = AL_ID('T', 'R', 'E', 'C');
  d.name = d.desc = d.ascii_name = "Test recorder";
  d.voices = d.max_voices = d.def_voices = voice_count;
  d.detect = [](int) { return TRUE; };
  d.init = [](int, int) { return 0; };
  d.exit = [](int) {};
  d.set_mixer_volume = [](int) { return 0; };
  d.get_mixer_volume = []() { return -1; };
  d.init_voice = [](int voice, const SAMPLE *sample) { voice_sample[voice] = sample; };
  d.release_voice = [](int voice) { voice_sample[voice] = nullptr; };
  d.start_voice = [](int voice) {
    if (voice_sample[voice]) ++start_counts()[voice_sample[voice]];
  };
  d.stop_voice = [](int) {};
  d.loop_voice = [](int, int) {};
  // Every voice has ended at once, so the library can always take one for a new sample.
  d.get_position = [](int) { return -1; };
  d.set_position = [](int, int) {};
  d.get_volume = [](int) { return 255; };
  d.set_volume = [](int, int) {};
  d.ramp_volume = [](int, int, int) {};
  d.stop_volume_ramp = [](int) {};
  d.get_frequency = [](int) { return 44100; };
  d.set_frequency = [](int, int) {};
  d.sweep_frequency = [](int, int, int) {};
  d.stop_frequency_sweep = [](int) {};
  d.get_pan = [](int) { return 128; };
  d.set_pan = [](int, int) {};
  d.sweep_pan = [](int, int, int) {};
  d.stop_pan_sweep = [](int) {};
  d.set_echo = [](int, int, int) {};
  d.set_tremolo = [](int, int, int) {};
  d.set_vibrato = [](int, int, int) {};
  return d;
}

}  // namespace

// The driver is static because digi_driver keeps pointing at it after the return.
void install_sound_recorder() {
  static DIGI_DRIVER recorder = make_recorder();
  digi_driver = &recorder;
}

// Looks up with find, as indexing would add an entry for a sample never started.
int times_started(const SAMPLE *sample) {
  auto found = start_counts().find(sample);
  return found == start_counts().end() ? 0 : found->second;
}
