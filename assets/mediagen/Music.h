#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// The tunes and cues of the program, composed here note by note.
namespace gen {

QByteArray drawTuneA();    // WAV, 11,025 Hz stereo, 422,500 frames, loops
QByteArray drawTuneB();    // WAV, 11,025 Hz stereo, 193,956 frames, loops
QByteArray countdownCue(); // WAV, 44,100 Hz mono, 47,187 samples
QByteArray revealCue();    // WAV, 44,100 Hz stereo, 92,169 frames

constexpr int backMusicRate = 44100;
// The idle tune, 44,100 Hz stereo interleaved, about 38 s, loops.
std::vector<std::int16_t> backMusic();

} // namespace gen
