#include "platform/Random.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

// 256 bits from the operating system; seed_seq spreads them over the engine's whole state.
constexpr std::size_t kEntropyWords = 8;

std::array<std::uint32_t, kEntropyWords> freshEntropy()
{
    std::random_device device;
    std::array<std::uint32_t, kEntropyWords> words{};
    for (auto& word : words)
        word = device();
    return words;
}

} // namespace

RandomSource::RandomSource()
{
    const auto words = freshEntropy();
    std::seed_seq seq(words.begin(), words.end());
    engine_.seed(seq);
}

RandomSource::RandomSource(std::uint64_t seed) : engine_(seed), fixedSeed_(true) {}

void RandomSource::RandomSeed()
{
    // A seeded test source must replay the same picks, so it takes nothing in.
    if (fixedSeed_)
        return;
    // The new state comes from 256 bits of the old stream and 256 fresh bits of the operating
    // system together: at least as unpredictable as the first seeding, never tied to the clock.
    std::array<std::uint32_t, 2 * kEntropyWords> words{};
    for (std::size_t i = 0; i < kEntropyWords; i += 2) {
        const std::uint64_t out = engine_();
        words[i] = std::uint32_t(out);
        words[i + 1] = std::uint32_t(out >> 32);
    }
    const auto fresh = freshEntropy();
    std::copy(fresh.begin(), fresh.end(), words.begin() + kEntropyWords);
    std::seed_seq seq(words.begin(), words.end());
    engine_.seed(seq);
}

int RandomSource::RandomInRange(int lo, int hi)
{
    if (hi < lo)
        std::swap(lo, hi);
    return std::uniform_int_distribution<int>(lo, hi)(engine_);
}
