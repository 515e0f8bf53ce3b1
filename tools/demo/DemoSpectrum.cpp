/*
 * Makes up the counts a light-band sensor would report for a given volume of water. AddParticles
 * draws a true size from the kind's distribution, thins the draws by fall velocity, blurs the
 * measured size and speed, and files each particle in a class cell until the volume is reached.
 * Randomness comes only from the caller's SplitMix64, whose state moves on with each draw, so
 * adding, dropping or reordering draws changes the particles that follow.
 */
#include "tools/demo/DemoSpectrum.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace tropolux::demo {

std::uint64_t SplitMix64::next()
{
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ULL);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
    return z ^ (z >> 31);
}

double SplitMix64::uniform()
{
    // The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and never 1.0;
    // normal() and gamma() rely on this when they take the logarithm of 1 - u.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

double SplitMix64::uniform(double low, double high)
{
    return low + (high - low) * uniform();
}

double SplitMix64::normal()
{
    // Box-Muller; 1 - u keeps the logarithm away from zero.
    const double radius = std::sqrt(-2.0 * std::log(1.0 - uniform()));
    return radius * std::cos(2.0 * std::numbers::pi * uniform());
}

double SplitMix64::gamma(double shape, double scale)
{
    // Marsaglia and Tsang.
    const double d = shape - 1.0 / 3.0;
    const double c = 1.0 / std::sqrt(9.0 * d);
    for (;;) {
        const double x = normal();
        const double t = 1.0 + c * x;
        // A very low normal value makes t, and with it v, zero or negative, where log(v) below has
        // no finite value.
        if (t <= 0.0)
            continue;
        const double v = t * t * t;
        const double u = 1.0 - uniform();
        if (std::log(u) < 0.5 * x * x + d - d * v + d * std::log(v))
            return d * v * scale;
    }
}

// Each branch starts where the one before ends: k = 16 gives 1.25 + 5 * 0.25 = 2.5, and k = 33
// gives 17.
double DiameterClassLower(int k)
{
    if (k <= 11)
        return (k - 1) * 0.125;
    if (k <= 16)
        return 1.25 + (k - 11) * 0.25;
    if (k <= 21)
        return 2.5 + (k - 16) * 0.5;
    return 5.0 + (k - 21) * 1.0;
}

double VelocityClassLower(int j)
{
    if (j <= 11)
        return (j - 1) * 0.1;
    if (j <= 16)
        return 1.0 + (j - 11) * 0.2;
    if (j <= 21)
        return 2.0 + (j - 16) * 0.4;
    if (j <= 26)
        return 4.0 + (j - 21) * 0.8;
    return 8.0 + (j - 26) * 1.6;
}

// A size on a bound belongs to the class above it: 1.25 is not below the lower end of class 11, so
// the search goes on and returns 11.
int DiameterClass(double diameterMm)
{
    for (int k = 1; k < ClassMatrix::Classes; ++k) {
        if (diameterMm < DiameterClassLower(k + 1))
            return k;
    }
    return ClassMatrix::Classes;
}

int VelocityClass(double velocityMs)
{
    for (int j = 1; j < ClassMatrix::Classes; ++j) {
        if (velocityMs < VelocityClassLower(j + 1))
            return j;
    }
    return ClassMatrix::Classes;
}

double DiameterClassMid(int k)
{
    return 0.5 * (DiameterClassLower(k) + DiameterClassLower(k + 1));
}

double FallVelocity(ParticleKind kind, double diameterMm)
{
    const double d = diameterMm;
    switch (kind) {
    case ParticleKind::Drizzle:
    case ParticleKind::Rain: {
        const auto atlas = [](double x) { return 9.65 - 10.3 * std::exp(-0.6 * x); };
        // atlas(0.5) is about 2.02 m/s, so a 0.25 mm drop gets 1.01 m/s; the curve alone would
        // turn negative below about 0.11 mm.
        return d >= 0.5 ? atlas(d) : atlas(0.5) * d / 0.5;
    }
    case ParticleKind::Snow:
        return 0.81 * std::pow(d, 0.16);           // aggregates, about 1 m/s
    case ParticleKind::SnowGrains:
        return 1.5 * std::sqrt(d);
    case ParticleKind::Graupel:
        return 1.3 * std::pow(d, 0.66);            // 2-3 m/s at 2-3.5 mm
    case ParticleKind::Hail:
        return 11.45 * std::sqrt(d / 10.0);        // 8-9 m/s at 5-6 mm
    }
    return 0.0;
}

double BulkDensity(ParticleKind kind, double diameterMm)
{
    switch (kind) {
    case ParticleKind::Drizzle:
    case ParticleKind::Rain:
        return 1.0;
    case ParticleKind::Snow:
        // Without the cap the power law would make small flakes denser than water: at 0.0625 mm,
        // the middle of class 1, it gives about 2.3.
        return std::min(0.5, 0.178 * std::pow(diameterMm, -0.922));
    case ParticleKind::SnowGrains:
    case ParticleKind::Graupel:
        return 0.4;
    case ParticleKind::Hail:
        return 0.9;
    }
    return 1.0;
}

namespace {

// Sizes of the particles in the air: offset + gamma(shape, scale), in mm,
// redrawn above largest.
struct SizeDistribution {
    double offset;
    double shape;
    double scale;
    double largest;
};

SizeDistribution Sizes(ParticleKind kind, double intensityMmH)
{
    switch (kind) {
    case ParticleKind::Drizzle:
        // Median volume diameter about 0.45 mm, mu = 3.
        return {0.0, 4.0, 0.45 / 6.67, 1.0};
    case ParticleKind::Rain: {
        // Median volume diameter after Marshall and Palmer, mu = 2.
        const double d0 = std::max(0.6, 0.9 * std::pow(intensityMmH, 0.21));
        // The shape is mu + 1, and the median volume diameter is about (3.67 + mu) * scale, hence
        // 5.67. At 10 mm/h d0 is about 1.46 mm and the scale 0.26 mm.
        return {0.0, 3.0, d0 / 5.67, 7.0};
    }
    case ParticleKind::Snow:
        return {0.6, 2.0, 0.5 + 0.2 * std::min(intensityMmH, 2.0), 12.0};
    case ParticleKind::SnowGrains:
        return {0.25, 3.0, 0.15, 1.5};
    case ParticleKind::Graupel:
        return {0.8, 2.0, 0.55, 5.5};
    case ParticleKind::Hail:
        return {4.2, 2.0, 0.4, 10.0};
    }
    return {0.0, 3.0, 0.2, 7.0};
}

double DrawDiameter(const SizeDistribution& sizes, SplitMix64& random)
{
    // Drawing again, rather than clipping, keeps particles from piling up at the largest size.
    for (;;) {
        const double d = sizes.offset + random.gamma(sizes.shape, sizes.scale);
        if (d <= sizes.largest)
            return d;
    }
}

// Relative spread of the measured fall velocity around the curve.
double VelocitySpread(ParticleKind kind)
{
    switch (kind) {
    case ParticleKind::Drizzle:
    case ParticleKind::Rain:
        return 0.07;
    case ParticleKind::Snow:
        return 0.15;
    case ParticleKind::SnowGrains:
    case ParticleKind::Graupel:
        return 0.12;
    case ParticleKind::Hail:
        return 0.08;
    }
    return 0.1;
}

} // namespace

void AddParticles(Spectrum& spectrum, ParticleKind kind, double waterVolumeMm3,
                  double intensityMmH, SplitMix64& random)
{
    const bool liquid = kind == ParticleKind::Rain || kind == ParticleKind::Drizzle;
    const SizeDistribution sizes = Sizes(kind, intensityMmH);
    // The curves all rise with diameter, so this bounds the velocity of any drawn particle. A 1 mm
    // raindrop falls at 4.0 m/s against 9.5 m/s for the largest, so about 42% of such draws are
    // kept.
    const double fastest = FallVelocity(kind, sizes.largest);
    const double target = spectrum.waterVolumeMm3 + waterVolumeMm3;
    // The target is relative, so several kinds can be added to one spectrum. The last particle may
    // overshoot it by up to its own volume; a volume of zero adds nothing.
    while (spectrum.waterVolumeMm3 < target) {
        const double diameter = DrawDiameter(sizes, random);
        const double velocity = FallVelocity(kind, diameter);
        if (random.uniform() * fastest > velocity)
            continue;  // the slower a particle falls, the fewer cross the band

        double measuredDiameter = diameter * (1.0 + 0.03 * random.normal());
        // Drops that graze the edge of the light band look small but keep
        // their speed: the sparse counts above the curve at the left.
        if (liquid && random.uniform() < 0.015)
            measuredDiameter = diameter * random.uniform(0.25, 0.6);
        const double measuredVelocity =
            std::max(0.05, velocity * (1.0 + VelocitySpread(kind) * random.normal()));

        const int k = DiameterClass(std::max(0.0, measuredDiameter));
        const int j = VelocityClass(measuredVelocity);
        spectrum.counts.set(j, k, spectrum.counts.at(j, k) + 1);
        ++spectrum.particles;
        const double mid = DiameterClassMid(k);
        spectrum.waterVolumeMm3 +=
            BulkDensity(kind, mid) * std::numbers::pi / 6.0 * mid * mid * mid;
    }
}

} // namespace tropolux::demo
