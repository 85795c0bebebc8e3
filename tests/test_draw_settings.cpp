// "setting.ini" as one typed object: its options, and what a save writes and leaves.
#include "common/GbkText.h"
#include "draw/DrawSettings.h"
#include "platform/FileIo.h"
#include "platform/IniFile.h"
#include "tests/support/TestDir.h"

#include <QDir>
#include <QTest>

class DrawSettingsTest : public QObject {
    Q_OBJECT
private slots:
    void optionsAreExactTexts_data();
    void optionsAreExactTexts();
    void saveWritesWhatTheWindowEdits();
    void drawnCountsAreTheStagesOwn();
};

void DrawSettingsTest::optionsAreExactTexts_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<int>("choice"); // the choice's number, 0 for none
    QTest::addColumn<int>("rollPeriod");
    const QByteArray mode = keys().抽奖方式, display = keys().抽奖形式, speed = keys().抽奖速度;
    QTest::newRow("mode 1") << mode << QByteArray("1") << 1 << 0;
    QTest::newRow("mode 3") << mode << QByteArray("3") << 0 << 0;
    QTest::newRow("mode full-width 2") << mode << gbk(u"２") << 0 << 0;
    QTest::newRow("display 2") << display << QByteArray("2") << 2 << 0;
    QTest::newRow("display 02") << display << QByteArray("02") << 0 << 0;
    QTest::newRow("display empty") << display << QByteArray() << 0 << 0;
    QTest::newRow("speed 50") << speed << QByteArray("50") << 50 << 50;
    QTest::newRow("speed 200") << speed << QByteArray("200") << 200 << 200;
    // The window shows no speed; the stage rolls at the number the text spells.
    QTest::newRow("speed 150") << speed << QByteArray("150") << 0 << 150;
    QTest::newRow("speed 0100") << speed << QByteArray("0100") << 0 << 100;
    QTest::newRow("speed full-width 100") << speed << gbk(u"１００") << 0 << 100;
    QTest::newRow("speed in words") << speed << QByteArray("fast") << 0 << 0;
}

void DrawSettingsTest::optionsAreExactTexts()
{
    QFETCH(QByteArray, key);
    QFETCH(QByteArray, stored);
    QFETCH(int, choice);
    QFETCH(int, rollPeriod);
    TestDir d;
    QVERIFY(IniWriteKey(d.dir.settingsFile(), keys().抽奖, key, stored));
    const DrawSettings settings = DrawSettings::load(d.dir.settingsFile());
    const auto number = [](auto option) { return option ? int(*option) : 0; };
    QCOMPARE(number(settings.noRepeat), key == keys().抽奖方式 ? choice : 0);
    QCOMPARE(number(settings.display), key == keys().抽奖形式 ? choice : 0);
    QCOMPARE(number(settings.speed), key == keys().抽奖速度 ? choice : 0);
    QCOMPARE(settings.rollPeriodMs, rollPeriod);

    // A save writes a choice as the text it is read from, and no text for no choice.
    QVERIFY(settings.save(d.dir.settingsFile()));
    QCOMPARE(IniReadKey(d.dir.settingsFile(), keys().抽奖, key), stored);
}

void DrawSettingsTest::saveWritesWhatTheWindowEdits()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(IniWriteKey(ini, itemSection(3), keys().已抽名额, "6"));
    QVERIFY(IniWriteKey(ini, keys().抽奖, keys().抽奖速度, "150"));

    DrawSettings settings = defaults();
    settings.rows[2][RowColumn::名额] = "abc";
    settings.speed.reset();
    settings.rollPeriodMs = 75; // the stage's reading of the speed; no save writes it
    settings.drawn[2] = "1";    // the stage's count; no save writes it
    QVERIFY(settings.save(ini));

    const DrawSettings saved = DrawSettings::load(ini);
    QCOMPARE(saved.rows, settings.rows);
    QCOMPARE(saved.slogan, defaults().slogan);
    QVERIFY(saved.noRepeat == NoRepeatMode::AcrossItems && saved.display == DisplayMode::Name);
    QVERIFY(!saved.speed);
    QCOMPARE(saved.rollPeriodMs, 150);
    QCOMPARE(saved.drawn[2], QByteArray("6"));
    // As the stage holds item 3: the text that is no number reads as 0.
    QCOMPARE(saved.prizeItem(3).名额, qint16(0));
    QCOMPARE(saved.prizeItem(3).已抽名额, 6);
    QCOMPARE(saved.prizeItem(3).项目名称, gbk(u"二等奖"));
}

void DrawSettingsTest::drawnCountsAreTheStagesOwn()
{
    TestDir d;
    const QString ini = d.dir.settingsFile();
    QVERIFY(defaults().save(ini));
    for (int item = 1; item <= 5; ++item)
        QVERIFY(DrawSettings::writeDrawnCount(ini, item, item * 2));
    QCOMPARE(DrawSettings::load(ini).drawnCount(4), 8);

    QVERIFY(DrawSettings::deleteDrawnCounts(ini));
    QVERIFY(!ReadWholeFile(ini).contains(keys().已抽名额));
    QCOMPARE(DrawSettings::load(ini).rows, defaults().rows);

    // Where no file can be written, the first failure is told.
    TestDir blocked;
    QVERIFY(QDir().mkdir(blocked.dir.settingsFile()));
    QString why;
    QVERIFY(!DrawSettings::deleteDrawnCounts(blocked.dir.settingsFile(), &why));
    QVERIFY(!why.isEmpty());
}

QTEST_GUILESS_MAIN(DrawSettingsTest)
#include "test_draw_settings.moc"
