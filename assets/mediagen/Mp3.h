#pragma once

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace gen {

// Encodes interleaved 16-bit stereo at a constant 128 kbit/s with libmp3lame. The first frame is
// the LAME info frame, which lets decoders drop the encoder's delay and padding for a clean loop.
QByteArray encodeMp3(const std::vector<std::int16_t>& stereo, int rate);

} // namespace gen
