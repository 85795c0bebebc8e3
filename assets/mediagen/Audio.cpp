/*
 * Renders instruments sample by sample into a stereo float Bus, then masters the mix to 16-bit PCM
 * and wraps it as a WAVE file image. Each instrument turns its start time into a frame, loops over
 * its own fixed duration and adds into the bus through Bus::add, so overlapping sounds simply sum.
 * Bus::add wraps the frames of a looping bus and drops those outside a plain one. Pitched parts
 * skip any partial at or above 0.45 of the sample rate. All rendering must finish before master
 * reads the bus, and master's output is what wavFile takes.
 */
#include "Audio.h"
#include "Bytes.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace gen {

namespace {

constexpr double twoPi = 2.0 * std::numbers::pi;

// Rounds to the nearest frame: at 44,100 Hz, 0.5 s gives frame 22,050.
long frameAt(const Bus& bus, double seconds) { return std::lround(seconds * bus.rate()); }

// A one-pole high-pass, enough to turn white noise into a hiss for hats and cymbals.
class HighPass {
public:
    // Computes y = a * (previous y + x - previous x), so a constant input dies away and noise
    // keeps only its fast changes; a smaller coefficient cuts harder. Each hit builds a fresh
    // filter, so its state starts at zero.
    explicit HighPass(double coefficient) : a_(coefficient) {}
    float operator()(float x)
    {
        const float y = float(a_ * (prevOut_ + x - prevIn_));
        prevIn_ = x;
        prevOut_ = y;
        return y;
    }

private:
    double a_;
    float prevIn_ = 0.f, prevOut_ = 0.f;
};

} // namespace

Bus::Bus(int rate, long frames, bool looping)
    : rate_(rate), frames_(frames), looping_(looping), left_(size_t(frames)), right_(size_t(frames))
{
}

void Bus::add(long frame, float left, float right)
{
    // Wraps in both directions, because C++'s % keeps the sign of a negative frame. With 100
    // frames, frame -3 lands on 97 and frame 205 lands on 5.
    if (looping_) {
        frame %= frames_;
        if (frame < 0)
            frame += frames_;
    } else if (frame < 0 || frame >= frames_) {
        // A plain bus drops whatever falls outside it, so any tail past the end is cut off.
        return;
    }
    left_[size_t(frame)] += left;
    right_[size_t(frame)] += right;
}

Pan::Pan(float position)
{
    // Maps positions -1 .. 1 to angles 0 .. pi/2. Cos and sin keep left² + right² at 2 everywhere,
    // and the sqrt2 factor gives the centre 1 on each side. Hard left gives left about 1.414 and
    // right 0.
    const double angle = (std::clamp(position, -1.f, 1.f) + 1.0) * std::numbers::pi / 4.0;
    left = float(std::cos(angle) * std::numbers::sqrt2);
    right = float(std::sin(angle) * std::numbers::sqrt2);
}

float Noise::next()
{
    // xorshift32
    state_ ^= state_ << 13;
    state_ ^= state_ >> 17;
    state_ ^= state_ << 5;
    // Maps the 32-bit state onto -1 .. 1: a state of 2^31 gives 0, and the largest state gives
    // just under 1.
    return float(double(state_) / 2147483648.0 - 1.0);
}

// Equal temperament around note 69 at 440 Hz: note 81 gives 880 Hz and note 60 about 261.6 Hz.
double midiHz(double note) { return 440.0 * std::pow(2.0, (note - 69.0) / 12.0); }

void tone(Bus& bus, double start, double length, double hz, const Voice& voice, float gain, float pan)
{
    const double rate = bus.rate();
    const double nyquistGuard = 0.45 * rate;
    const long first = frameAt(bus, start);
    // The count covers the note plus its release tail; the envelope reaches zero exactly at the
    // end of that tail.
    const long count = std::lround((length + voice.release) * rate);
    // A detuned voice renders two copies one after the other into the same bus. Each copy gets
    // half the gain, so the sum stays near the level of a single copy.
    const int copies = voice.detuneCents != 0.0 ? 2 : 1;
    const float copyGain = gain / float(copies);
    const Pan place(pan);

    for (int copy = 0; copy < copies; ++copy) {
        const double base = hz * (copy == 0 ? 1.0 : std::pow(2.0, voice.detuneCents / 1200.0));
        size_t partials = 0;
        // Keeps only the leading harmonics under the guard. At 11,025 Hz the guard is about 4,961
        // Hz, so a 1,000 Hz base keeps at most four partials.
        while (partials < voice.partials.size() && base * double(partials + 1) < nyquistGuard)
            ++partials;
        // A steady pitch runs each partial as a sine recurrence, far cheaper than sin() per sample.
        const bool steady = voice.vibratoDepth <= 0.0;
        std::vector<double> phase(partials, 0.0), last(partials, 0.0), beforeLast(partials), twoCos(partials);
        for (size_t k = 0; k < partials; ++k) {
            const double w = twoPi * base * double(k + 1) / rate;
            // Seeding the recurrence with sin(0) and sin(-w) makes its first output sin(w). The
            // vibrato path also advances its phase before taking the sine, so both paths start one
            // step in.
            beforeLast[k] = std::sin(-w);
            twoCos[k] = 2.0 * std::cos(w);
        }
        // The per-sample factor compounds to exp(-partialDamping·k·t) after t seconds. Because k
        // counts from 0, the fundamental is never damped and harmonic h fades at h − 1 times the
        // base rate.
        std::vector<double> damping(partials, 1.0), dampingStep(partials);
        for (size_t k = 0; k < partials; ++k)
            dampingStep[k] = std::exp(-voice.partialDamping * double(k) / rate);

        for (long i = 0; i < count; ++i) {
            const double t = i / rate;
            double env;
            // Rises linearly over the attack, then approaches sustain exponentially with time
            // constant decay. With the defaults, 0.2 s after the peak the level is 0.6 + 0.4/e,
            // about 0.747.
            if (t < voice.attack)
                env = t / voice.attack;
            else
                env = voice.sustain + (1.0 - voice.sustain) * std::exp(-(t - voice.attack) / voice.decay);
            if (t > length) {
                // The release starts from the level the envelope had when the note ended, even if
                // the attack had not finished. It then falls as (1 − x)² and reaches zero at
                // length + release.
                const double atOff =
                    length < voice.attack
                        ? length / voice.attack
                        : voice.sustain +
                              (1.0 - voice.sustain) * std::exp(-(length - voice.attack) / voice.decay);
                const double x = std::min(1.0, (t - length) / voice.release);
                env = atOff * (1.0 - x) * (1.0 - x);
            }
            double sum = 0.0;
            if (steady) {
                for (size_t k = 0; k < partials; ++k) {
                    const double y = twoCos[k] * last[k] - beforeLast[k];
                    beforeLast[k] = last[k];
                    last[k] = y;
                    sum += voice.partials[k] * damping[k] * y;
                    damping[k] *= dampingStep[k];
                }
            } else {
                double f = base;
                // The vibrato depth ramps in over 0.2 s once the delay has passed. The frequency
                // is scaled by 2^(depth/12 · sin), so a depth of 0.5 semitone swings it by about
                // ±2.9%.
                if (t > voice.vibratoDelay) {
                    const double ramp = std::min(1.0, (t - voice.vibratoDelay) / 0.2);
                    f *= std::pow(2.0, ramp * voice.vibratoDepth / 12.0 *
                                           std::sin(twoPi * voice.vibratoRate * (t - voice.vibratoDelay)));
                }
                for (size_t k = 0; k < partials; ++k) {
                    // While the frequency moves, the phase is accumulated rather than computed as
                    // f·t, so a change of frequency never jumps the waveform.
                    phase[k] += twoPi * f * double(k + 1) / rate;
                    sum += voice.partials[k] * damping[k] * std::sin(phase[k]);
                    damping[k] *= dampingStep[k];
                }
            }
            bus.add(first + i, float(sum * env) * copyGain, place);
        }
    }
}

void kick(Bus& bus, double t, float gain, double pitch)
{
    const double rate = bus.rate();
    const long first = frameAt(bus, t);
    const long count = std::lround(0.45 * rate);
    double phase = 0.0;
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        // The pitch sweeps from 158·pitch Hz down towards 48·pitch Hz with a 1/28 s time constant;
        // the phase is accumulated because the frequency moves.
        const double f = pitch * (48.0 + 110.0 * std::exp(-s * 28.0));
        phase += twoPi * f / rate;
        // A 2 ms ramp keeps the onset from clicking. The body then decays with a 1/8 s time
        // constant over the fixed 0.45 s.
        const double attack = std::min(1.0, s / 0.002);
        const double v = attack * std::exp(-s * 8.0) * (std::sin(phase) + 0.15 * std::sin(2.0 * phase));
        bus.add(first + i, float(v) * gain, Pan(0.f));
    }
}

void snare(Bus& bus, double t, float gain, float pan, Noise& noise)
{
    const double rate = bus.rate();
    const Pan place(pan);
    const long first = frameAt(bus, t);
    const long count = std::lround(0.3 * rate);
    // The caller's noise source advances across hits, so successive snares differ while a whole
    // render still repeats from its seed.
    HighPass hp(0.7);
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        // Two damped tones at 185 and 330 Hz form the drum's body beneath the high-passed rattle.
        const double body = 0.55 * std::sin(twoPi * 185.0 * s) * std::exp(-s * 30.0) +
                            0.3 * std::sin(twoPi * 330.0 * s) * std::exp(-s * 40.0);
        const double rattle = 0.8 * hp(noise.next()) * std::exp(-s * 18.0);
        const double attack = std::min(1.0, s / 0.001);
        bus.add(first + i, float(attack * (body + rattle)) * gain, place);
    }
}

void hat(Bus& bus, double t, float gain, float pan, double decay, Noise& noise)
{
    const double rate = bus.rate();
    const Pan place(pan);
    const long first = frameAt(bus, t);
    // The hit lasts six decay time constants, by which point the level has fallen to exp(-6),
    // about 0.25% of its start.
    const long count = std::lround(decay * 6.0 * rate);
    HighPass hp(0.5);
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        bus.add(first + i, float(hp(noise.next()) * std::exp(-s / decay)) * gain, place);
    }
}

void cymbal(Bus& bus, double t, float gain, double decay, Noise& noiseL, Noise& noiseR)
{
    const double rate = bus.rate();
    const long first = frameAt(bus, t);
    // The hit lasts five time constants, ending near 0.7% of its start level. Separate noise
    // sources decorrelate left from right for width, while the shimmer is shared by both sides.
    const long count = std::lround(decay * 5.0 * rate);
    HighPass hpL(0.6), hpR(0.6);
    // A few inharmonic partials give the shimmer of metal over the hiss.
    const double metal[] = {3150.0, 4010.0, 4720.0, 5550.0, 6370.0, 7800.0};
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        const double env = std::min(1.0, s / 0.002) * std::exp(-s / decay);
        double shimmer = 0.0;
        for (double m : metal)
            if (m < 0.45 * rate)
                shimmer += std::sin(twoPi * m * s + m) * std::exp(-s * 3.0);
        const double common = 0.06 * shimmer;
        bus.add(first + i, float((hpL(noiseL.next()) + common) * env) * gain,
                float((hpR(noiseR.next()) + common) * env) * gain);
    }
}

void woodblock(Bus& bus, double t, double hz, float gain, float pan)
{
    const double rate = bus.rate();
    const Pan place(pan);
    const long first = frameAt(bus, t);
    const long count = std::lround(0.15 * rate);
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        // The pitch starts 6% sharp and settles onto hz within a few milliseconds. The second
        // mode, at 2.76 times the pitch, is added only while it stays under the guard.
        const double f = hz * (1.0 + 0.06 * std::exp(-s * 60.0));
        double v = std::sin(twoPi * f * s) * std::exp(-s * 38.0);
        if (f * 2.76 < 0.45 * rate)
            v += 0.4 * std::sin(twoPi * f * 2.76 * s) * std::exp(-s * 70.0);
        bus.add(first + i, float(v * std::min(1.0, s / 0.0005)) * gain, place);
    }
}

void gong(Bus& bus, double t, float gain, double hz)
{
    const double rate = bus.rate();
    const long first = frameAt(bus, t);
    const long count = std::lround(2.5 * rate);
    const double ratios[] = {1.0, 1.48, 2.03, 2.74, 3.61, 4.53};
    const double levels[] = {1.0, 0.6, 0.5, 0.35, 0.25, 0.15};
    // The phases are accumulated because the upward bend keeps changing every mode's frequency.
    double phase[6] = {};
    for (long i = 0; i < count; ++i) {
        const double s = i / rate;
        // The festive opera gong bends upwards after the strike.
        const double bend = 1.0 + 0.04 * (1.0 - std::exp(-s * 5.0));
        double v = 0.0;
        for (int k = 0; k < 6; ++k) {
            const double f = hz * ratios[k] * bend;
            // The ratios ascend, so once one mode reaches the guard every later mode would too,
            // and the loop stops there.
            if (f >= 0.45 * rate)
                break;
            phase[k] += twoPi * f / rate;
            // Higher modes die faster: mode k decays at 0.9 + 0.5·k per second.
            v += levels[k] * std::sin(phase[k]) * std::exp(-s * (0.9 + 0.5 * k));
        }
        bus.add(first + i, float(v * std::min(1.0, s / 0.01)) * gain, Pan(0.f));
    }
}

std::vector<std::int16_t> master(const Bus& bus, int channels, double fadeIn, double fadeOut,
                                 double targetRms)
{
    const long n = bus.frames();
    // Holds one float vector per channel, so channels must be 1 or 2.
    std::vector<float> ch[2];
    for (int c = 0; c < channels; ++c)
        ch[c].resize(size_t(n));
    for (long i = 0; i < n; ++i) {
        if (channels == 1) {
            // Mono averages the two sides, which leaves a centred sound at its per-side level.
            ch[0][size_t(i)] = 0.5f * (bus.left(i) + bus.right(i));
        } else {
            ch[0][size_t(i)] = bus.left(i);
            ch[1][size_t(i)] = bus.right(i);
        }
    }

    double sumSquares = 0.0;
    for (int c = 0; c < channels; ++c)
        for (float v : ch[c])
            sumSquares += double(v) * v;
    const double rms = std::sqrt(sumSquares / double(n * channels));
    // Loudness is set from the RMS over every sample of every channel. A silent bus has an RMS of
    // 0 and is left unscaled.
    const double scale = rms > 0.0 ? targetRms / rms : 1.0;

    // Soft knee above 0.6 that never reaches full scale, so drum hits round off instead of clipping.
    auto limit = [](double x) {
        const double a = std::abs(x);
        if (a <= 0.6)
            return x;
        // Above 0.6 the excess passes through tanh, so the output approaches 1 but never reaches
        // it. An input of 1.0 comes out as 0.6 + 0.4·tanh(1), about 0.905.
        return std::copysign(0.6 + 0.4 * std::tanh((a - 0.6) / 0.4), x);
    };

    const long fadeInFrames = std::lround(fadeIn * bus.rate());
    const long fadeOutFrames = std::lround(fadeOut * bus.rate());
    std::vector<std::int16_t> out(size_t(n * channels));
    for (long i = 0; i < n; ++i) {
        double fade = 1.0;
        // The fades are linear, from 0 at the first frame and down to 0 at the last. Where they
        // overlap, the smaller of the two wins.
        if (i < fadeInFrames)
            fade = double(i) / fadeInFrames;
        if (n - 1 - i < fadeOutFrames)
            fade = std::min(fade, double(n - 1 - i) / fadeOutFrames);
        for (int c = 0; c < channels; ++c) {
            // The 0.97 factor keeps headroom below full scale. Samples are interleaved frame by
            // frame, left before right.
            const double v = limit(ch[c][size_t(i)] * scale) * fade * 0.97;
            out[size_t(i * channels + c)] = std::int16_t(std::lround(std::clamp(v, -1.0, 1.0) * 32767.0));
        }
    }
    return out;
}

QByteArray wavFile(int rate, int channels, const std::vector<std::int16_t>& samples)
{
    // Each 16-bit sample takes two bytes. The header is 44 bytes and the RIFF size counts
    // everything after its own 8-byte preamble, hence 36 + dataBytes.
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray out;
    out.reserve(int(44 + dataBytes));
    out.append("RIFF", 4);
    appendLe32(out, 36 + dataBytes);
    out.append("WAVE", 4);
    out.append("fmt ", 4);
    appendLe32(out, 16);
    appendLe16(out, 1); // PCM
    appendLe16(out, quint16(channels));
    appendLe32(out, quint32(rate));
    // These are the byte rate and the block align: 44,100 Hz mono gives 88,200 bytes a second and
    // 2 bytes a frame.
    appendLe32(out, quint32(rate * channels * 2));
    appendLe16(out, quint16(channels * 2));
    appendLe16(out, 16);
    out.append("data", 4);
    appendLe32(out, dataBytes);
    for (std::int16_t s : samples)
        appendLe16(out, quint16(s));
    return out;
}

} // namespace gen
