#pragma once

#include "data/IntervalRecord.h"

#include <cstdint>

namespace tropolux::demo {

// Own generator and distributions, so that the demo archive comes out the same
// on every run and with every standard library.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}
    std::uint64_t next();
    double uniform();                            // [0, 1)
    double uniform(double low, double high);     // [low, high)
    double normal();                             // mean 0, deviation 1
    double gamma(double shape, double scale);    // shape >= 1

private:
    std::uint64_t state_;
};

enum class ParticleKind { Drizzle, Rain, Snow, SnowGrains, Graupel, Hail };

// Class spans. Visible classes follow the chart's axes: diameters 0-6 mm in
// columns 1-21, velocities 0-11.2 m/s in rows 1-27. The hidden classes carry on
// with the widest visible step: 1 mm per column (6-17 mm) and 1.6 m/s per row
// (11.2-19.2 m/s); anything beyond falls into class 32.
double DiameterClassLower(int k);   // mm, k = 1-33 (33: upper end of class 32)
double VelocityClassLower(int j);   // m/s, j = 1-33
int DiameterClass(double diameterMm);
int VelocityClass(double velocityMs);
double DiameterClassMid(int k);     // mm

// Terminal fall velocity in m/s of a particle of the given diameter in mm.
// Rain and drizzle: 9.65 - 10.3 exp(-0.6 D), joined linearly to zero below
// 0.5 mm where that curve fails.
double FallVelocity(ParticleKind kind, double diameterMm);

// Mass of the particle over that of a water sphere of the same diameter.
double BulkDensity(ParticleKind kind, double diameterMm);

// Sampling area of the sensor's light band, mm^2 (50 cm^2).
inline constexpr double SamplingAreaMm2 = 5000.0;

struct Spectrum {
    ClassMatrix counts;
    std::int32_t particles = 0;
    double waterVolumeMm3 = 0.0;  // melted volume of all counted particles
};

// Counts particles of one kind until their water volume has grown by
// waterVolumeMm3. Sizes follow a gamma size distribution whose scale depends
// on the interval's intensity (mm/h); the counted mix is weighted by fall
// velocity, as the sensor sees the flux, not the particles in the air. Each
// particle's volume is taken at the middle of its diameter class, so the
// amount can be worked out again from the counts.
void AddParticles(Spectrum& spectrum, ParticleKind kind, double waterVolumeMm3,
                  double intensityMmH, SplitMix64& random);

} // namespace tropolux::demo
