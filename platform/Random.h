#pragma once

#include <cstdint>
#include <memory>
#include <random>

// The draw's random numbers: one engine seeded once from the operating system.
class RandomSource {
public:
    RandomSource();                            // seeded from std::random_device
    explicit RandomSource(std::uint64_t seed); // for tests
    // Kept for the draw's call sites; the engine is seeded once, so this only mixes in fresh
    // entropy and never makes picks more predictable.
    void RandomSeed();
    // A uniform integer from lo to hi inclusive; the bounds change places when hi < lo.
    int RandomInRange(int lo, int hi);

private:
    std::mt19937_64 engine_;
    bool fixedSeed_ = false; // a test's seed: RandomSeed keeps the sequence reproducible
};
