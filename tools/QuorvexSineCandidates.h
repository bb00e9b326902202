#pragma once

#include <cmath>

// Ways to compute the chain's extended-precision sines faster, for measurement only: the
// engine calls sinl. The chain's sine arguments lie in [0, shaperLimit], where
// shaperLimit is pi/2 rounded to double (the clamp of its shapers).
//
// glibc computes sinl(x) above pi/4 as cos of the reduced argument x - pi/2, which it
// finds with its general multi-word reduction (most of the cost). Where the reduced
// argument is below 0.1484375 in magnitude, its cosine kernel uses the leading word
// only, so cosl of the same leading word gives the same bits; that word is x - pi/2
// rounded once, which two exact-enough steps reproduce.
struct QuorvexSineCandidates
{
    static constexpr long double shaperLimit = (long double) 1.5707963267948966; // pi/2 as a double
    static constexpr long double halfPiHigh = 0xc90fdaa22168c235p-63L;          // pi/2 to 64 bits
    static constexpr long double halfPiLow = -0xece675d1fc8f8cbbp-129L;         // pi/2 - halfPiHigh
    static constexpr long double smallCosineLimit = 0.1484375L;
    static constexpr long double nearQuarterTurn = halfPiHigh - smallCosineLimit;

    // sin of the clamp constant, which the shapers hit whenever they saturate:
    // sin(pi/2 - 6.1e-17) = 1 - 1.9e-33, which rounds to 1 in 64 bits. (The compiler
    // already folds the engine's sinl of the clamp constant to this value.)
    static constexpr long double sineOfShaperLimit = 1.0L;

    // The candidate: the clamp value as a constant, cosl of the reduced argument near pi/2,
    // `sine` for the rest.
    template <typename Sine>
    [[gnu::always_inline]] static long double reducedNearHalfPi (long double x, Sine&& sine) noexcept
    {
        if (x == shaperLimit)
            return sineOfShaperLimit;

        if (x >= nearQuarterTurn && x <= halfPiHigh)
            return cosl ((x - halfPiHigh) - halfPiLow);

        return sine (x);
    }

    [[gnu::always_inline]] static long double reducedNearHalfPi (long double x) noexcept
    {
        return reducedNearHalfPi (x, [] (long double y) { return sinl (y); });
    }

    // For comparison: the x87 instruction, which is not bit-identical.
    [[gnu::always_inline]] static long double x87Sine (long double x) noexcept
    {
        long double result;
        asm ("fsin" : "=t"(result) : "0"(x));
        return result;
    }
};
