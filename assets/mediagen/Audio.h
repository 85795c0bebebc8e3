#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

// Additive synthesis: a stereo mix bus, a few instruments built from sine partials and noise,
// mastering to 16-bit PCM and the RIFF WAVE file image.
namespace gen {

// Equal-power stereo placement: -1 left, 0 centre, 1 right; the centre keeps unit gain on each side.
struct Pan {
    explicit Pan(float position);
    float left, right;
};

// A fixed-length stereo bus. A looping bus wraps whatever rings past its end around to its start,
// so that the end joins the beginning without a click.
class Bus {
public:
    Bus(int rate, long frames, bool looping);

    int rate() const { return rate_; }
    long frames() const { return frames_; }
    void add(long frame, float left, float right);
    void add(long frame, float value, Pan pan) { add(frame, value * pan.left, value * pan.right); }
    float left(long frame) const { return left_[frame]; }
    float right(long frame) const { return right_[frame]; }

private:
    int rate_;
    long frames_;
    bool looping_;
    std::vector<float> left_, right_;
};

// A fixed-seed white-noise source, so that every build writes the same samples.
class Noise {
public:
    explicit Noise(std::uint32_t seed) : state_(seed ? seed : 1u) {}
    float next(); // -1 .. 1

private:
    std::uint32_t state_;
};

struct Voice {
    std::vector<float> partials; // amplitudes of harmonics 1, 2, 3, ...
    double attack = 0.005;       // s
    double decay = 0.2;          // s, time constant from the peak to the sustain level
    double sustain = 0.6;        // level held until the note ends
    double release = 0.08;       // s
    double partialDamping = 0.0; // per second and harmonic number: a bright attack that mellows
    double vibratoDepth = 0.0;   // semitones
    double vibratoRate = 5.5;    // Hz
    double vibratoDelay = 0.15;  // s before the vibrato sets in
    double detuneCents = 0.0;    // a second copy this far sharp, for width
};

double midiHz(double note);

void tone(Bus& bus, double start, double length, double hz, const Voice& voice, float gain, float pan);
inline void note(Bus& bus, double start, double length, double midi, const Voice& voice, float gain,
                 float pan)
{
    tone(bus, start, length, midiHz(midi), voice, gain, pan);
}

// Percussion.
void kick(Bus& bus, double t, float gain, double pitch = 1.0);
void snare(Bus& bus, double t, float gain, float pan, Noise& noise);
void hat(Bus& bus, double t, float gain, float pan, double decay, Noise& noise);
void cymbal(Bus& bus, double t, float gain, double decay, Noise& noiseL, Noise& noiseR);
void woodblock(Bus& bus, double t, double hz, float gain, float pan);
void gong(Bus& bus, double t, float gain, double hz);

// Levels the mix to a steady loudness under a soft limiter and returns interleaved 16-bit
// samples for 1 or 2 channels. Fades are in seconds; a loop wants none.
std::vector<std::int16_t> master(const Bus& bus, int channels, double fadeIn, double fadeOut,
                                 double targetRms = 0.2);

// A RIFF WAVE file image holding only the "fmt " and "data" chunks.
QByteArray wavFile(int rate, int channels, const std::vector<std::int16_t>& samples);

} // namespace gen
