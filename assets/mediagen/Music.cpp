/*
 * Composes every tune and cue note by note into a Bus, mixes it with master and, except for the
 * idle tune, wraps the result as WAV bytes with wavFile. Each tune walks its bars in order. For
 * each bar it takes the bar's start time and eighth length, picks that bar's Chord, places bass
 * and harmony through rootIn and voicing, and plays the melody Bar through playBar. Drums and
 * accents then go in at fixed eighth offsets. Every melody Bar must add up to eight eighths, or
 * playBar throws std::logic_error. The Noise generators are built from fixed seeds.
 */
#include "Music.h"

#include "Audio.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

namespace gen {

namespace {

// One melody step: a MIDI note (0 = rest) held for a number of eighths.
struct Step {
    int midi;
    // Length in eighths. The steps of one Bar must add up to 8, which playBar checks after playing
    // them.
    int eighths;
};
using Bar = std::vector<Step>;

// A triad: voicing adds a minor or major third and a fifth above the root pitch class.
struct Chord {
    int root; // pitch class, 0 = C
    bool minor;
};

// The chords the tunes use. The _m suffix marks minor, so E_m is pitch class 4 with a minor third.
constexpr Chord C{0, false}, D{2, false}, E_m{4, true}, F{5, false}, G{7, false}, A{9, false}, A_m{9, true},
    B_m{11, true};

// The chord's three tones placed in [low, low + 12), which keeps neighbouring chords close.
std::vector<int> voicing(Chord chord, int low)
{
    std::vector<int> tones;
    // The intervals are root, third (3 semitones for minor, 4 for major) and fifth.
    for (int interval : {0, chord.minor ? 3 : 4, 7}) {
        // C++ % keeps the sign of a negative left side, so the second +12 and % bring the offset
        // into 0..11. For C with low 55: (0 - 55) % 12 is -7, and -7 + 12 gives 5, so the root
        // lands on 60.
        int m = low + ((chord.root + interval - low) % 12 + 12) % 12;
        tones.push_back(m);
    }
    // Wrapping can put the root above the other tones (C from 55 gives 60, 64, 55), so sorting
    // makes tones[0] the lowest, which callers rely on when they pan or arpeggiate by index.
    std::sort(tones.begin(), tones.end());
    return tones;
}

// The lowest MIDI note at or above low with the chord's pitch class, using the same wrap as
// voicing. G with low 36 gives 43, C gives 36, and the result always lies in [low, low + 12).
int rootIn(Chord chord, int low) { return low + ((chord.root - low) % 12 + 12) % 12; }

// Plays one bar of melody; long notes may be played as a plucked tremolo.
void playBar(Bus& bus, double barStart, double eighth, const Bar& bar, const Voice& voice, float gain,
             float pan, int transpose = 0, int tremoloFrom = 0, double legato = 0.92)
{
    // Eighths elapsed in the bar, rests included, so each note starts at barStart + at * eighth.
    int at = 0;
    for (const Step& s : bar) {
        if (s.midi != 0) {
            const double start = barStart + at * eighth;
            // A tremoloFrom of 0 turns tremolo off. Otherwise any note at least that many eighths
            // long is re-struck.
            if (tremoloFrom > 0 && s.eighths >= tremoloFrom) {
                // Three strokes per eighth, each a third of an eighth long and not shortened by
                // legato. A {79, 4} step with tremoloFrom 4 gives 12 strokes: the first at full
                // gain, the rest at 0.7 of it.
                const int strokes = s.eighths * 3;
                for (int k = 0; k < strokes; ++k)
                    note(bus, start + k * eighth / 3.0, eighth / 3.0, s.midi + transpose, voice,
                         gain * (k == 0 ? 1.f : 0.7f), pan);
            } else {
                // A held note sounds for legato of its length. At 0.92, two eighths sound for
                // 1.84, which leaves a short gap before the next note.
                note(bus, start, s.eighths * eighth * legato, s.midi + transpose, voice, gain, pan);
            }
        }
        at += s.eighths;
    }
    // The total is checked only after every note is placed. A bar that is not 8 eighths long would
    // shift each later bar, so the throw stops the whole tune, and its message reports the actual
    // count.
    if (at != 8)
        throw std::logic_error("a melody bar holds " + std::to_string(at) + " eighths");
}

// Sixteenth snare strokes over the last beats of a bar, growing louder into the next downbeat.
void snareFill(Bus& bus, double from, double to, double step, float soft, float loud, Noise& noise)
{
    // Rounds the span divided by the step to the nearest count. Four eighths at a half-eighth step
    // gives 8 strokes.
    const int strokes = int((to - from) / step + 0.5);
    for (int k = 0; k < strokes; ++k) {
        // A linear ramp from soft to loud. With 8 strokes from 0.2 to 0.55, gain grows by 0.05 per
        // stroke. The std::max keeps the divisor at least 1, so a single stroke plays at soft.
        const float g = soft + (loud - soft) * float(k) / float(std::max(1, strokes - 1));
        // Strokes alternate slightly left (even k) and slightly right (odd k).
        snare(bus, from + k * step, g, k % 2 ? 0.15f : -0.15f, noise);
    }
}

// Voices shared at file level. bassOctave, brassStab and leadA serve drawTuneA, and glockenspiel
// serves both drawTuneA and revealCue. Every other voice is declared inside the one function that
// uses it.
const Voice bassOctave{
    .partials = {1.f, .5f, .25f, .12f}, .attack = .005, .decay = .15, .sustain = .5, .release = .04};
const Voice brassStab{.partials = {1.f, .5f, .33f, .25f, .2f, .14f},
                      .attack = .004,
                      .decay = .09,
                      .sustain = .25,
                      .release = .05,
                      .detuneCents = 8};
const Voice leadA{.partials = {1.f, .55f, .42f, .3f, .2f, .14f, .09f, .06f},
                  .attack = .012,
                  .decay = .3,
                  .sustain = .65,
                  .release = .07,
                  .vibratoDepth = .18,
                  .vibratoRate = 6.0,
                  .vibratoDelay = .12};
// Only the first, third and fifth partial entries are non-zero, and sustain is 0.0.
const Voice glockenspiel{.partials = {1.f, 0.f, .25f, 0.f, .1f},
                         .attack = .002,
                         .decay = .25,
                         .sustain = 0.0,
                         .release = .1,
                         .partialDamping = 3.0};

} // namespace

// Plays 24 bars from 16-row chord and melody tables: bars 16 to 23 replay rows 0 to 7 with a
// glockenspiel doubling, and the very last bar swaps in lastBar.
QByteArray drawTuneA()
{
    // C major, 24 bars at about 150 beats a minute: octave bass, off-beat brass stabs, four on the
    // floor, a bright pentatonic lead; the last bar leads back into the first.
    constexpr int rate = 11025;
    // 1690000 / 4 is 422,500 frames, the length the header lists.
    Bus bus(rate, 1690000 / 4, true);
    // Bar length comes from the bus length, so 24 bars fill it exactly. 422,500 / 11,025 is about
    // 38.32 s, or about 1.597 s a bar and 0.399 s a beat, which is about 150 beats a minute.
    const double bar = double(bus.frames()) / rate / 24.0;
    const double e = bar / 8.0;

    // Rows are read through src below, so bars 0 to 15 use rows 0 to 15 and bars 16 to 23 use rows
    // 0 to 7 again.
    const Chord chords[16] = {C, A_m, F, G, C, F, G, C, A_m, F, C, G, A_m, F, G, C};
    const Bar melody[16] = {
        {{76, 2}, {79, 2}, {81, 1}, {79, 1}, {76, 2}},
        {{74, 2}, {76, 1}, {74, 1}, {72, 2}, {69, 2}},
        {{72, 2}, {74, 2}, {76, 2}, {79, 2}},
        {{81, 3}, {79, 1}, {76, 2}, {74, 2}},
        {{76, 2}, {79, 2}, {84, 2}, {81, 2}},
        {{79, 1}, {81, 1}, {79, 1}, {76, 1}, {74, 2}, {72, 2}},
        {{74, 2}, {76, 1}, {79, 1}, {81, 2}, {79, 2}},
        {{84, 4}, {0, 2}, {79, 1}, {79, 1}},
        {{81, 1}, {81, 1}, {84, 2}, {81, 1}, {79, 1}, {76, 2}},
        {{81, 2}, {79, 2}, {81, 1}, {84, 1}, {86, 2}},
        {{88, 2}, {86, 1}, {84, 1}, {81, 2}, {79, 2}},
        {{86, 3}, {84, 1}, {81, 2}, {79, 2}},
        {{81, 1}, {79, 1}, {76, 1}, {79, 1}, {81, 2}, {84, 2}},
        {{81, 2}, {79, 1}, {76, 1}, {74, 2}, {76, 2}},
        {{79, 2}, {81, 1}, {79, 1}, {74, 2}, {76, 1}, {74, 1}},
        {{72, 4}, {0, 2}, {72, 1}, {74, 1}},
    };
    // Row 7 with its closing 79, 79 replaced by 72, 74. Row 15 ends with the same pickup, so the
    // wrap from bar 23 into bar 0 (which opens on 76) matches the step from bar 15 into bar 16.
    const Bar lastBar = {{84, 4}, {0, 2}, {72, 1}, {74, 1}}; // leads into bar 1

    // Three generators with fixed seeds: kit serves snares, hats and fills, while cymL and cymR go
    // only to cymbal.
    Noise kit(0x5EED0A01u), cymL(0x5EED0A02u), cymR(0x5EED0A03u);
    for (int b = 0; b < 24; ++b) {
        const int src = b < 16 ? b : b - 16;
        const double t0 = b * bar;
        const Chord chord = chords[src];
        // True for the repeat, which adds the glockenspiel line.
        const bool second = b >= 16;

        const int root = rootIn(chord, 36);
        // Eight bass notes a bar, each 0.8 of an eighth long: the root on even eighths and its
        // octave on odd ones. C gives 36, 48, 36, 48 and so on.
        for (int i = 0; i < 8; ++i)
            note(bus, t0 + i * e, e * 0.8, root + (i % 2 ? 12 : 0), bassOctave, 0.55f, 0.f);

        // Voiced from 55, so every stab tone lies between 55 and 66.
        const std::vector<int> tones = voicing(chord, 55);
        // Stabs fall on odd eighths, the off-beats. The lowest tone goes left, the highest right
        // and the middle one centre.
        for (int i = 1; i < 8; i += 2)
            for (size_t k = 0; k < tones.size(); ++k)
                note(bus, t0 + i * e, e * 0.5, tones[k], brassStab, 0.13f,
                     k == 0   ? -0.4f
                     : k == 2 ? 0.4f
                              : 0.f);

        // Only the final bar swaps in lastBar; bar 7 still plays row 7.
        const Bar& line = b == 23 ? lastBar : melody[src];
        playBar(bus, t0, e, line, leadA, 0.42f, 0.1f);
        // The glockenspiel doubles the lead an octave up (transpose 12), panned the other way.
        if (second)
            playBar(bus, t0, e, line, glockenspiel, 0.2f, -0.35f, 12);

        // A kick every two eighths, which is every beat; snares go on eighths 2 and 6, beats two
        // and four.
        for (int beat = 0; beat < 4; ++beat)
            kick(bus, t0 + beat * 2 * e, 0.8f);
        snare(bus, t0 + 2 * e, 0.5f, 0.f, kit);
        snare(bus, t0 + 6 * e, 0.5f, 0.f, kit);
        // Hats on every eighth. Off-beats get the larger gain and the larger last argument.
        for (int i = 0; i < 8; ++i)
            hat(bus, t0 + i * e, i % 2 ? 0.22f : 0.12f, 0.45f, i % 2 ? 0.06 : 0.02, kit);

        // Cymbals on bars 0, 4, 12, 16 and 20, while bar 8 gets a gong in place of its cymbal.
        if (b % 4 == 0 && b != 8)
            cymbal(bus, t0, 0.35f, 0.5, cymL, cymR);
        if (b == 8)
            gong(bus, t0, 0.35f, 190.0);
        // Fills the second half of bars 7, 15 and 23, the ends of each eight-bar phrase: 8 strokes
        // rising from 0.2 to 0.55.
        if (b == 7 || b == 15 || b == 23)
            snareFill(bus, t0 + 4 * e, t0 + 8 * e, e / 2, 0.2f, 0.55f, kit);
    }
    return wavFile(rate, 2, master(bus, 2, 0.0, 0.0, 0.2));
}

// Plays 12 bars, each read straight from its own table row, so the loop runs from bar 11 back to
// bar 0.
QByteArray drawTuneB()
{
    // G major, 12 bars at about 164 beats a minute: a 3-3-2 bass and brass figure, a pipa-like
    // plucked lead with tremolo on long notes, sixteenth hats and a snare roll into the loop point.
    constexpr int rate = 11025;
    // 775824 / 4 is 193,956 frames. At 11,025 Hz that is about 17.59 s, or 1.466 s a bar and 0.366
    // s a beat, which is about 164 beats a minute.
    Bus bus(rate, 775824 / 4, true);
    const double bar = double(bus.frames()) / rate / 12.0;
    const double e = bar / 8.0;

    // The table ends on D twice, so the loop turns from D back to the G of bar 0.
    const Chord chords[12] = {G, E_m, C, D, G, C, D, G, E_m, C, D, D};
    const Bar melody[12] = {
        {{74, 1}, {74, 1}, {79, 1}, {74, 1}, {71, 1}, {74, 1}, {79, 2}},
        {{76, 1}, {76, 1}, {79, 1}, {76, 1}, {74, 1}, {71, 1}, {69, 2}},
        {{67, 1}, {69, 1}, {71, 1}, {74, 1}, {76, 2}, {74, 1}, {76, 1}},
        {{81, 2}, {79, 1}, {76, 1}, {74, 2}, {69, 2}},
        {{83, 1}, {81, 1}, {79, 1}, {81, 1}, {83, 2}, {86, 2}},
        {{88, 2}, {86, 1}, {83, 1}, {79, 2}, {76, 2}},
        {{74, 1}, {76, 1}, {79, 1}, {81, 1}, {83, 1}, {81, 1}, {79, 1}, {76, 1}},
        {{79, 4}, {74, 2}, {71, 2}},
        {{76, 1}, {79, 1}, {83, 2}, {81, 1}, {79, 1}, {76, 2}},
        {{79, 1}, {76, 1}, {74, 2}, {76, 1}, {79, 1}, {81, 2}},
        {{81, 1}, {83, 1}, {81, 1}, {79, 1}, {81, 2}, {86, 2}},
        {{81, 1}, {81, 1}, {83, 1}, {83, 1}, {86, 1}, {86, 1}, {88, 1}, {86, 1}},
    };

    const Voice bassPluck{
        .partials = {1.f, .6f, .3f, .2f}, .attack = .004, .decay = .25, .sustain = .3, .release = .05};
    const Voice brass{.partials = {1.f, .7f, .5f, .4f, .3f, .2f, .15f},
                      .attack = .02,
                      .decay = .2,
                      .sustain = .5,
                      .release = .08,
                      .detuneCents = 6};
    const Voice pipa{.partials = {1.f, .8f, .6f, .45f, .35f, .25f, .18f, .12f},
                     .attack = .002,
                     .decay = .18,
                     .sustain = .08,
                     .release = .05,
                     .partialDamping = 4.0};
    const Voice dizi{.partials = {1.f, .25f, .1f, .04f},
                     .attack = .04,
                     .decay = .4,
                     .sustain = .8,
                     .release = .08,
                     .vibratoDepth = .25,
                     .vibratoRate = 5.5,
                     .vibratoDelay = .1};

    Noise kit(0x5EED0B01u), cymL(0x5EED0B02u), cymR(0x5EED0B03u);
    for (int b = 0; b < 12; ++b) {
        const double t0 = b * bar;
        const Chord chord = chords[b];

        const int root = rootIn(chord, 36);
        // A 3-3-2 bass: notes on eighths 0, 3 and 6, the last a fifth up. Lengths of 2.5, 2.5 and
        // 1.5 eighths leave half an eighth before each next note. For G: 43, 43, 50.
        note(bus, t0, 2.5 * e, root, bassPluck, 0.6f, 0.f);
        note(bus, t0 + 3 * e, 2.5 * e, root, bassPluck, 0.6f, 0.f);
        note(bus, t0 + 6 * e, 1.5 * e, root + 7, bassPluck, 0.6f, 0.f);

        const std::vector<int> tones = voicing(chord, 55);
        // Brass hits land on the bass grid (0, 3, 6) with their own lengths in eighths.
        struct Hit {
            int at;
            double eighths;
        };
        for (const Hit hit : {Hit{0, 1.5}, Hit{3, 1.0}, Hit{6, 1.8}})
            for (size_t k = 0; k < tones.size(); ++k)
                note(bus, t0 + hit.at * e, hit.eighths * e, tones[k], brass, 0.11f,
                     k == 0   ? -0.45f
                     : k == 2 ? 0.45f
                              : 0.f);

        // The pipa tremolos notes of 4 or more eighths. In this table only {79, 4} in row 7
        // qualifies, giving 12 strokes.
        playBar(bus, t0, e, melody[b], pipa, 0.5f, -0.1f, 0, 4);
        // The dizi quietly doubles bars 4 to 7, panned opposite the pipa.
        if (b >= 4 && b < 8)
            playBar(bus, t0, e, melody[b], dizi, 0.16f, 0.25f);

        // Kicks follow the same 3-3-2 grid as the bass.
        for (int at : {0, 3, 6})
            kick(bus, t0 + at * e, 0.8f);
        snare(bus, t0 + 2 * e, 0.45f, 0.f, kit);
        snare(bus, t0 + 6 * e, 0.45f, 0.f, kit);
        // Sixteen hats a bar at half-eighth spacing. Gains: 0.14 where i % 4 == 0 (the eighths),
        // 0.2 where i % 4 == 2, and 0.08 on odd sixteenths.
        for (int i = 0; i < 16; ++i)
            hat(bus, t0 + i * e / 2, i % 2 ? 0.08f : i % 4 == 2 ? 0.2f : 0.14f, 0.4f, 0.025, kit);
        // A woodblock on the last eighth of every bar.
        woodblock(bus, t0 + 7 * e, 1050.0, 0.25f, -0.5f);

        // Cymbals on bars 0, 4 and 8, and gongs on bars 0 and 8.
        if (b % 4 == 0)
            cymbal(bus, t0, 0.35f, 0.45, cymL, cymR);
        if (b == 0 || b == 8)
            gong(bus, t0, 0.25f, 210.0);
        // The closing roll doubles its density: 8 eighth strokes over the first half rising from
        // 0.12 to 0.3, then 16 sixteenth strokes rising from 0.3 to 0.6 into the loop point.
        if (b == 11) {
            snareFill(bus, t0, t0 + 4 * e, e / 2, 0.12f, 0.3f, kit);
            snareFill(bus, t0 + 4 * e, t0 + 8 * e, e / 4, 0.3f, 0.6f, kit);
        }
    }
    return wavFile(rate, 2, master(bus, 2, 0.0, 0.0, 0.2));
}

QByteArray countdownCue()
{
    // Tick-tock over a snare roll that speeds up and swells.
    constexpr int rate = 44100;
    // 47,187 samples at 44,100 Hz is about 1.07 s of mono.
    Bus bus(rate, 47187, false);
    Noise noise(0x5EED0C01u);
    // Four ticks 0.265 s apart. Even ticks pass 1500 and odd ones 1050 as the woodblock's third
    // argument, so tick and tock alternate.
    const double ticks[] = {0.0, 0.265, 0.53, 0.795};
    for (int i = 0; i < 4; ++i)
        woodblock(bus, ticks[i], i % 2 ? 1050.0 : 1500.0, 0.7f, 0.f);
    // One kick under the first tick, with an extra argument the tunes leave at its default.
    kick(bus, 0.0, 0.5f, 1.3);
    double t = 0.02;
    // Each snare gap shrinks linearly from 0.07 s toward 0.035 s, and gain rises with the square
    // of progress from 0.12 toward 0.5. At t = 0.49, progress is 0.5, gain 0.215, and the next
    // stroke comes 0.0525 s later.
    while (t < 0.98) {
        const double progress = t / 0.98;
        snare(bus, t, float(0.12 + 0.38 * progress * progress), 0.f, noise);
        t += 0.07 - 0.035 * progress;
    }
    // A mono mix with non-zero second and third master arguments, unlike the tunes.
    return wavFile(rate, 1, master(bus, 1, 0.002, 0.05, 0.2));
}

QByteArray revealCue()
{
    // Ta-ta-ta-taaa: a brass fanfare on C with timpani, a cymbal crash and a glittering bell run.
    constexpr int rate = 44100;
    // 92,169 frames at 44,100 Hz is about 2.09 s.
    Bus bus(rate, 92169, false);
    Noise noise(0x5EED0D01u), cymL(0x5EED0D02u), cymR(0x5EED0D03u);

    const Voice brass{.partials = {1.f, .85f, .7f, .55f, .45f, .35f, .28f, .2f, .15f, .1f, .08f},
                      .attack = .025,
                      .decay = .3,
                      .sustain = .7,
                      .release = .35,
                      .vibratoDepth = .12,
                      .vibratoRate = 5.5,
                      .vibratoDelay = .3,
                      .detuneCents = 7};
    // Three pickups 0.12 s apart: MIDI 67 and 55, an octave apart, each 0.09 s long with a kick
    // and a snare.
    for (double at : {0.0, 0.12, 0.24}) {
        note(bus, at, 0.09, 67, brass, 0.3f, -0.1f);
        note(bus, at, 0.09, 55, brass, 0.2f, 0.1f);
        kick(bus, at, 0.45f, 1.6);
        snare(bus, at, 0.2f, 0.f, noise);
    }
    // The main hit lands one step after the last pickup.
    const double hit = 0.36;
    int k = 0;
    // A chord of C, E and G spread over three octaves, the low 48 louder than the rest. Pan -0.5 +
    // 0.2k spreads the six notes from -0.5 to +0.5.
    for (int m : {48, 60, 64, 67, 72, 76}) {
        note(bus, hit, 1.15, m, brass, m < 60 ? 0.25f : 0.18f, -0.5f + 0.2f * float(k));
        ++k;
    }
    kick(bus, hit, 0.9f, 0.9);
    cymbal(bus, hit, 0.5f, 0.55, cymL, cymR);
    gong(bus, hit, 0.2f, 170.0);

    // k is reused for the bell run, so it is reset here.
    k = 0;
    // Seven bell notes from 84 to 108, starting at 0.45 s and 0.065 s apart, so the last starts at
    // 0.84 s. Pan sweeps from -0.7 to +0.68.
    for (int m : {84, 88, 91, 96, 100, 103, 108}) {
        note(bus, 0.45 + 0.065 * k, 0.2, m, glockenspiel, 0.22f, -0.7f + 0.23f * float(k));
        ++k;
    }
    return wavFile(rate, 2, master(bus, 2, 0.002, 0.3, 0.2));
}

// Returns the mixed samples without WAV framing. Their rate is backMusicRate, which the header
// exports.
std::vector<std::int16_t> backMusic()
{
    // D major pentatonic, 16 bars at 100 beats a minute: a soft pad, a plucked guzheng-like
    // arpeggio, a flute melody and a light woodblock; calmer than the draw tunes, and looping.
    constexpr int rate = backMusicRate;
    // A fixed 2.4 s bar gives a 0.3 s eighth and a 0.6 s beat, which is 100 beats a minute.
    const double bar = 2.4;
    const double e = bar / 8.0;
    // 16 * 2.4 * 44,100 is 1,693,440 frames (38.4 s). lround rounds the floating product, so a
    // value like 1,693,439.9999 does not truncate to one frame short.
    Bus bus(rate, std::lround(16 * bar * rate), true);

    // The table ends on D twice, so the loop comes back to the D of bar 0.
    const Chord chords[16] = {D, B_m, G, A, D, G, A, D, B_m, G, D, A, G, A, D, D};
    const Bar melody[16] = {
        {{78, 3}, {76, 1}, {74, 2}, {76, 2}}, {{78, 2}, {81, 2}, {83, 3}, {81, 1}},
        {{83, 2}, {81, 2}, {78, 2}, {76, 2}}, {{76, 6}, {0, 2}},
        {{81, 3}, {83, 1}, {81, 2}, {78, 2}}, {{76, 2}, {74, 2}, {76, 2}, {78, 2}},
        {{76, 3}, {78, 1}, {76, 2}, {69, 2}}, {{74, 6}, {0, 2}},
        {{71, 2}, {74, 2}, {78, 3}, {76, 1}}, {{74, 2}, {71, 2}, {74, 4}},
        {{78, 2}, {81, 2}, {86, 3}, {83, 1}}, {{81, 4}, {76, 4}},
        {{83, 3}, {81, 1}, {78, 2}, {76, 2}}, {{76, 2}, {78, 2}, {81, 2}, {83, 2}},
        {{81, 3}, {78, 1}, {76, 2}, {74, 2}}, {{74, 6}, {0, 2}},
    };

    const Voice pad{.partials = {1.f, .35f, .15f, .08f, .04f},
                    .attack = .35,
                    .decay = 1.0,
                    .sustain = .8,
                    .release = .6,
                    .detuneCents = 6};
    const Voice guzheng{.partials = {1.f, .5f, .35f, .2f, .12f, .08f},
                        .attack = .003,
                        .decay = .5,
                        .sustain = 0.0,
                        .release = .2,
                        .partialDamping = 3.0};
    const Voice flute{.partials = {1.f, .3f, .12f, .05f, .02f},
                      .attack = .06,
                      .decay = .5,
                      .sustain = .8,
                      .release = .15,
                      .vibratoDepth = .2,
                      .vibratoRate = 5.0,
                      .vibratoDelay = .25};
    const Voice bass{.partials = {1.f, .3f, .1f}, .attack = .01, .decay = .6, .sustain = .4, .release = .2};

    Noise shaker(0x5EED0E01u), cymL(0x5EED0E02u), cymR(0x5EED0E03u);
    for (int b = 0; b < 16; ++b) {
        const double t0 = b * bar;
        const Chord chord = chords[b];
        // Voiced from 57. D gives 57, 62, 66.
        const std::vector<int> tones = voicing(chord, 57);

        // A pad of three tones, each held for 0.95 of a bar and panned left, centre and right by
        // index.
        for (size_t k = 0; k < tones.size(); ++k)
            note(bus, t0, bar * 0.95, tones[k], pad, 0.07f, -0.5f + 0.5f * float(k));

        // A low-mid-high-octave-high-mid-octave-mid pattern. For D that is 57, 62, 66, 69, 66, 62,
        // 69, 62.
        const int arp[8] = {tones[0], tones[1], tones[2],      tones[0] + 12,
                            tones[2], tones[1], tones[0] + 12, tones[1]};
        // One arpeggio note per eighth, alternating left on even eighths and right on odd ones.
        for (int i = 0; i < 8; ++i)
            note(bus, t0 + i * e, e, arp[i], guzheng, 0.09f, i % 2 ? 0.4f : -0.4f);

        // The melody is doubled by flute and guzheng at the same pan.
        playBar(bus, t0, e, melody[b], flute, 0.22f, 0.05f);
        playBar(bus, t0, e, melody[b], guzheng, 0.1f, 0.05f);

        // Roots from 38: D gives 38 and A gives 45.
        const int root = rootIn(chord, 38);
        note(bus, t0, 3.5 * e, root, bass, 0.35f, 0.f);
        // The second bass note plays the root on even bars and the fifth on odd bars.
        note(bus, t0 + 4 * e, 3.5 * e, root + (b % 2 ? 7 : 0), bass, 0.3f, 0.f);

        // Soft kicks on beats one and three (the second softer), woodblocks on beats two and four.
        kick(bus, t0, 0.25f);
        kick(bus, t0 + 4 * e, 0.18f);
        woodblock(bus, t0 + 2 * e, 900.0, 0.08f, -0.3f);
        woodblock(bus, t0 + 6 * e, 900.0, 0.08f, -0.3f);
        for (int i = 0; i < 8; ++i)
            hat(bus, t0 + i * e, i % 2 ? 0.035f : 0.05f, 0.35f, 0.02, shaker);
        // A faint long cymbal on bars 0 and 8 only.
        if (b % 8 == 0)
            cymbal(bus, t0, 0.08f, 0.9, cymL, cymR);
    }
    // Returned straight from master, with a lower last argument (0.14) than the other tunes use.
    return master(bus, 2, 0.0, 0.0, 0.14);
}

} // namespace gen
