/*
 * Tests RandomSource. RandomInRange must stay within its two bounds in either order and over the
 * whole int range, and draws over 1..10 must pass a chi-square test. A source built with a seed
 * must repeat, while default-built or reseeded sources must give different streams.
 */
#include "platform/Random.h"

#include <QTest>

#include <climits>
#include <set>

class TestRandom : public QObject {
    Q_OBJECT

private slots:
    void staysInRange_data();
    void staysInRange();
    void uniformOverOneToTen();
    void seededSourceRepeatsAcrossRandomSeed();
    void defaultSourcesDiffer();
    void randomSeedChangesTheStream();
};

void TestRandom::staysInRange_data()
{
    QTest::addColumn<int>("lo");
    QTest::addColumn<int>("hi");
    QTest::addColumn<int>("min");
    QTest::addColumn<int>("max");
    // An empty register asks for (1, 0).
    QTest::newRow("empty register") << 1 << 0 << 0 << 1;
    QTest::newRow("one value") << 5 << 5 << 5 << 5;
    QTest::newRow("one participant") << 1 << 1 << 1 << 1;
    // 7 and 3 given the wrong way round still give every value from 3 to 7.
    QTest::newRow("reversed") << 7 << 3 << 3 << 7;
    QTest::newRow("negative") << -4 << 2 << -4 << 2;
    QTest::newRow("whole int range") << INT_MIN << INT_MAX << INT_MIN << INT_MAX;
}

void TestRandom::staysInRange()
{
    QFETCH(int, lo);
    QFETCH(int, hi);
    QFETCH(int, min);
    QFETCH(int, max);
    // A fixed seed makes any failure repeatable.
    RandomSource random(42);
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int v = random.RandomInRange(lo, hi);
        QVERIFY2(v >= min && v <= max, qPrintable(QString::number(v)));
        seen.insert(v);
    }
    // A small range is covered in full: neither bound is left out.
    if (qint64(max) - min < 10)
        QCOMPARE(qint64(seen.size()), qint64(max) - min + 1);
}

void TestRandom::uniformOverOneToTen()
{
    // Each draw is preceded by RandomSeed, so the even spread must survive the reseeding the draw
    // does.
    RandomSource random(20240101);
    constexpr int draws = 100000;
    int counts[10] = {};
    for (int i = 0; i < draws; ++i) {
        random.RandomSeed(); // as the draw calls it before every pick
        ++counts[random.RandomInRange(1, 10) - 1];
    }
    // 100000 draws over ten values expect 10000 each.
    const double expected = draws / 10.0;
    double chiSquare = 0;
    for (int c : counts)
        chiSquare += (c - expected) * (c - expected) / expected;
    // The 0.999 quantile of chi-square with 9 degrees of freedom.
    QVERIFY2(chiSquare < 27.88, qPrintable(QString::number(chiSquare)));
}

void TestRandom::seededSourceRepeatsAcrossRandomSeed()
{
    RandomSource a(7);
    RandomSource b(7);
    for (int i = 0; i < 100; ++i) {
        // Only b reseeds, yet both built with 7 stay equal, so RandomSeed leaves a seeded source's
        // stream alone.
        b.RandomSeed();
        QCOMPARE(a.RandomInRange(1, 1000000), b.RandomInRange(1, 1000000));
    }
}

void TestRandom::defaultSourcesDiffer()
{
    RandomSource a;
    RandomSource b;
    QList<int> fromA, fromB;
    for (int i = 0; i < 8; ++i) {
        fromA.append(a.RandomInRange(0, INT_MAX));
        fromB.append(b.RandomInRange(0, INT_MAX));
    }
    // Eight draws over 0..INT_MAX make an accidental match of both lists negligible.
    QVERIFY(fromA != fromB);
}

void TestRandom::randomSeedChangesTheStream()
{
    // A copy continues the same stream; RandomSeed on one of them takes it elsewhere.
    RandomSource a;
    // b starts as a copy of a, so any difference comes from RandomSeed alone.
    RandomSource b = a;
    b.RandomSeed();
    QList<int> fromA, fromB;
    for (int i = 0; i < 8; ++i) {
        fromA.append(a.RandomInRange(0, INT_MAX));
        fromB.append(b.RandomInRange(0, INT_MAX));
    }
    QVERIFY(fromA != fromB);
}

QTEST_GUILESS_MAIN(TestRandom)
#include "test_random.moc"
