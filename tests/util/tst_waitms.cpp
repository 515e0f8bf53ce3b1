#include "util/WaitMs.h"

#include <QTest>

#include <vector>

using namespace tropolux;

namespace {

// A clock that plays back given readings, then stays at the last one, and
// counts what the pause asked of it.
struct ScriptedClock {
    std::vector<double> readings;
    std::size_t next = 0;
    int pumps = 0;
    int sleeps = 0;

    WaitHooks hooks()
    {
        WaitHooks h;
        h.secondsSinceMidnight = [this] {
            const double now = readings.at(std::min(next, readings.size() - 1));
            ++next;
            return now;
        };
        h.pumpEvents = [this](std::int32_t) { ++pumps; };
        h.sleep = [this](std::int32_t) { ++sleeps; };
        return h;
    }
    // Clock readings taken after the start reading.
    int polls() const { return static_cast<int>(next) - 1; }
};

} // namespace

class TestWaitMs : public QObject {
    Q_OBJECT

private slots:
    void endsAtFirstReadingReachingTheLength_data()
    {
        QTest::addColumn<int>("milliseconds");
        QTest::addColumn<std::vector<double>>("readings");
        QTest::addColumn<int>("polls");
        QTest::newRow("zero: one poll") << 0 << std::vector<double>{100.0, 100.0} << 1;
        QTest::newRow("negative: one poll") << -5 << std::vector<double>{100.0, 100.0} << 1;
        QTest::newRow("1500 ms is 1.5 s, not 1 s") << 1500 << std::vector<double>{10.0, 10.5, 11.0, 11.49, 11.5, 12.0} << 4;
        QTest::newRow("exactly the length ends it") << 1000 << std::vector<double>{10.0, 10.999, 11.0} << 2;
        // Readings that binary fractions hold exactly, so that the elapsed
        // time is what the digits say.
        QTest::newRow("across midnight") << 1000 << std::vector<double>{86399.5, 86399.75, 0.25, 0.4921875, 0.5, 0.75} << 4;
        QTest::newRow("midnight at the first poll") << 1000 << std::vector<double>{86399.5, 0.125, 0.375, 0.5} << 3;
    }

    void endsAtFirstReadingReachingTheLength()
    {
        QFETCH(int, milliseconds);
        QFETCH(std::vector<double>, readings);
        QFETCH(int, polls);
        for (Pumping pumping : {Pumping::No, Pumping::Yes}) {
            ScriptedClock clock{readings};
            WaitMs(milliseconds, pumping, clock.hooks());
            QCOMPARE(clock.polls(), polls);
            // Pumping happens once per poll, before the clock is read.
            QCOMPARE(clock.pumps, pumping == Pumping::Yes ? polls : 0);
        }
    }

    void pumpsBeforeEachReadingAndNeverSpinsBlind()
    {
        ScriptedClock clock{{5.0, 5.2, 5.4, 5.6}};
        std::vector<std::size_t> readingsSeenAtPump;
        std::vector<std::int32_t> budgets;
        WaitHooks hooks = clock.hooks();
        hooks.pumpEvents = [&](std::int32_t budget) {
            readingsSeenAtPump.push_back(clock.next);
            budgets.push_back(budget);
        };
        WaitMs(500, Pumping::Yes, hooks);
        QCOMPARE(readingsSeenAtPump, (std::vector<std::size_t>{1, 2, 3}));
        // The first pump never blocks; later ones may wait for what is left.
        QCOMPARE(budgets, (std::vector<std::int32_t>{0, 300, 100}));
    }

    void abandonEndsThePauseAtOnce()
    {
        ScriptedClock clock{{0.0, 0.1, 0.2, 0.3}};
        WaitHooks hooks = clock.hooks();
        int asked = 0;
        hooks.abandon = [&] { return ++asked == 2; };
        WaitMs(60000, Pumping::Yes, hooks);
        QCOMPARE(clock.pumps, 2);
        QCOMPARE(clock.polls(), 1);
    }

    void systemClockPauseIsNeverShorter()
    {
        // The real clock and Qt's event pump: a queued call runs inside the
        // pause, and the pause still lasts its length.
        const WaitHooks hooks = SystemWaitHooks();
        bool handled = false;
        QMetaObject::invokeMethod(this, [&] { handled = true; }, Qt::QueuedConnection);
        const double start = hooks.secondsSinceMidnight();
        WaitMs(120, Pumping::Yes);
        double elapsed = hooks.secondsSinceMidnight() - start;
        if (elapsed < 0)
            elapsed += 86400.0;
        QVERIFY(handled);
        QVERIFY2(elapsed >= 0.12, qPrintable(QString::number(elapsed)));
    }
};


QTEST_GUILESS_MAIN(TestWaitMs)
#include "tst_waitms.moc"
