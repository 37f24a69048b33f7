#include "sounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <random>

namespace {

constexpr int rate = 22050;
constexpr double pi = 3.14159265358979323846;
constexpr double two_pi = 2 * pi;

double midi_frequency(int note) { return 440.0 * std::pow(2.0, (note - 69) / 12.0); }

// Mixes a signal into a looped buffer: what runs past the end continues at the
// start, so that the loop has no seam.
void add_looped(std::vector<float> &loop, long start, const std::vector<float> &signal, float gain) {
  const long n = static_cast<long>(loop.size());
  for (size_t i = 0; i < signal.size(); ++i) loop[(start + static_cast<long>(i)) % n] += gain * signal[i];
}

// Attack, decay to a sustain level, hold, release: the level at time t (seconds)
// of a note held for `held` seconds.
float envelope(double t, double attack, double decay, double sustain, double held, double release) {
  double level;
  if (t < attack) {
    level = t / attack;
  } else {
    level = sustain + (1 - sustain) * std::exp(-(t - attack) / decay);
  }
  if (t > held) level *= std::max(0.0, 1 - (t - held) / release);
  return static_cast<float>(level);
}

// A sum of harmonics with the given amplitudes, up to what the sample rate can
// carry, with an optional slow vibrato.
std::vector<float> harmonic_tone(double freq, double held, double release, const std::vector<double> &partials,
                                 double attack, double decay, double sustain, double vibrato) {
  const int n = static_cast<int>((held + release) * rate);
  std::vector<float> out(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    const double t = static_cast<double>(i) / rate;
    const double depth = vibrato * std::min(1.0, std::max(0.0, (t - 0.12) / 0.2));
    phase += two_pi * freq * (1 + depth * std::sin(two_pi * 5.5 * t)) / rate;
    double v = 0;
    for (size_t k = 0; k < partials.size(); ++k) {
      if (freq * (k + 1) > 0.45 * rate) break;
      v += partials[k] * std::sin((k + 1) * phase);
    }
    out[i] = static_cast<float>(v) * envelope(t, attack, decay, sustain, held, release);
  }
  return out;
}

// The melody's voice: a soft pulse wave (30% duty).
std::vector<float> lead_note(int note, double held) {
  std::vector<double> partials;
  for (int k = 1; k <= 14; ++k) partials.push_back(2 / (k * pi) * std::sin(k * pi * 0.3) / std::sqrt(k));
  return harmonic_tone(midi_frequency(note), held, 0.09, partials, 0.008, 0.12, 0.55, 0.004);
}

// The bass: a plucked, rounded saw.
std::vector<float> bass_note(int note, double held) {
  std::vector<double> partials;
  for (int k = 1; k <= 10; ++k) partials.push_back(1 / std::pow(k, 1.6));
  return harmonic_tone(midi_frequency(note), held, 0.04, partials, 0.004, 0.18, 0.3, 0);
}

// The broken chords: a small bell.
std::vector<float> bell_note(double freq, double held, double decay) {
  return harmonic_tone(freq, held, 0.05, {1.0, 0.3, 0.1}, 0.003, decay, 0.0, 0);
}

std::vector<float> kick() {
  std::vector<float> out(static_cast<int>(0.25 * rate));
  double phase = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    phase += two_pi * (48 + 100 * std::exp(-t / 0.03)) / rate;
    out[i] = static_cast<float>(std::sin(phase) * std::exp(-t / 0.11));
  }
  return out;
}

// Decaying noise through a one-pole low-pass (smoothing near 1 makes it dark);
// with `high` set, the low-passed part is taken away instead, leaving a hiss.
std::vector<float> noise_burst(std::mt19937 &random, double seconds, double decay, float smoothing, bool high) {
  std::uniform_real_distribution<float> white(-1, 1);
  std::vector<float> out(static_cast<int>(seconds * rate));
  float low = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const float x = white(random);
    low += (1 - smoothing) * (x - low);
    const double t = static_cast<double>(i) / rate;
    out[i] = static_cast<float>((high ? x - low : low) * std::exp(-t / decay));
  }
  return out;
}

std::vector<float> snare(std::mt19937 &random) {
  std::vector<float> out = noise_burst(random, 0.18, 0.055, 0.35f, false);
  for (size_t i = 0; i < out.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    out[i] += static_cast<float>(0.5 * std::sin(two_pi * 185 * t) * std::exp(-t / 0.04));
  }
  return out;
}

void normalise(std::vector<float> &s, float peak) {
  float top = 0;
  for (float v : s) top = std::max(top, std::abs(v));
  if (top > 0) {
    for (float &v : s) v *= peak / top;
  }
}

struct Note {
  int pitch;   // MIDI note number
  int length;  // in eighths
};

}  // namespace

Sound synth_music() {
  // 132 beats a minute; the length of an eighth is a whole number of samples so
  // that every bar starts on an exact sample.
  constexpr int eighth = 5011;
  constexpr int bars = 8;
  constexpr int eighths_per_bar = 8;
  const long length = static_cast<long>(bars) * eighths_per_bar * eighth;
  const double eighth_seconds = static_cast<double>(eighth) / rate;

  // Am F C G | Am F G E: root (for the bass) and the three chord notes.
  const int roots[bars] = {45, 41, 48, 43, 45, 41, 43, 40};
  const int chords[bars][3] = {{57, 60, 64}, {57, 60, 65}, {55, 60, 64}, {55, 59, 62},
                               {57, 60, 64}, {57, 60, 65}, {55, 59, 62}, {56, 59, 64}};
  const std::vector<Note> melody[bars] = {
      {{76, 2}, {81, 2}, {79, 1}, {76, 1}, {72, 1}, {74, 1}},
      {{77, 3}, {76, 1}, {72, 2}, {69, 2}},
      {{67, 1}, {72, 1}, {76, 1}, {79, 1}, {81, 2}, {79, 2}},
      {{77, 2}, {76, 1}, {74, 1}, {71, 2}, {74, 2}},
      {{76, 2}, {81, 2}, {83, 1}, {84, 1}, {83, 1}, {81, 1}},
      {{81, 3}, {77, 1}, {72, 2}, {77, 2}},
      {{79, 2}, {74, 1}, {79, 1}, {83, 2}, {81, 1}, {79, 1}},
      {{80, 3}, {76, 1}, {74, 2}, {71, 2}},
  };

  std::vector<float> lead(length), band(length);
  std::mt19937 random(7);
  const std::vector<float> kick_drum = kick();
  for (int bar = 0; bar < bars; ++bar) {
    const long bar_start = static_cast<long>(bar) * eighths_per_bar * eighth;
    long at = bar_start;
    for (const Note &n : melody[bar]) {
      add_looped(lead, at, lead_note(n.pitch, n.length * eighth_seconds * 0.9), 0.30f);
      at += n.length * eighth;
    }
    for (int e = 0; e < eighths_per_bar; ++e) {
      const long t = bar_start + static_cast<long>(e) * eighth;
      // Bass in octaves, broken chords going up and down.
      const int bass = roots[bar] + (e % 2 ? 12 : 0);
      add_looped(band, t, bass_note(bass, eighth_seconds * 0.8), 0.34f);
      static const int arp_order[eighths_per_bar] = {0, 1, 2, 1, 0, 1, 2, 1};
      const double arp_freq = midi_frequency(chords[bar][arp_order[e]] + 12);
      add_looped(band, t, bell_note(arp_freq, eighth_seconds, 0.12), 0.07f);
      // Drums: kick on 1 and 3, snare on 2 and 4, hi-hat on every eighth, and a
      // short fill at the end of every fourth bar.
      if (e == 0 || e == 4 || (bar % 4 == 3 && e == 5)) add_looped(band, t, kick_drum, 0.55f);
      if (e == 2 || e == 6 || (bar % 4 == 3 && e == 7)) add_looped(band, t, snare(random), 0.20f);
      add_looped(band, t, noise_burst(random, 0.05, e % 2 ? 0.018 : 0.010, 0.2f, true), e % 2 ? 0.07f : 0.045f);
    }
  }

  // An echo on the melody, three eighths later; two passes round the loop give
  // the echo that a listener hears from the second time on.
  std::vector<float> echoed = lead;
  const long delay = 3L * eighth;
  for (int pass = 0; pass < 2; ++pass) {
    for (long i = 0; i < length; ++i) echoed[i] = lead[i] + 0.32f * echoed[(i - delay + length) % length];
  }

  Sound music;
  music.rate = rate;
  music.samples.resize(length);
  for (long i = 0; i < length; ++i) music.samples[i] = echoed[i] + band[i];
  normalise(music.samples, 0.85f);
  return music;
}

Sound synth_land_sound() {
  Sound s;
  s.rate = rate;
  s.samples.resize(static_cast<int>(0.22 * rate));
  std::mt19937 random(3);
  const std::vector<float> knock = noise_burst(random, 0.22, 0.012, 0.85f, false);
  double phase = 0;
  for (size_t i = 0; i < s.samples.size(); ++i) {
    const double t = static_cast<double>(i) / rate;
    // A falling pitch, high enough for small loudspeakers to carry.
    phase += two_pi * (72 + 130 * std::exp(-t / 0.025)) / rate;
    const double body = (std::sin(phase) + 0.35 * std::sin(2 * phase)) * std::exp(-t / 0.05);
    const double attack = std::min(1.0, t / 0.002);
    s.samples[i] = static_cast<float>(attack * body + 2.5 * knock[i]);
  }
  normalise(s.samples, 0.9f);
  return s;
}

Sound synth_line_sound() {
  Sound s;
  s.rate = rate;
  s.samples.assign(static_cast<int>(0.6 * rate), 0.0f);
  // C6 E6 G6 C7, 45 ms apart; the last rings longest.
  const int notes[] = {84, 88, 91, 96};
  for (int i = 0; i < 4; ++i) {
    const double decay = i == 3 ? 0.2 : 0.09;
    std::vector<float> bell = bell_note(midi_frequency(notes[i]), 0.6 - 0.045 * i - 0.05, decay);
    const long start = static_cast<long>(0.045 * i * rate);
    for (size_t k = 0; k < bell.size() && start + static_cast<long>(k) < static_cast<long>(s.samples.size()); ++k) {
      s.samples[start + k] += bell[k];
    }
  }
  normalise(s.samples, 0.85f);
  return s;
}

bool write_wav(const char *path, const Sound &sound) {
  FILE *f = std::fopen(path, "wb");
  if (!f) return false;
  auto u32 = [f](uint32_t v) {
    const unsigned char b[4] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8),
                                static_cast<unsigned char>(v >> 16), static_cast<unsigned char>(v >> 24)};
    std::fwrite(b, 1, 4, f);
  };
  auto u16 = [f](uint16_t v) {
    const unsigned char b[2] = {static_cast<unsigned char>(v), static_cast<unsigned char>(v >> 8)};
    std::fwrite(b, 1, 2, f);
  };
  const uint32_t data_bytes = static_cast<uint32_t>(sound.samples.size() * 2);
  std::fwrite("RIFF", 1, 4, f);
  u32(36 + data_bytes);
  std::fwrite("WAVEfmt ", 1, 8, f);
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(sound.rate);
  u32(sound.rate * 2);
  u16(2);   // bytes per frame
  u16(16);  // bits per sample
  std::fwrite("data", 1, 4, f);
  u32(data_bytes);
  for (float v : sound.samples) {
    u16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767))));
  }
  return std::fclose(f) == 0;
}
