// The sounds of gamegfx.dat, synthesised as mono signals and written as WAV files.
#pragma once

#include <vector>

struct Sound {
  int rate = 22050;            // samples per second
  std::vector<float> samples;  // -1 .. 1
};

// An original tune of eight bars in A minor that loops without a seam.
Sound synth_music();
// A short low thud for a piece that comes to rest.
Sound synth_land_sound();
// A bright rising chime for cleared rows.
Sound synth_line_sound();

// Writes 16-bit mono PCM. Returns false when the file cannot be written.
bool write_wav(const char *path, const Sound &sound);
