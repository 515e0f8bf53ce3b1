#include "data/DropSizes.h"

#include <QTest>

#include <cmath>
#include <numbers>
#include <vector>

using namespace tropolux;

namespace {

// The sensor's class table as its manual gives it, typed here rather than
// taken from the program: diameter classes 1-10 are 0.125 mm wide, 11-15
// 0.25, 16-20 0.5, 21 1 mm; velocity classes 1-10 0.1 m/s, 11-15 0.2, 16-20
// 0.4, 21-25 0.8, 26-27 1.6.
struct Axis {
    std::vector<double> lower, width;
    double centre(int c) const { return lower[c - 1] + width[c - 1] / 2; }
};

Axis MakeAxis(std::initializer_list<std::pair<int, double>> groups)
{
    Axis axis;
    double bound = 0;
    for (const auto& [classes, width] : groups)
        for (int c = 0; c < classes; ++c) {
            axis.lower.push_back(bound);
            axis.width.push_back(width);
            bound += width;
        }
    return axis;
}

const Axis Diameters = MakeAxis({{10, 0.125}, {5, 0.25}, {5, 0.5}, {1, 1.0}});
const Axis Velocities = MakeAxis({{10, 0.1}, {5, 0.2}, {5, 0.4}, {5, 0.8}, {2, 1.6}});

constexpr double Dt = 300;

bool Close(double actual, double expected, double relative = 1e-12)
{
    return std::abs(actual - expected) <= relative * std::abs(expected);
}

// The quantities after the formulas, summed here over the cells given.
struct Expected {
    std::vector<double> n = std::vector<double>(21, 0.0);
    double nt = 0, r = 0, lwc = 0, z = 0, dm = 0, sigma = 0, nw = 0;
};

Expected Work(const ClassMatrix& counts, double (*areaOf)(double d, const void* ctx), const void* ctx)
{
    Expected e;
    double third = 0, fourth = 0;
    for (int k = 1; k <= 21; ++k) {
        const double d = Diameters.centre(k), dd = Diameters.width[k - 1], a = areaOf(d, ctx);
        for (int j = 1; j <= 27; ++j) {
            const int n = counts.at(j, k);
            if (n <= 0)
                continue;
            e.n[k - 1] += n / (a * Dt * Velocities.centre(j) * dd);
            e.r += 6 * std::numbers::pi * 1e-4 * n * d * d * d / (a * Dt);
        }
        e.nt += e.n[k - 1] * dd;
        third += e.n[k - 1] * std::pow(d, 3) * dd;
        fourth += e.n[k - 1] * std::pow(d, 4) * dd;
        e.z += e.n[k - 1] * std::pow(d, 6) * dd;
    }
    e.lwc = std::numbers::pi / 6 * 1e-3 * third;
    e.dm = fourth / third;
    double spread = 0;
    for (int k = 1; k <= 21; ++k) {
        const double d = Diameters.centre(k);
        spread += e.n[k - 1] * std::pow(d, 3) * std::pow(d - e.dm, 2) * Diameters.width[k - 1];
    }
    e.sigma = std::sqrt(spread / third);
    e.nw = 256 / std::numbers::pi * 1e3 * e.lwc / std::pow(e.dm, 4);
    return e;
}

double FixedArea(double, const void* ctx)
{
    return *static_cast<const double*>(ctx);
}

// The gamma distribution in its normalised form: N(D) = Nw f(μ) (D/Dm)^μ
// exp(−(4 + μ) D/Dm), f(μ) = 6/4⁴ (4 + μ)^(μ+4) / Γ(μ + 4).
double Gamma(double d, double nw, double dm, double mu)
{
    const double f = 6.0 / 256 * std::pow(4 + mu, mu + 4) / std::tgamma(mu + 4);
    return nw * f * std::pow(d / dm, mu) * std::exp(-(4 + mu) * d / dm);
}

// The velocity class holding a drop's terminal velocity, after the usual
// fit v(D) = 9.65 − 10.3 exp(−0.6 D) in m/s.
int VelocityClassOfDrop(double d)
{
    const double v = 9.65 - 10.3 * std::exp(-0.6 * d);
    for (int j = 27; j >= 1; --j)
        if (v >= Velocities.lower[j - 1])
            return j;
    return 1;
}

} // namespace

class TestDropSizes : public QObject {
    Q_OBJECT

private slots:
    // One class of n drops, worked by hand: A = 50 cm², Δt = 300 s.
    void singleClassByHand_data()
    {
        QTest::addColumn<int>("k");
        QTest::addColumn<int>("j");
        QTest::addColumn<int>("n");
        QTest::addColumn<double>("d");  // class centre, mm
        QTest::addColumn<double>("dd"); // class width, mm
        QTest::addColumn<double>("v");  // velocity centre, m/s
        QTest::newRow("smallest class, slowest row") << 1 << 1 << 7 << 0.0625 << 0.125 << 0.05;
        QTest::newRow("2.5-3 mm at 3.6-4 m/s") << 16 << 20 << 100 << 2.75 << 0.5 << 3.8;
        QTest::newRow("largest shown class, fastest row") << 21 << 27 << 3 << 5.5 << 1.0 << 10.4;
        QTest::newRow("one drop of 1.25-1.5 mm") << 11 << 16 << 1 << 1.375 << 0.25 << 2.2;
    }
    void singleClassByHand()
    {
        QFETCH(int, k);
        QFETCH(int, j);
        QFETCH(int, n);
        QFETCH(double, d);
        QFETCH(double, dd);
        QFETCH(double, v);
        ClassMatrix counts;
        counts.set(j, k, n);
        const double a = 50e-4;
        const double nD = n / (a * Dt * v * dd);
        const double r = 6 * std::numbers::pi * 1e-4 * n * std::pow(d, 3) / (a * Dt);
        const double lwc = std::numbers::pi / 6 * 1e-3 * nD * std::pow(d, 3) * dd;
        const double z = nD * std::pow(d, 6) * dd;
        const double nw = 256 / std::numbers::pi * 1e3 * lwc / std::pow(d, 4);

        const DropSizeOutcome outcome = ComputeDropSizes(counts, 2.0, SamplingArea::Fixed(50));
        QVERIFY(outcome.values);
        const DropSizeValues& got = *outcome.values;
        QCOMPARE(outcome.unmeasuredCells, 0);
        QCOMPARE(got.drops, std::int64_t(n));
        for (int c = 1; c <= 21; ++c)
            QVERIFY2(Close(got.numberConcentration[c - 1], c == k ? nD : 0.0), qPrintable(QString::number(c)));
        QVERIFY(Close(got.totalConcentration, nD * dd));
        QVERIFY(Close(got.rainRate, r));
        QVERIFY(Close(got.liquidWaterContent, lwc));
        QVERIFY(Close(got.reflectivity, z));
        QVERIFY(Close(got.reflectivityDbz, 10 * std::log10(z)));
        QVERIFY(Close(got.massWeightedDiameter, d));
        QVERIFY(std::abs(got.massSpectrumDeviation) < 1e-9);
        QVERIFY(Close(got.normalizedIntercept, nw));
        QVERIFY(Close(got.rainRateRatio, r / 2.0));
    }

    // Two classes, so that σm has a spread to show: the mass weights are
    // N D³ ΔD of each.
    void twoClassesSpread()
    {
        ClassMatrix counts;
        counts.set(18, 12, 40); // 1.5-1.75 mm at 2.8-3.2 m/s
        counts.set(22, 17, 10); // 3-3.5 mm, 4.8-5.6 m/s
        const double a = 54e-4;
        const Expected e = Work(counts, FixedArea, &a);
        const auto outcome = ComputeDropSizes(counts, 10.0, SamplingArea::Fixed(54));
        QVERIFY(outcome.values);
        QVERIFY(Close(outcome.values->massWeightedDiameter, e.dm));
        QVERIFY(Close(outcome.values->massSpectrumDeviation, e.sigma, 1e-9));
        QVERIFY(e.sigma > 0.5);
        QVERIFY(Close(outcome.values->normalizedIntercept, e.nw));
    }

    // A gamma distribution of known Dm and Nw, turned into counts here: the
    // function gives what the test's own sum over the classes gives, and
    // that lies within the classes' discretisation of the known values.
    void gammaRecoversDmAndNw_data()
    {
        QTest::addColumn<double>("dm");
        QTest::addColumn<double>("nw");
        QTest::addColumn<double>("mu");
        QTest::newRow("drizzle-like, Dm 0.9 mm") << 0.9 << 20000.0 << 5.0;
        QTest::newRow("stratiform, Dm 1.5 mm") << 1.5 << 8000.0 << 3.0;
        QTest::newRow("convective, Dm 2.2 mm") << 2.2 << 3000.0 << 2.0;
    }
    void gammaRecoversDmAndNw()
    {
        QFETCH(double, dm);
        QFETCH(double, nw);
        QFETCH(double, mu);
        const double a = 500e-4; // large, so that rounding to whole drops stays small
        ClassMatrix counts;
        for (int k = 1; k <= 21; ++k) {
            const double d = Diameters.centre(k);
            const int j = VelocityClassOfDrop(d);
            // Seven tenths in the drop's class, the rest one slower.
            const double all = Gamma(d, nw, dm, mu) * a * Dt * Diameters.width[k - 1];
            counts.set(j, k, static_cast<int>(std::lround(0.7 * all * Velocities.centre(j))));
            if (j > 1)
                counts.set(j - 1, k, static_cast<int>(std::lround(0.3 * all * Velocities.centre(j - 1))));
        }
        const Expected e = Work(counts, FixedArea, &a);
        const auto outcome = ComputeDropSizes(counts, 5.0, SamplingArea::Fixed(500));
        QVERIFY(outcome.values);
        const DropSizeValues& got = *outcome.values;
        QVERIFY(Close(got.massWeightedDiameter, e.dm, 1e-10));
        QVERIFY(Close(got.normalizedIntercept, e.nw, 1e-10));
        QVERIFY(Close(got.totalConcentration, e.nt, 1e-10));
        QVERIFY(Close(got.liquidWaterContent, e.lwc, 1e-10));
        QVERIFY(Close(got.reflectivity, e.z, 1e-10));
        QVERIFY(Close(got.rainRate, e.r, 1e-10));
        QVERIFY(Close(got.massSpectrumDeviation, e.sigma, 1e-9));
        // The classes are 0.125-1 mm wide and their centres stand for them.
        QVERIFY2(Close(got.massWeightedDiameter, dm, 0.02), qPrintable(QString::number(got.massWeightedDiameter)));
        QVERIFY2(Close(got.normalizedIntercept, nw, 0.08), qPrintable(QString::number(got.normalizedIntercept)));
        // σm of the gamma distribution is Dm / √(4 + μ).
        QVERIFY2(Close(got.massSpectrumDeviation, dm / std::sqrt(4 + mu), 0.08),
                 qPrintable(QString::number(got.massSpectrumDeviation)));
    }

    // −1 marks a cell that was not measured: it is left out and counted.
    void unmeasuredAndEmpty_data()
    {
        QTest::addColumn<QList<int>>("minusOne");   // cell numbers holding −1
        QTest::addColumn<QList<int>>("drops");      // cell numbers holding 5 drops
        QTest::addColumn<bool>("hasValues");
        QTest::addColumn<int>("unmeasured");
        QTest::newRow("empty interval") << QList<int>{} << QList<int>{} << false << 0;
        QTest::newRow("drops only in hidden cells") << QList<int>{} << QList<int>{22, 28 * 32 + 1} << false << 0;
        QTest::newRow("only -1 in a shown cell") << QList<int>{1} << QList<int>{} << false << 1;
        QTest::newRow("-1 beside drops") << QList<int>{33, 5 * 32 + 10} << QList<int>{3 * 32 + 7} << true << 2;
        QTest::newRow("-1 in hidden cells is not counted")
            << QList<int>{22, 32, 27 * 32 + 1, 1024} << QList<int>{10 * 32 + 12} << true << 0;
    }
    void unmeasuredAndEmpty()
    {
        QFETCH(QList<int>, minusOne);
        QFETCH(QList<int>, drops);
        QFETCH(bool, hasValues);
        QFETCH(int, unmeasured);
        ClassMatrix counts, measuredOnly;
        for (int cell : drops) {
            counts.setCell(cell, 5);
            measuredOnly.setCell(cell, 5);
        }
        for (int cell : minusOne)
            counts.setCell(cell, -1);
        const auto outcome = ComputeDropSizes(counts, 1.0, SamplingArea::Fixed(54));
        QCOMPARE(outcome.unmeasuredCells, unmeasured);
        QCOMPARE(outcome.values.has_value(), hasValues);
        if (hasValues) {
            const double a = 54e-4;
            const Expected e = Work(measuredOnly, FixedArea, &a);
            QVERIFY(Close(outcome.values->rainRate, e.r));
            QVERIFY(Close(outcome.values->totalConcentration, e.nt));
            QCOMPARE(outcome.values->drops, 5 * drops.size());
        }
    }

    // Without an area there is nothing to divide by: no values, but the
    // unmeasured cells are still counted.
    void noAreaNoValues()
    {
        ClassMatrix counts;
        counts.set(15, 8, 12);
        counts.set(2, 2, -1);
        const auto outcome = ComputeDropSizes(counts, 1.0, SamplingArea{});
        QVERIFY(!outcome.values);
        QCOMPARE(outcome.unmeasuredCells, 1);
        QVERIFY(!ComputeDropSizes(counts, 1.0, SamplingArea::Beam(180, 2)).values);
    }

    void noRatioWithoutIntensity()
    {
        ClassMatrix counts;
        counts.set(15, 8, 12);
        const auto outcome = ComputeDropSizes(counts, 0.0, SamplingArea::Fixed(54));
        QVERIFY(outcome.values);
        QVERIFY(std::isnan(outcome.values->rainRateRatio));
        QVERIFY(outcome.values->rainRate > 0);
    }

    // A light sheet counts a drop of diameter D over L · (W − D/2).
    void effectiveArea_data()
    {
        QTest::addColumn<double>("length"); // mm
        QTest::addColumn<double>("width");  // mm
        QTest::addColumn<double>("d");      // mm
        QTest::addColumn<double>("area");   // m², worked by hand
        QTest::newRow("180 x 30, D 0") << 180.0 << 30.0 << 0.0 << 0.0054;
        QTest::newRow("180 x 30, D 1") << 180.0 << 30.0 << 1.0 << 0.00531;
        QTest::newRow("180 x 30, D 5.5") << 180.0 << 30.0 << 5.5 << 0.004905;
        QTest::newRow("100 x 10, D 6") << 100.0 << 10.0 << 6.0 << 0.0007;
    }
    void effectiveArea()
    {
        QFETCH(double, length);
        QFETCH(double, width);
        QFETCH(double, d);
        QFETCH(double, area);
        QVERIFY(Close(SamplingArea::Beam(length, width).squareMetres(d), area));
        QVERIFY(Close(SamplingArea::Fixed(54).squareMetres(d), 0.0054));
    }

    // The effective area enters N(D_i) and R class by class.
    void beamAreaPerClass()
    {
        ClassMatrix counts;
        counts.set(27, 21, 3);   // D 5.5 mm: A = 180 · 27.25 mm²
        counts.set(12, 5, 200);  // D 0.5625 mm: A = 180 · 29.71875 mm²
        struct Beam {
            double l, w;
        } beam{180, 30};
        const auto areaOf = [](double d, const void* ctx) {
            const auto* b = static_cast<const Beam*>(ctx);
            return b->l * (b->w - d / 2) * 1e-6;
        };
        const Expected e = Work(counts, areaOf, &beam);
        QVERIFY(Close(e.n[20], 3 / (180 * 27.25e-6 * Dt * 10.4 * 1.0)));
        const auto outcome = ComputeDropSizes(counts, 1.0, SamplingArea::Beam(180, 30));
        QVERIFY(outcome.values);
        for (int k = 1; k <= 21; ++k)
            QVERIFY(Close(outcome.values->numberConcentration[k - 1], e.n[k - 1]));
        QVERIFY(Close(outcome.values->rainRate, e.r));
        QVERIFY(Close(outcome.values->massWeightedDiameter, e.dm));
    }

    void areaProblems_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<double>("a");
        QTest::addColumn<double>("b");
        QTest::addColumn<bool>("fine");
        QTest::newRow("unset") << 0 << 0.0 << 0.0 << false;
        QTest::newRow("fixed 54 cm²") << 1 << 54.0 << 0.0 << true;
        QTest::newRow("fixed 0") << 1 << 0.0 << 0.0 << false;
        QTest::newRow("fixed negative") << 1 << -3.0 << 0.0 << false;
        QTest::newRow("fixed NaN") << 1 << std::nan("") << 0.0 << false;
        QTest::newRow("beam 180 x 30") << 2 << 180.0 << 30.0 << true;
        QTest::newRow("beam width 3 mm: no area for 6 mm") << 2 << 180.0 << 3.0 << false;
        QTest::newRow("beam width just over 3 mm") << 2 << 180.0 << 3.001 << true;
        QTest::newRow("beam length 0") << 2 << 0.0 << 30.0 << false;
    }
    void areaProblems()
    {
        QFETCH(int, kind);
        QFETCH(double, a);
        QFETCH(double, b);
        QFETCH(bool, fine);
        const SamplingArea area = kind == 0 ? SamplingArea{} : kind == 1 ? SamplingArea::Fixed(a) : SamplingArea::Beam(a, b);
        QCOMPARE(SamplingAreaProblem(area).isEmpty(), fine);
    }
};

QTEST_APPLESS_MAIN(TestDropSizes)
#include "tst_dropsizes.moc"
