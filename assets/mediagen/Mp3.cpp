/*
 * Encodes interleaved 16-bit stereo PCM into a constant 128 kbit/s joint-stereo MP3 through LAME,
 * with an info frame at the front. Samples reach the encoder in blocks, the flush adds what
 * remains, and the info frame is written over the start of the output once the totals are known.
 */
#include "Mp3.h"

#include <lame/lame.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace gen {

QByteArray encodeMp3(const std::vector<std::int16_t>& stereo, int rate)
{
    // The unique_ptr with lame_close releases the encoder on every exit, including each throw.
    std::unique_ptr<lame_global_flags, decltype(&lame_close)> lame(lame_init(), &lame_close);
    if (!lame)
        throw std::runtime_error("lame_init failed");
    lame_set_num_channels(lame.get(), 2);
    lame_set_in_samplerate(lame.get(), rate);
    lame_set_out_samplerate(lame.get(), rate);
    lame_set_VBR(lame.get(), vbr_off);
    lame_set_brate(lame.get(), 128);
    lame_set_mode(lame.get(), JOINT_STEREO);
    lame_set_quality(lame.get(), 5);
    lame_set_bWriteVbrTag(lame.get(), 1);
    if (lame_init_params(lame.get()) < 0)
        throw std::runtime_error("lame_init_params failed");

    // A frame is a pair of samples, so an odd trailing sample is dropped.
    const int frames = int(stereo.size() / 2);
    constexpr int chunk = 8192;
    // One buffer serves every block and the flush. It holds 1.25 times a block's frames plus 7,200
    // bytes, which is 17,440 bytes for 8,192 frames.
    std::vector<unsigned char> buffer(size_t(chunk * 5 / 4 + 7200));
    QByteArray out;
    // Blocks hold at most 8,192 frames, so 20,000 frames go as 8,192, 8,192 and 3,616.
    for (int at = 0; at < frames; at += chunk) {
        const int n = std::min(chunk, frames - at);
        // lame takes non-const pointers but does not write through them.
        auto* pcm = const_cast<short*>(reinterpret_cast<const short*>(stereo.data() + size_t(at) * 2));
        const int bytes =
            lame_encode_buffer_interleaved(lame.get(), pcm, n, buffer.data(), int(buffer.size()));
        if (bytes < 0)
            throw std::runtime_error("lame_encode_buffer_interleaved failed");
        out.append(reinterpret_cast<const char*>(buffer.data()), bytes);
    }
    const int tail = lame_encode_flush(lame.get(), buffer.data(), int(buffer.size()));
    if (tail < 0)
        throw std::runtime_error("lame_encode_flush failed");
    out.append(reinterpret_cast<const char*>(buffer.data()), tail);

    // The encoder left room for the info frame at the start; fill it in now that the totals are known.
    unsigned char tag[2880];
    const size_t tagBytes = lame_get_lametag_frame(lame.get(), tag, sizeof tag);
    // The tag is written only when it fits the local array and the output is long enough to hold
    // it; otherwise the output keeps the room the encoder left.
    if (tagBytes > 0 && tagBytes <= sizeof tag && qsizetype(tagBytes) <= out.size())
        out.replace(qsizetype(0), qsizetype(tagBytes),
                    QByteArrayView(reinterpret_cast<const char*>(tag), qsizetype(tagBytes)));
    return out;
}

} // namespace gen
