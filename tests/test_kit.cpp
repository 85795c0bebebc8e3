/*
 * Exercises the widget kit through QtTest: each private slot of TestKit builds components alone or
 * through buildForm from a ComponentSpec table, drives them with synthetic mouse, key and
 * input-method events or direct calls, then checks signals, state, geometry and rendered pixels.
 * The helpers in the anonymous namespace make the inputs (PNG bytes, a painted background, an
 * icon, committed text, winners lists) and measure output by rendering a widget onto a transparent
 * image. StageFixture gives most tests a 960 × 540 window built from kTable, so a test only looks
 * components up by name. Slots with a _data twin run once per row added there and read it with
 * QFETCH. Message-box and file-dialog tests queue their checks with zero-delay timers, because the
 * dialog call blocks in its own modal loop.
 */
#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/ChoiceboxEx.h"
#include "kit/EditboxEx.h"
#include "kit/Form.h"
#include "kit/LabelEx.h"
#include "kit/MinutesboxEx.h"
#include "kit/PictureEx.h"
#include "kit/QtDialogs.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/SelectthefolderEx.h"
#include "kit/Timer.h"
#include "kit/WindowEx.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <cmath>
#include <functional>

using namespace Qt::StringLiterals;
using Button = WindowEx::CaptionButton;

namespace {

// Encodes a solid-colour image of the given size as PNG in memory, giving tests picture-file bytes
// with a known colour at every pixel, e.g. pngBytes({200, 200}, Qt::red) for a button face.
QByteArray pngBytes(QSize size, QColor color)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(color);
    QByteArray bytes;
    // The buffer writes into bytes, so after save the returned array holds the encoded file.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    img.save(&buffer, "PNG");
    return bytes;
}

// A festive stand-in for the stage's background: red with gold rays.
QImage festiveBackground(QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    // Gradient centred at half the width and 40 % of the height with radius 0.7 × width; for 960 ×
    // 540 that is (480, 216) with radius 672.
    QRadialGradient g(size.width() / 2.0, size.height() * 0.4, size.width() * 0.7);
    g.setColorAt(0, QColor(214, 40, 36));
    g.setColorAt(1, QColor(110, 0, 10));
    p.fillRect(img.rect(), g);
    p.setPen(QPen(QColor(255, 200, 80, 70), 3));
    // 24 rays at π/12 steps cover the full circle; at 900 px each outruns the farthest corner of a
    // 960 × 540 image (about 579 px from (480, 216)), so every ray runs off an edge.
    // rendersSkinned paints this again and compares pixels, so each call must give the same image.
    for (int i = 0; i < 24; ++i)
        p.drawLine(QPointF(size.width() / 2.0, size.height() * 0.4),
                   QPointF(size.width() / 2.0 + 900 * std::cos(i * M_PI / 12),
                           size.height() * 0.4 + 900 * std::sin(i * M_PI / 12)));
    return img;
}

// A 32 × 32 title icon: a filled circle inset 3 px on a transparent ground.
QImage icon32()
{
    QImage img(32, 32, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(255, 200, 60));
    p.setPen(QPen(QColor(150, 40, 0), 2));
    p.drawEllipse(QRectF(3, 3, 26, 26));
    return img;
}

// Text arrives the way an input method commits Chinese.
void commitText(QWidget* w, const QString& text)
{
    // Only a commit string, no preedit, so the widget receives finished text without key events;
    // this is how tests type characters that have no key.
    QInputMethodEvent commit;
    commit.setCommitString(text);
    QApplication::sendEvent(w, &commit);
}

// Renders a widget without its window background, so unpainted pixels stay transparent.
QImage renderAlone(QWidget* w)
{
    // Cleared to transparent, so any pixel with alpha above zero afterwards was painted by the
    // widget.
    QImage img(w->size(), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    // Empty render flags leave out both the window background and the children, so only the
    // widget's own painting lands in the image.
    w->render(&img, {}, {}, QWidget::RenderFlags());
    return img;
}

// How many pixel rows of the widget carry any paint.
int inkRows(QWidget* w)
{
    const QImage img = renderAlone(w);
    int rows = 0;
    // Stops at the first painted pixel of each row; the count tracks text height, e.g. two lines
    // of text cover about twice the rows of one.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0) {
                ++rows;
                break;
            }
    return rows;
}

// A round's winners list as the stage paints it: the title, the names, the closing line.
QString winnersList(const QStringList& names, const QString& itemName, bool closed = true)
{
    // Each name follows a blank line (two newlines); a closed list ends with a line whose %1 is
    // the number of names and %2 the item name, e.g. 3 names give %1 = 3.
    QString text = u"本次中奖名单"_s;
    for (const QString& name : names)
        text += u"\n\n"_s + name;
    if (closed)
        text += u"\n\n   恭喜以上%1位荣获%2。"_s.arg(names.size()).arg(itemName);
    return text;
}

// Cycles a pool of seven names, so 10 names repeat the first three; a non-empty longName replaces
// the middle entry, index 12 of 25.
QStringList sampleNames(int count, const QString& longName = {})
{
    const QStringList pool = {u"王伟"_s, u"李秀英"_s, u"张敏"_s, u"欧阳晓东"_s,
                              u"陈静"_s, u"刘嘉怡"_s, u"杨洋"_s};
    QStringList names;
    for (int i = 0; i < count; ++i)
        names << pool[i % pool.size()];
    if (!longName.isEmpty())
        names[count / 2] = longName;
    return names;
}

// A small stage-like form, topmost first.
const ComponentSpec kTable[] = {
    {ComponentKind::Timer, u"时钟3"},
    {ComponentKind::LabelEx, u"标签EX_查看榜单", 820, 480, 70, 45, u"查看\r\n榜单", {u"宋体", 15}},
    {ComponentKind::ChoiceboxEx, u"选择框EX1", 57, 419, 280, 25, u"特等奖：笔记本电脑", {u"宋体", 15}},
    {ComponentKind::ChoiceboxEx, u"选择框EX2", 57, 449, 280, 25, u"一等奖：平板电脑", {u"宋体", 15}},
    {ComponentKind::RadiobuttonsEx,
     u"单选框EX1",
     190,
     166,
     140,
     40,
     u" 特等奖(0/1)",
     {u"新宋体", 16, true},
     true,
     1},
    {ComponentKind::RadiobuttonsEx,
     u"单选框EX2",
     190,
     212,
     140,
     40,
     u" 一等奖(0/4)",
     {u"新宋体", 16, true},
     true,
     1},
    {ComponentKind::RadiobuttonsEx,
     u"单选框EX3",
     190,
     258,
     140,
     40,
     u" 二等奖(0/8)",
     {u"新宋体", 16, true},
     true,
     1},
    {ComponentKind::RadiobuttonsEx,
     u"单选框EX9",
     30,
     166,
     140,
     40,
     u" 另一组",
     {u"新宋体", 16, true},
     true,
     2},
    {ComponentKind::EditboxEx,
     u"编辑框EX_榜单",
     620,
     120,
     180,
     300,
     u"  幸运星榜单",
     {u"宋体", 16, true},
     false},
    {ComponentKind::LabelEx, u"标签EX_幸运星", 420, 400, 120, 40, u"幸运星", {u"微软雅黑", 20, true}},
    {ComponentKind::ButtonEx, u"按钮EX_开始", 435, 450, 90, 90, u"开始", {u"微软雅黑", 16, true}},
    {ComponentKind::LabelEx, u"标签EX_过度状态", 435, 450, 90, 90, u"正在\r\n抽奖", {u"微软雅黑", 28, true}},
    {ComponentKind::ButtonEx, u"按钮EX_暂停", 435, 450, 90, 90, u"", {}, false},
    {ComponentKind::PictureEx, u"图片框EX_照片", 388, 170, 184, 220},
    {ComponentKind::LabelEx, u"标签EX1", 330, 60, 300, 60, u"幸 运 大 抽 奖", {u"微软雅黑", 26, true}},
};

// A settings-like form: radios on the pages of a tab control, a label in a group box.
// clang-format off
const ComponentSpec kContainerTable[] = {
    {ComponentKind::SelectthefolderEx, u"选择夹EX1", 30, 245, 400, 75, u"形式|方式|速度"},
    {ComponentKind::RadiobuttonsEx, u"单选框EX_姓名", 30, 35, 120, 30, u"  按姓名抽", {}, true, 1, u"选择夹EX1", 0},
    {ComponentKind::RadiobuttonsEx, u"单选框EX_照片", 170, 35, 100, 30, u"  按照片抽", {}, true, 1, u"选择夹EX1", 0},
    {ComponentKind::RadiobuttonsEx, u"单选框EX_单项奖", 35, 35, 160, 30, u"  单项奖", {}, true, 2, u"选择夹EX1", 1},
    {ComponentKind::RadiobuttonsEx, u"单选框EX_全部奖项", 220, 35, 165, 30, u"  全部奖项", {}, true, 2, u"选择夹EX1", 1},
    {ComponentKind::RadiobuttonsEx, u"单选框EX_较快", 300, 35, 60, 30, u"  较快", {}, true, 3, u"选择夹EX1", 2},
    {ComponentKind::MinutesboxEx, u"分组框EX1", 20, 40, 200, 150, u"导入"},
    {ComponentKind::LabelEx, u"标签EX1", 10, 30, 100, 30, u"进度", {}, true, 0, u"分组框EX1"},
    {ComponentKind::GroupBox, u"分组框1", 240, 40, 200, 150, u"框"},
    {ComponentKind::Label, u"标签1", 10, 30, 100, 30, u"说明", {}, true, 0, u"分组框1"},
};
// clang-format on

struct StageFixture {
    // Declared before form, so the window exists when buildForm parents components to it, and form
    // is destroyed before the window that owns the widgets.
    WindowEx window;
    Form form;
    // Size, title, icon, background and caption buttons are set before buildForm runs;
    // captionButtons and rendersSkinned rely on the 960 × 540 size and the four buttons.
    StageFixture()
    {
        window.resize(960, 540);
        window.setTitle(gbk(u"澜岫抽奖器"));
        window.setTitleIcon(icon32());
        window.setBackground(festiveBackground({960, 540}));
        // This order gives the numbers captionButtonRect takes: Custom is 1, Minimise 2, Maximise
        // 3, Close 4, as captionButtons_data expects.
        window.setCaptionButtons({Button::Custom, Button::Minimise, Button::Maximise, Button::Close});
        form = buildForm(&window, kTable);
    }
    // Looks a component up by name and kind; asking for the wrong kind yields null, as
    // buildFormPlacesTheTable checks.
    template <class T> T* get(const char16_t* name) { return form.get<T>(QString::fromUtf16(name)); }
};

// Runs `act` on the message box once it is up, from inside its modal loop.
void onMessageBox(QObject* context, std::function<void(QMessageBox*)> act)
{
    // A zero-delay single shot fires from the event loop that the blocking dialog call runs, so
    // act sees the box once it is modal. While the active modal widget is not a message box, the
    // timer is armed again, polling until one appears; context ties each shot to the test object.
    QTimer::singleShot(0, context, [context, act] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget()))
            act(box);
        else
            onMessageBox(context, act);
    });
}

} // namespace

// Each private slot is one test case that QtTest runs in declaration order; a slot named X_data
// supplies the rows for X.
class TestKit : public QObject {
    Q_OBJECT
private slots:
    void timerPeriodRule_data();
    void timerPeriodRule();
    void timerSamePeriodDoesNotRestart();
    void timerTicksUntilStopped();

    void kitFont_data();
    void kitFont();
    void buildFormPlacesTheTable();
    void buildFormStacksFirstRowOnTop();
    void buildFormGroupOutlivesForm();
    void buildFormPlacesIntoContainers();
    void tabsShowOnePageAtATime();

    void radioGroupChecksExclusively();
    void disabledRadioIgnoresClicks();
    void radioReleaseOutsideDoesNothing();
    void radiosOfAGroupReadAtOneSize();
    void radiosOfUnequalWidthsReadAtOneSize_data();
    void radiosOfUnequalWidthsReadAtOneSize();
    void choiceboxTogglesOnClick();
    void buttonClicksOnReleaseInside();
    void keysActivateTheFocusedControl_data();
    void keysActivateTheFocusedControl();
    void controlsAreAnnouncedAsTheirKind_data();
    void controlsAreAnnouncedAsTheirKind();

    void labelCaptionKeepsGbk();
    void labelTextFitsItsRect();
    void labelTextGrowsWithItsForm();
    void labelTextStaysAboveTheWindowEdge();
    void labelTextShiftMovesOnlyThePaint();
    void winnersListShowsEveryLine_data();
    void winnersListShowsEveryLine();
    void nameReadsOnOneLine_data();
    void nameReadsOnOneLine();
    void editTextRoundTrip_data();
    void editTextRoundTrip();
    void editTypedLinesReadAsCrLf();
    void longReadOnlyTextIsShownInPieces();
    void buttonFaceByState_data();
    void buttonFaceByState();
    void singleLineEditTakesTypingAndPaste();
    void singleLineEditCentresAndFitsItsLine();

    void pictureDecodesAndClears();
    void pictureShowsTheLatestOfQuickChanges();

    void captionButtons_data();
    void captionButtons();
    void captionButtonReleasedElsewhere();
    void captionButtonsAreNotChildren();
    void surfaceMouseGestures();
    void titleBarDragMovesWindow();
    void rendersSkinned();

    void messageBox_data();
    void messageBox();
    void messageBoxGrowsWithItsWindow();
    void fileDialogSpeaksChinese();
    void messageTextWidthGrowsWithItsFont();
};

// ---- Timer

void TestKit::timerPeriodRule_data()
{
    // A row lists the periods written in order, then whether the inner QTimer must be running and
    // what period() must read afterwards.
    QTest::addColumn<QList<int>>("writes");
    QTest::addColumn<bool>("running");
    QTest::addColumn<int>("interval");

    QTest::newRow("never written") << QList<int>{} << false << 0;
    QTest::newRow("positive starts") << QList<int>{100} << true << 100;
    QTest::newRow("zero stops") << QList<int>{100, 0} << false << 0;
    QTest::newRow("negative stops") << QList<int>{100, -5} << false << -5;
    QTest::newRow("new value takes over") << QList<int>{100, 200} << true << 200;
    QTest::newRow("restart after stop") << QList<int>{100, 0, 100} << true << 100;
    // Writing zero to a timer that never ran leaves it stopped and reading 0.
    QTest::newRow("zero twice") << QList<int>{0, 0} << false << 0;
}

void TestKit::timerPeriodRule()
{
    QFETCH(QList<int>, writes);
    QFETCH(bool, running);
    QFETCH(int, interval);

    Timer timer;
    for (int ms : writes)
        timer.setPeriod(ms);
    QCOMPARE(timer.period(), interval); // the last value written, also when it stops
    // The Timer's own QTimer is reached as a child object; the checks below assume findChild's
    // first QTimer child is the one doing the timing.
    auto* inner = timer.findChild<QTimer*>();
    QVERIFY(inner);
    QCOMPARE(inner->isActive(), running);
    if (running) {
        QCOMPARE(inner->interval(), interval);
        // The run must use Qt::PreciseTimer; interval and type are checked only while active.
        QCOMPARE(inner->timerType(), Qt::PreciseTimer);
    }
}

void TestKit::timerSamePeriodDoesNotRestart()
{
    Timer timer;
    timer.setPeriod(10000);
    auto* inner = timer.findChild<QTimer*>();
    // After 60 ms of a 10000 ms period an untouched timer has at most 9940 ms left; a restart by
    // the second identical write would put it back near 10000.
    QTest::qWait(60);
    timer.setPeriod(10000);
    QVERIFY(inner->isActive());
    QVERIFY2(inner->remainingTime() <= 9940, "rewriting the same period restarted the timer");

    // A different period does restart: 20000 ms leaves more than 19000 ms.
    timer.setPeriod(20000);
    QVERIFY(inner->remainingTime() > 19000);
}

void TestKit::timerTicksUntilStopped()
{
    Timer timer;
    QSignalSpy ticks(&timer, &Timer::tick);
    timer.setPeriod(10);
    // At 10 ms per tick, QTRY_VERIFY waits until at least three ticks are recorded.
    QTRY_VERIFY(ticks.count() >= 3);
    timer.setPeriod(0);
    const auto seen = ticks.count();
    // At the old rate 50 ms would allow about five more ticks; after period 0 the count must not
    // move.
    QTest::qWait(50);
    QCOMPARE(ticks.count(), seen);
}

// ---- Fonts and forms

void TestKit::kitFont_data()
{
    QTest::addColumn<QString>("face"); // empty: the default face
    QTest::addColumn<int>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<QString>("family");
    QTest::addColumn<int>("pixels");

    // Chinese face names map onto the two Noto CJK families, the default face onto the sans one; a
    // face outside the mapping is kept as given.
    const QString serif = u"Noto Serif CJK SC"_s, sans = u"Noto Sans CJK SC"_s;
    // In every row pixels equal points × 4 / 3 rounded to nearest: 15 → 20, 16 → 21.33 → 21, 26 →
    // 34.67 → 35, 58 → 77.33 → 77.
    QTest::newRow("宋体 15") << u"宋体"_s << 15 << false << serif << 20;
    QTest::newRow("新宋体 16 bold") << u"新宋体"_s << 16 << true << serif << 21;
    QTest::newRow("微软雅黑 58 bold") << u"微软雅黑"_s << 58 << true << sans << 77;
    QTest::newRow("微软雅黑 26") << u"微软雅黑"_s << 26 << false << sans << 35;
    QTest::newRow("default 9") << QString() << 9 << false << sans << 12;
    QTest::newRow("other face kept") << u"DejaVu Sans"_s << 12 << false << u"DejaVu Sans"_s << 16;
}

void TestKit::kitFont()
{
    QFETCH(QString, face);
    QFETCH(int, points);
    QFETCH(bool, bold);
    QFETCH(QString, family);
    QFETCH(int, pixels);

    // The u16string outlives the kitFont call, so the c_str pointer held by the spec stays valid;
    // a null face passes nullptr instead.
    const std::u16string faceText = face.toStdU16String();
    const QFont font = ::kitFont({face.isNull() ? nullptr : faceText.c_str(), points, bold});
    // value(0) yields an empty string when no family is set, so a missing family fails the
    // comparison rather than indexing out of range.
    QCOMPARE(font.families().value(0), family);
    QCOMPARE(font.pixelSize(), pixels);
    QCOMPARE(font.bold(), bold);
}

void TestKit::buildFormPlacesTheTable()
{
    StageFixture stage;
    const Form& form = stage.form;

    // The form keeps one object per row in table order; each must carry the row's name, be found
    // by it, and be parented to the window.
    QCOMPARE(form.inOrder().size(), qsizetype(std::size(kTable)));
    for (qsizetype i = 0; i < form.inOrder().size(); ++i) {
        const ComponentSpec& row = kTable[i];
        QObject* object = form.inOrder()[i];
        QCOMPARE(object->objectName(), QString::fromUtf16(row.name));
        QCOMPARE(form.find(object->objectName()), object);
        QCOMPARE(object->parent(), &stage.window);
        auto* widget = qobject_cast<QWidget*>(object);
        // Only the Timer row yields a non-widget; geometry, font and visibility are checked for
        // the widget rows.
        QCOMPARE(widget == nullptr, row.kind == ComponentKind::Timer);
        if (!widget)
            continue;
        QCOMPARE(widget->geometry(), QRect(row.x, row.y, row.w, row.h));
        // Expected fonts come from the same kitFont call on the row's font spec, compared by pixel
        // size and families.
        QCOMPARE(widget->font().pixelSize(), ::kitFont(row.font).pixelSize());
        QCOMPARE(widget->font().families(), ::kitFont(row.font).families());
        QCOMPARE(widget->isHidden(), !row.shown);
    }

    QVERIFY(stage.get<Timer>(u"时钟3"));
    QCOMPARE(stage.get<Timer>(u"时钟3")->period(), 0);
    QCOMPARE(stage.get<LabelEx>(u"标签EX_查看榜单")->caption(), gbk(u"查看\r\n榜单"));
    // 15 points read 20 px and 26 points 35 px, matching kitFont_data.
    QCOMPARE(stage.get<LabelEx>(u"标签EX_查看榜单")->font().pixelSize(), 20);
    QCOMPARE(stage.get<LabelEx>(u"标签EX1")->font().pixelSize(), 35);
    QCOMPARE(stage.get<RadiobuttonsEx>(u"单选框EX1")->caption(), gbk(u" 特等奖(0/1)"));
    QVERIFY(stage.get<RadiobuttonsEx>(u"单选框EX1")->font().bold());
    QCOMPARE(stage.get<ChoiceboxEx>(u"选择框EX2")->caption(), gbk(u"一等奖：平板电脑"));
    QCOMPARE(stage.get<EditboxEx>(u"编辑框EX_榜单")->text(), gbk(u"  幸运星榜单"));
    // QFontInfo reports the resolved font of the inner editor: 16 points at 21 px.
    QCOMPARE(QFontInfo(stage.get<EditboxEx>(u"编辑框EX_榜单")->editor()->font()).pixelSize(), 21);
    QCOMPARE(stage.get<ButtonEx>(u"按钮EX_开始")->caption(), gbk(u"开始"));
    QVERIFY(!stage.get<LabelEx>(u"按钮EX_开始")); // looked up by the wrong kind

    // Hidden rows stay hidden when the window shows; the others come up with it.
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    QVERIFY(!stage.get<ButtonEx>(u"按钮EX_暂停")->isVisible());
    QVERIFY(!stage.get<EditboxEx>(u"编辑框EX_榜单")->isVisible());
    QVERIFY(stage.get<ButtonEx>(u"按钮EX_开始")->isVisible());
    QVERIFY(stage.get<PictureEx>(u"图片框EX_照片")->isVisible());
}

void TestKit::buildFormStacksFirstRowOnTop()
{
    StageFixture stage;
    auto* start = stage.get<ButtonEx>(u"按钮EX_开始");
    auto* status = stage.get<LabelEx>(u"标签EX_过度状态");
    auto* pause = stage.get<ButtonEx>(u"按钮EX_暂停");
    // (480, 495) lies inside the 90 × 90 square at (435, 450) shared by the start button, the
    // status label and the pause button.
    const QPoint spot(480, 495);

    // The start row precedes the status row in kTable, so it is on top at that point.
    QCOMPARE(stage.window.childAt(spot), start);
    start->hide();
    QCOMPARE(stage.window.childAt(spot), status);
    pause->show();
    QCOMPARE(stage.window.childAt(spot), status); // Pause lies below the status label
    status->hide();
    QCOMPARE(stage.window.childAt(spot), pause);

    // Qt paints later children over earlier ones: the first row must come last.
    const QObjectList children = stage.window.children();
    QVERIFY(children.indexOf(start) > children.indexOf(status));
    QVERIFY(children.indexOf(status) > children.indexOf(pause));
}

void TestKit::buildFormGroupOutlivesForm()
{
    WindowEx window;
    // The form is dropped at once; the radios must still check exclusively.
    buildForm(&window, std::span(kTable).subspan(4, 3));
    auto* r1 = window.findChild<RadiobuttonsEx*>(u"单选框EX1"_s);
    auto* r2 = window.findChild<RadiobuttonsEx*>(u"单选框EX2"_s);
    auto* r3 = window.findChild<RadiobuttonsEx*>(u"单选框EX3"_s);
    r1->setChecked(true);
    delete r2; // a radio deleted on its own leaves the others working
    r3->setChecked(true);
    // Checking r3 cleared r1, so the group still links the remaining radios after both the form
    // and r2 are gone.
    QVERIFY(!r1->isChecked());
    QVERIFY(r3->isChecked());
}

void TestKit::buildFormPlacesIntoContainers()
{
    WindowEx window;
    window.resize(460, 460);
    // Rows naming a container and page are placed inside it; rows without one land on the window.
    const Form form = buildForm(&window, kContainerTable);
    auto* tabs = form.get<SelectthefolderEx>(u"选择夹EX1"_s);
    QVERIFY(tabs);
    // The caption split at '|' gives three pages, page 2 captioned 速度.
    QCOMPARE(tabs->count(), 3);
    QCOMPARE(tabs->pageCaption(2), gbk(u"速度"));
    for (const ComponentSpec& row : kContainerTable) {
        auto* w = form.get<QWidget>(QString::fromUtf16(row.name));
        QCOMPARE(w->geometry(), QRect(row.x, row.y, row.w, row.h)); // within the container
        if (!row.container)
            QCOMPARE(w->parentWidget(), &window);
        else if (QStringView(row.container) == u"选择夹EX1")
            QCOMPARE(w->parentWidget(), tabs->page(row.page));
        else
            QCOMPARE(w->parentWidget(), form.get<QWidget>(QString::fromUtf16(row.container)));
    }
    QCOMPARE(form.get<MinutesboxEx>(u"分组框EX1"_s)->caption(), gbk(u"导入"));
    QCOMPARE(form.get<QGroupBox>(u"分组框1"_s)->title(), u"框"_s);

    // Radios of different pages are groups of their own.
    form.get<RadiobuttonsEx>(u"单选框EX_姓名"_s)->setChecked(true);
    form.get<RadiobuttonsEx>(u"单选框EX_单项奖"_s)->setChecked(true);
    // Checking 单选框EX_照片 clears only 单选框EX_姓名, its group-1 neighbour on page 0; 单选框EX_单项奖, in group
    // 2 on page 1, keeps its check.
    form.get<RadiobuttonsEx>(u"单选框EX_照片"_s)->setChecked(true);
    QVERIFY(!form.get<RadiobuttonsEx>(u"单选框EX_姓名"_s)->isChecked());
    QVERIFY(form.get<RadiobuttonsEx>(u"单选框EX_单项奖"_s)->isChecked());
}

void TestKit::tabsShowOnePageAtATime()
{
    WindowEx window;
    window.resize(460, 460);
    const Form form = buildForm(&window, kContainerTable);
    auto* tabs = form.get<SelectthefolderEx>(u"选择夹EX1"_s);
    auto* fast = form.get<RadiobuttonsEx>(u"单选框EX_较快"_s);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    // Page 0 is current at first, so its radios show and page 2's 单选框EX_较快 is hidden.
    QCOMPARE(tabs->currentIndex(), 0);
    QVERIFY(form.get<RadiobuttonsEx>(u"单选框EX_姓名"_s)->isVisible());
    QVERIFY(!fast->isVisible());

    QSignalSpy changed(tabs, &SelectthefolderEx::currentChanged);
    // Through the window, as a pointer clicks: the strip belongs to the tab control, not to
    // the page lying over it.
    const QPoint onTab = tabs->mapTo(&window, tabs->tabRect(2).center());
    // childAt must resolve the strip point to the tab control itself; if a page widget answered,
    // the click would never reach the tab bar.
    QCOMPARE(window.childAt(onTab), tabs);
    // Clicks go through the window handle so Qt routes them by position, as for a real pointer.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onTab);
    QCOMPARE(tabs->currentIndex(), 2);
    // Exactly one currentChanged signal for the switch to page 2.
    QCOMPARE(changed.size(), 1);
    QVERIFY(fast->isVisible());
    QVERIFY(!form.get<RadiobuttonsEx>(u"单选框EX_姓名"_s)->isVisible());
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, fast->mapTo(&window, fast->rect().center()));
    QVERIFY(fast->isChecked());

    // The current tab again, and the page below the strip, change nothing.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, onTab);
    // (5, height − 5) lies on the page area below the strip.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      tabs->mapTo(&window, QPoint(5, tabs->height() - 5)));
    QCOMPARE(tabs->currentIndex(), 2);
    QCOMPARE(changed.size(), 1);
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {},
                      tabs->mapTo(&window, tabs->tabRect(1).center()));
    // Clicking tab 1 switches again, and its radio 单选框EX_全部奖项 now shows.
    QCOMPARE(tabs->currentIndex(), 1);
    QVERIFY(form.get<RadiobuttonsEx>(u"单选框EX_全部奖项"_s)->isVisible());
}

// ---- Check boxes, radios, buttons

void TestKit::radioGroupChecksExclusively()
{
    StageFixture stage;
    auto* r1 = stage.get<RadiobuttonsEx>(u"单选框EX1");
    auto* r2 = stage.get<RadiobuttonsEx>(u"单选框EX2");
    auto* r3 = stage.get<RadiobuttonsEx>(u"单选框EX3");
    auto* other = stage.get<RadiobuttonsEx>(u"单选框EX9");
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));

    // 单选框EX9 is in group 2, so checking r1 in group 1 leaves it checked.
    other->setChecked(true);
    r1->setChecked(true);
    QVERIFY(r1->isChecked());
    QVERIFY(other->isChecked()); // another group is left alone

    QList<bool> checkedWhenClicked;
    // Records r2's state at the moment clicked fires, showing the radio is already checked when
    // handlers run.
    connect(r2, &RadiobuttonsEx::clicked, this, [&] { checkedWhenClicked << r2->isChecked(); });
    QTest::mouseClick(r2, Qt::LeftButton);
    QCOMPARE(checkedWhenClicked, QList<bool>{true});
    QVERIFY(!r1->isChecked());
    QVERIFY(r2->isChecked());
    QVERIFY(!r3->isChecked());
    QVERIFY(other->isChecked());

    // Clicking the checked radio again keeps it checked and still reports the click.
    QTest::mouseClick(r2, Qt::LeftButton);
    QCOMPARE(checkedWhenClicked, (QList<bool>{true, true}));

    r3->setChecked(true);
    QVERIFY(!r2->isChecked());
    // Unchecking r3 directly leaves the whole group unchecked; the group does not force one radio
    // on.
    r3->setChecked(false);
    QVERIFY(!r1->isChecked() && !r2->isChecked() && !r3->isChecked());
}

void TestKit::disabledRadioIgnoresClicks()
{
    StageFixture stage;
    auto* r1 = stage.get<RadiobuttonsEx>(u"单选框EX1");
    auto* r2 = stage.get<RadiobuttonsEx>(u"单选框EX2");
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));
    QSignalSpy clicks(r1, &RadiobuttonsEx::clicked);
    // The window's double-click spy shows whether input on a disabled control reaches the window.
    QSignalSpy surfaceClicks(&stage.window, &WindowEx::doubleClicked);
    r2->setChecked(true);

    r1->setEnabled(false);
    QTest::mouseClick(r1, Qt::LeftButton);
    QTest::mouseDClick(r1, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!r1->isChecked());
    QVERIFY(r2->isChecked());
    QCOMPARE(surfaceClicks.count(), 0); // nor does the click fall through to the window

    // Greyed: the disabled radio paints no gold.
    const QImage img = renderAlone(r1);
    bool anyGold = false;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const QColor c = img.pixelColor(x, y);
            // Gold means opaque with red above 200 and blue below 120; one such pixel fails the
            // test.
            anyGold |= c.alpha() > 200 && c.red() > 200 && c.blue() < 120;
        }
    QVERIFY(!anyGold);

    // Once re-enabled, a single click checks r1 and emits once.
    r1->setEnabled(true);
    QTest::mouseClick(r1, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QVERIFY(r1->isChecked());
}

void TestKit::radioReleaseOutsideDoesNothing()
{
    StageFixture stage;
    auto* r1 = stage.get<RadiobuttonsEx>(u"单选框EX1");
    QSignalSpy clicks(r1, &RadiobuttonsEx::clicked);
    QTest::mousePress(r1, Qt::LeftButton);
    // Released 5 px beyond the right edge, so the press ends outside and makes no click.
    QTest::mouseRelease(r1, Qt::LeftButton, {}, QPoint(r1->width() + 5, 5));
    QCOMPARE(clicks.count(), 0);
    QVERIFY(!r1->isChecked());
    // A release without its press (pressed elsewhere, dragged in) is no click either.
    QTest::mouseRelease(r1, Qt::LeftButton);
    QCOMPARE(clicks.count(), 0);
}

void TestKit::radiosOfAGroupReadAtOneSize()
{
    // The stage's five item radios: the longest caption would be painted smaller than the others.
    WindowEx window;
    window.resize(960, 540);
    const char16_t* const names[] = {u"单选框EX1", u"单选框EX2", u"单选框EX3", u"单选框EX4", u"单选框EX5"};
    const char16_t* const captions[] = {u" 特等奖(0/1)", u" 一等奖(0/4)", u" 二等奖(0/8)", u" 三等奖(0/12)",
                                        u" 鼓励奖(5/20)"};
    QList<ComponentSpec> table;
    // Five radios of group 1, 46 px apart from y 166 (166, 212, 258, 304, 350), each 140 × 40 with
    // the same bold face.
    for (int i = 0; i < 5; ++i)
        table.append({ComponentKind::RadiobuttonsEx,
                      names[i],
                      190,
                      166 + 46 * i,
                      140,
                      40,
                      captions[i],
                      {u"新宋体", 16, true},
                      true,
                      1});
    const Form form = buildForm(&window, table);
    QList<RadiobuttonsEx*> radios;
    for (const char16_t* name : names)
        radios << form.get<RadiobuttonsEx>(QString::fromUtf16(name));

    // The width left for the caption beside the indicator, from the kit's captionRect and
    // indicatorRect.
    const auto captionWidth = [](const RadiobuttonsEx* r) {
        return captionRect(r, indicatorRect(r)).width();
    };
    // Every radio of the group must share radios[0]'s pixel size, and each caption must fit its
    // room at that size.
    const int groupPx = radios[0]->captionFont().pixelSize();
    for (const RadiobuttonsEx* r : radios) {
        QCOMPARE(r->captionFont().pixelSize(), groupPx);
        QVERIFY(QFontMetrics(r->captionFont()).horizontalAdvance(gbkToText(r->caption())) <= captionWidth(r));
    }
    // Fitted alone, the first caption would be larger than the group's.
    const QFont alone =
        fitCaptions(scaledFont(radios[0]), captionWidth(radios[0]), {gbkToText(radios[0]->caption())});
    QVERIFY(alone.pixelSize() > groupPx);

    // A caption that no longer needs the room lets the whole group grow.
    radios[4]->setCaption(gbk(u" 鼓励奖(5/9)"));
    // Changing one caption refits the whole group: the untouched first radio grows and matches the
    // fifth.
    QVERIFY(radios[0]->captionFont().pixelSize() > groupPx);
    QCOMPARE(radios[0]->captionFont().pixelSize(), radios[4]->captionFont().pixelSize());
}

// The settings window's pages: a narrow radio's short caption is not made smaller to fit the
// longest caption of its group into its own narrow room.
void TestKit::radiosOfUnequalWidthsReadAtOneSize_data()
{
    QTest::addColumn<QList<int>>("widths");
    QTest::addColumn<QStringList>("captions");
    QTest::newRow("display") << QList<int>{120, 100, 100}
                             << QStringList{u"  按姓名抽(默认）"_s, u"  按照片抽"_s, u"  按备注抽"_s};
    QTest::newRow("no repeat") << QList<int>{160, 165}
                               << QStringList{u"  单项奖不重复"_s, u"  全部奖项不重复（默认）"_s};
    QTest::newRow("speed") << QList<int>{60, 100, 60}
                           << QStringList{u"  较慢"_s, u"  一般（默认）"_s, u"  较快"_s};
    QTest::newRow("one caption needs room")
        << QList<int>{60, 100, 60} << QStringList{u"  较慢"_s, u"  一般一般一般（默认）"_s, u"  较快"_s};
}

void TestKit::radiosOfUnequalWidthsReadAtOneSize()
{
    QFETCH(QList<int>, widths);
    QFETCH(QStringList, captions);
    WindowEx window;
    window.resize(460, 460);
    // All u16strings are built before table takes their c_str pointers, so no later append can
    // move storage table points at; texts lives until the test ends.
    QList<std::u16string> texts;
    for (const QString& caption : captions)
        texts << caption.toStdU16String();
    QList<ComponentSpec> table;
    // x advances by each width, placing the radios side by side, e.g. widths 60, 100, 60 start at
    // 0, 60 and 160.
    int x = 0;
    for (int i = 0; i < widths.size(); ++i) {
        table.append(
            {ComponentKind::RadiobuttonsEx, u"单选框", x, 35, widths[i], 30, texts[i].c_str(), {}, true, 1});
        x += widths[i];
    }
    buildForm(&window, table);
    // All rows share one name, so the radios are gathered with findChildren rather than looked up
    // in the form.
    const QList<RadiobuttonsEx*> radios = window.findChildren<RadiobuttonsEx*>();
    QCOMPARE(radios.size(), widths.size());

    // full is the radio's font at its unshrunk scale; px is the size the group settled on.
    const int full = QFontInfo(scaledFont(radios[0])).pixelSize();
    const int px = QFontInfo(radios[0]->captionFont()).pixelSize();
    // oneLargerFits starts true only when the group shrank, and stays true only if every caption
    // would still fit one pixel larger, which would mean the group shrank further than needed; an
    // unshrunk group passes at once.
    bool oneLargerFits = px < full;
    for (const RadiobuttonsEx* r : radios) {
        const QFont font = r->captionFont();
        QCOMPARE(QFontInfo(font).pixelSize(), px);
        const int room = captionRect(r, indicatorRect(r)).width();
        const QString caption = gbkToText(r->caption());
        QVERIFY(QFontMetrics(font).horizontalAdvance(caption) <= room);
        QFont larger = font;
        larger.setPixelSize(px + 1);
        oneLargerFits = oneLargerFits && QFontMetrics(larger).horizontalAdvance(caption) <= room;
    }
    QVERIFY2(!oneLargerFits, "the group is smaller than its captions need");
}

void TestKit::choiceboxTogglesOnClick()
{
    StageFixture stage;
    auto* box = stage.get<ChoiceboxEx>(u"选择框EX1");
    // toggled carries the new state: true after the first click, false after the second.
    QSignalSpy toggled(box, &ChoiceboxEx::toggled);
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(box->isChecked());
    QTest::mouseClick(box, Qt::LeftButton);
    QVERIFY(!box->isChecked());
    QCOMPARE(toggled.count(), 2);
    QCOMPARE(toggled[0][0].toBool(), true);
    QCOMPARE(toggled[1][0].toBool(), false);
    box->setChecked(false); // no change, no signal
    QCOMPARE(toggled.count(), 2);
    // A right click does not toggle.
    QTest::mouseClick(box, Qt::RightButton);
    QVERIFY(!box->isChecked());
}

void TestKit::buttonClicksOnReleaseInside()
{
    StageFixture stage;
    auto* start = stage.get<ButtonEx>(u"按钮EX_开始");
    QSignalSpy clicks(start, &ButtonEx::clicked);
    QTest::mouseClick(start, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    // A press then a release at (−3, −3), a release with no press, and a right click each leave
    // the count at one.
    QTest::mousePress(start, Qt::LeftButton);
    QTest::mouseRelease(start, Qt::LeftButton, {}, QPoint(-3, -3));
    QCOMPARE(clicks.count(), 1);
    QTest::mouseRelease(start, Qt::LeftButton);
    QCOMPARE(clicks.count(), 1);
    QTest::mouseClick(start, Qt::RightButton);
    QCOMPARE(clicks.count(), 1);
}

// Reached by Tab, the controls answer the keys as Qt's do; a click does not take the focus from
// the box being typed in.
void TestKit::keysActivateTheFocusedControl_data()
{
    QTest::addColumn<QString>("focused");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("activated"); // the control that reports a click
    QTest::addColumn<bool>("checked");      // the activated control's state after the key
    // Space clicks the focused control; Down from a checked radio moves to and clicks the next
    // radio of the group.
    QTest::newRow("Space on a radio") << u"单选框EX2"_s << int(Qt::Key_Space) << u"单选框EX2"_s << true;
    QTest::newRow("Down, the next radio of the group")
        << u"单选框EX1"_s << int(Qt::Key_Down) << u"单选框EX2"_s << true;
    QTest::newRow("Space on a check box") << u"选择框EX1"_s << int(Qt::Key_Space) << u"选择框EX1"_s << true;
    // A button is not checkable, so its checked column is false.
    QTest::newRow("Space on a button") << u"按钮EX_开始"_s << int(Qt::Key_Space) << u"按钮EX_开始"_s << false;
}

void TestKit::keysActivateTheFocusedControl()
{
    QFETCH(QString, focused);
    QFETCH(int, key);
    QFETCH(QString, activated);
    QFETCH(bool, checked);
    StageFixture stage;
    auto* board = stage.get<EditboxEx>(u"编辑框EX_榜单");
    // The board is shown so the later click can test that focus stays in its editor.
    board->show();
    stage.window.show();
    // Keys go to the window handle, so the window must be active for them to reach the focused
    // control.
    stage.window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&stage.window));
    auto* control = stage.form.get<QAbstractButton>(focused);
    auto* target = stage.form.get<QAbstractButton>(activated);
    // An arrow clicks the next radio only when it leaves a checked one.
    if (key != Qt::Key_Space)
        control->click();

    QSignalSpy clicks(target, &QAbstractButton::clicked);
    control->setFocus(Qt::TabFocusReason);
    // Sent to the window rather than the control, the key travels through normal focus handling.
    QTest::keyClick(stage.window.windowHandle(), Qt::Key(key));
    QCOMPARE(clicks.count(), 1);
    QCOMPARE(target->isChecked(), checked);
    QVERIFY(target->hasFocus());

    board->editor()->setFocus(Qt::MouseFocusReason);
    QTest::mouseClick(stage.window.windowHandle(), Qt::LeftButton, {},
                      target->mapTo(&stage.window, target->rect().center()));
    QCOMPARE(clicks.count(), 2);
    QVERIFY(board->editor()->hasFocus());
}

// Screen readers learn each control's kind, caption and state, and can work it.
void TestKit::controlsAreAnnouncedAsTheirKind_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("role");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("action");
    // Checkable controls must offer the toggle action, the button the press action.
    const QString toggle = QAccessibleActionInterface::toggleAction();
    const QString press = QAccessibleActionInterface::pressAction();
    QTest::newRow("radio") << u"单选框EX1"_s << int(QAccessible::RadioButton) << u" 特等奖(0/1)"_s << toggle;
    QTest::newRow("check box") << u"选择框EX2"_s << int(QAccessible::CheckBox) << u"一等奖：平板电脑"_s
                               << toggle;
    QTest::newRow("button") << u"按钮EX_开始"_s << int(QAccessible::Button) << u"开始"_s << press;
}

void TestKit::controlsAreAnnouncedAsTheirKind()
{
    QFETCH(QString, name);
    QFETCH(int, role);
    QFETCH(QString, caption);
    QFETCH(QString, action);
    StageFixture stage;
    auto* control = stage.form.get<QAbstractButton>(name);
    // Qt's accessible interface for the control; a null result fails the test.
    QAccessibleInterface* announced = QAccessible::queryAccessibleInterface(control);
    QVERIFY(announced);
    QCOMPARE(int(announced->role()), role);
    // The accessible name is the caption as text, not GBK bytes.
    QCOMPARE(announced->text(QAccessible::Name), caption);
    QVERIFY(!announced->state().checked);

    QSignalSpy clicks(control, &QAbstractButton::clicked);
    QAccessibleActionInterface* actions = announced->actionInterface();
    QVERIFY(actions && actions->actionNames().contains(action));
    // Checkable controls must report checked at once; the button's click may be delivered later,
    // so its count is awaited with QTRY_COMPARE.
    actions->doAction(action);
    if (control->isCheckable())
        QVERIFY(announced->state().checked);
    else
        QTRY_COMPARE(clicks.count(), 1);
}

// ---- Texts

void TestKit::labelCaptionKeepsGbk()
{
    LabelEx label;
    QSignalSpy down(&label, &LabelEx::leftButtonDown);
    // The caption reads back as the same GBK bytes, CR LF included.
    const QByteArray caption = gbk(u"即将\r\n揭晓");
    label.setCaption(caption);
    QCOMPARE(label.caption(), caption);
    // The default alignment is centred both ways.
    QCOMPARE(label.alignment(), Qt::Alignment(Qt::AlignCenter));
    QTest::mousePress(&label, Qt::LeftButton);
    QCOMPARE(down.count(), 1);

    // "\r\n" gives two lines: the painted text is taller than one line.
    label.resize(200, 120);
    label.setFont(::kitFont({u"微软雅黑", 20, true}));
    const int twoLines = inkRows(&label);
    label.setCaption(gbk(u"即将揭晓"));
    const int oneLine = inkRows(&label);
    // Two lines must cover more than 1.5 times the rows of one, e.g. 30 rows for one line demands
    // above 45.
    QVERIFY2(twoLines > oneLine * 3 / 2, qPrintable(u"%1 vs %2"_s.arg(twoLines).arg(oneLine)));
}

void TestKit::labelTextFitsItsRect()
{
    // Four characters of 20 px do not fit 70 px across; wrapped, their two lines would not fit
    // 45 px down. The label paints them smaller on one line instead of cutting a line off.
    LabelEx label;
    label.resize(70, 45);
    label.setFont(::kitFont({u"宋体", 15}));
    label.setCaption(gbk(u"查看榜单"));
    const QImage img = renderAlone(&label);
    // left and right track the outermost painted columns over the whole image.
    int left = img.width(), right = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                left = qMin(left, x), right = qMax(right, x);
    // Fewer than 30 painted rows means a single line.
    QVERIFY2(inkRows(&label) < 30, "the text went onto two lines");
    // Spanning more than 50 of the 70 px shows the text was shrunk to fit rather than cut short.
    QVERIFY2(right - left > 50, "the text does not span the label");
    QCOMPARE(label.font().pixelSize(), 20); // the label's own font is untouched

    // Text that fits keeps the full size: as tall as in a roomy label.
    label.setCaption(gbk(u"查看"));
    const int fitted = inkRows(&label);
    label.resize(300, 100);
    // At 300 × 100 the label has room to spare, so equal rows show the fitted two characters were
    // not shrunk.
    QCOMPARE(inkRows(&label), fitted);
}

void TestKit::labelTextGrowsWithItsForm()
{
    // Built by the form at 120 x 40, then laid out at twice that: the text is about twice as tall
    // (the shadow's offset does not grow with it).
    WindowEx window;
    window.resize(400, 300);
    // One LabelEx named "name" at 120 × 40 with a 15-point face, which is 20 px.
    const ComponentSpec table[] = {
        {ComponentKind::LabelEx, u"name", 0, 0, 120, 40, u"幸运", {u"微软雅黑", 15}}};
    const Form form = buildForm(&window, table);
    auto* label = form.get<LabelEx>(u"name"_s);
    const int atForm = inkRows(label);
    label->resize(240, 80);
    const int laidOut = inkRows(label);
    // Doubling the size must grow the painted rows to between 1.7 and 2 times, e.g. from 25 rows
    // to 42–50.
    QVERIFY2(laidOut >= atForm * 17 / 10 && laidOut <= atForm * 2,
             qPrintable(u"%1 then %2"_s.arg(atForm).arg(laidOut)));
    QCOMPARE(label->font().pixelSize(), 20); // the label's own font is untouched

    // A label without a form size keeps its font at any size.
    LabelEx plain;
    plain.setFont(::kitFont({u"微软雅黑", 15}));
    plain.setCaption(gbk(u"幸运"));
    plain.resize(120, 40);
    const int plainRows = inkRows(&plain);
    plain.resize(240, 80);
    QCOMPARE(inkRows(&plain), plainRows);
}

void TestKit::labelTextStaysAboveTheWindowEdge()
{
    // Three lines in a label whose lower part lies below its window: all three are painted in
    // the part that can be seen.
    QWidget window;
    window.resize(100, 120);
    LabelEx label(&window);
    label.setFont(::kitFont({u"宋体", 20}));
    // Two CR LF pairs give three lines with an empty one between.
    label.setCaption(gbk(u"奖\r\n\r\n品"));
    // The label is 120 tall at y 20 in a 120-tall window, so only its top 100 rows are inside,
    // hence lowest below 100.
    label.setGeometry(10, 20, 48, 120);
    const QImage img = renderAlone(&label);
    int lowest = -1;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            if (qAlpha(img.pixel(x, y)) > 0)
                lowest = y;
    QVERIFY2(lowest >= 0 && lowest < 100, qPrintable(QString::number(lowest)));
    QVERIFY(lowest > 60); // the last line is still there, not cut off
}

void TestKit::labelTextShiftMovesOnlyThePaint()
{
    LabelEx label;
    label.setFont(::kitFont({u"宋体", 15}));
    label.setCaption(gbk(u"口号"));
    label.resize(200, 40);
    // Scans column by column, returning the first column with any paint, or −1 for none.
    const auto leftmostInk = [&label] {
        const QImage img = renderAlone(&label);
        for (int x = 0; x < img.width(); ++x)
            for (int y = 0; y < img.height(); ++y)
                if (qAlpha(img.pixel(x, y)) > 0)
                    return x;
        return -1;
    };
    const int before = leftmostInk();
    // A shift of 3 moves the paint 3 px right while the widget stays at the origin.
    label.setTextShift(3);
    QCOMPARE(leftmostInk(), before + 3);
    QCOMPARE(label.pos(), QPoint(0, 0));
}

void TestKit::winnersListShowsEveryLine_data()
{
    // The winners list's box and font on the stage, in the window and at full screen.
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blankLines");
    QTest::addColumn<int>("columns");
    QTest::addColumn<int>("namesPercent"); // the names' size, in percent of the list's own
    // The full-screen box is twice the window's both ways, matched by scale 2 on the font.
    const QSize window(150, 350), full(300, 700);
    QTest::newRow("3 winners keep their blank lines")
        << window << 1 << winnersList(sampleNames(3), u"三等奖"_s) << true << 1 << 100;
    QTest::newRow("10 winners and the closing line, in the window")
        << window << 1 << winnersList(sampleNames(10), u"鼓励奖"_s) << false << 2 << 100;
    QTest::newRow("a wide closing line wraps")
        << window << 1 << winnersList(sampleNames(6), u"年度特别贡献奖"_s) << false << 1 << 100;
    // At scale 2 the list font is twice 16 points; if that is 42 px, 71 can only mean 30 px (30 ×
    // 100 / 42 = 71, 29 gives 69, 31 gives 73), and 57 only 24 px.
    QTest::newRow("25 winners at full screen")
        << full << 2 << winnersList(sampleNames(25), u"三等奖"_s) << false << 3 << 71;
    QTest::newRow("30 winners in the window")
        << window << 1 << winnersList(sampleNames(30), u"鼓励奖"_s) << false << 3 << 71;
    // No item name and closed false: the list ends on its last name.
    QTest::newRow("a round still running has no closing line")
        << window << 1 << winnersList(sampleNames(12), {}, false) << false << 2 << 100;
    QTest::newRow("a long name among 25")
        << full << 2 << winnersList(sampleNames(25, u"阿卜杜热西提买买提江"_s), u"三等奖"_s) << false << 2
        << 57;
}

void TestKit::winnersListShowsEveryLine()
{
    QFETCH(QSize, box);
    QFETCH(int, scale);
    QFETCH(QString, text);
    QFETCH(bool, blankLines);
    QFETCH(int, columns);
    QFETCH(int, namesPercent);
    QFont font = ::kitFont({u"宋体", 16});
    // listPx scales the kit's 16-point pixel size by the row's scale.
    const int listPx = font.pixelSize() * scale;
    font.setPixelSize(listPx);

    // layOutList returns one piece per non-blank line, each with its rect, font and flags, plus
    // the column count, the names' font and whether blank lines were kept.
    const ListLayout layout = layOutList(font, box, text);
    QStringList lines;
    // Expected lines are the text split on newlines, trimmed, blanks dropped; 3 winners give the
    // title, 3 names and the closing line, 5 in all.
    for (const QString& line : text.split(u'\n'))
        if (!line.trimmed().isEmpty())
            lines << line.trimmed();
    QCOMPARE(layout.pieces.size(), lines.size());
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const ListLayout::Piece& piece = layout.pieces[i];
        QCOMPARE(piece.text, lines[i]);
        // Each piece must lie in the box, need no more than its rect for its own font and flags,
        // and overlap no earlier piece.
        QVERIFY2(QRect(QPoint(), box).contains(piece.rect), qPrintable(piece.text));
        const QRect need = QFontMetrics(piece.font).boundingRect(piece.rect, piece.flags, piece.text);
        QVERIFY2(need.width() <= piece.rect.width() && need.height() <= piece.rect.height(),
                 qPrintable(piece.text));
        for (qsizetype j = 0; j < i; ++j)
            QVERIFY2(!piece.rect.intersects(layout.pieces[j].rect), qPrintable(piece.text));
    }
    QCOMPARE(layout.blankLines, blankLines);
    QCOMPARE(layout.columns, columns);
    // The names' size as an integer percentage of listPx.
    QCOMPARE(layout.font.pixelSize() * 100 / listPx, namesPercent);
    // A name that fits its column has the list's size; a rare longer one shrinks alone, to about 60 %.
    for (qsizetype i = 1; i < lines.size() - (text.contains(u"恭喜"_s) ? 1 : 0); ++i) {
        const ListLayout::Piece& piece = layout.pieces[i];
        // Measured at the names' font: a piece that fits keeps that size; one that does not may
        // shrink, but to no less than 60 % of it, with one pixel of slack.
        if (QFontMetrics(layout.font).boundingRect(piece.rect, piece.flags, piece.text).width() <=
            piece.rect.width())
            QCOMPARE(piece.font.pixelSize(), layout.font.pixelSize());
        else
            QVERIFY(piece.font.pixelSize() + 1 >= layout.font.pixelSize() * 60 / 100);
    }
}

void TestKit::nameReadsOnOneLine_data()
{
    // The name line under the photo: 120 x 40 in the window, twice that at full screen.
    QTest::addColumn<QSize>("box");
    QTest::addColumn<int>("scale");
    QTest::addColumn<QString>("name");
    QTest::newRow("10 characters") << QSize(120, 40) << 1 << u"阿卜杜热西提买买提江"_s;
    QTest::newRow("10 characters, full screen") << QSize(240, 80) << 2 << u"阿卜杜热西提买买提江"_s;
    QTest::newRow("20 letters") << QSize(120, 40) << 1 << u"Alexandra Petrovskay"_s;
    QTest::newRow("a short name keeps its size") << QSize(120, 40) << 1 << u"王伟"_s;
}

void TestKit::nameReadsOnOneLine()
{
    QFETCH(QSize, box);
    QFETCH(int, scale);
    QFETCH(QString, name);
    QFont font = ::kitFont({u"微软雅黑", 20, true});
    // The name font doubled for the full-screen box.
    font.setPixelSize(font.pixelSize() * scale);
    // Lays the name out centred in the box without wrap flags and compares the needed rect with
    // the box.
    const auto fits = [&box, &name](const QFont& f) {
        const QRect need = QFontMetrics(f).boundingRect(QRect(QPoint(), box), Qt::AlignCenter, name);
        return need.width() <= box.width() && need.height() <= box.height();
    };
    const QFont fitted = fitOneLine(font, box, name);
    QVERIFY(fits(fitted));
    const int lineHeight = QFontMetrics(fitted).height();
    // Under two line heights tall means the name stayed on one line.
    QVERIFY(QFontMetrics(fitted).boundingRect(QRect(QPoint(), box), Qt::AlignCenter, name).height() <
            2 * lineHeight);
    // Only a shrunk result is checked for minimality: one pixel larger must no longer fit.
    if (fitted.pixelSize() < font.pixelSize()) {
        QFont larger = fitted;
        larger.setPixelSize(fitted.pixelSize() + 1);
        QVERIFY2(!fits(larger), "shrunk further than it needed");
    }
}

void TestKit::editTextRoundTrip_data()
{
    QTest::addColumn<QString>("written");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("read");

    // Written with CR LF, shown with LF, read back with CR LF.
    QTest::newRow("board") << u"  幸运星榜单\r\n特等奖：张三\r\n"_s << u"  幸运星榜单\n特等奖：张三\n"_s
                           << u"  幸运星榜单\r\n特等奖：张三\r\n"_s;
    QTest::newRow("blank lines") << u"\r\n\r\nx"_s << u"\n\nx"_s << u"\r\n\r\nx"_s;
    QTest::newRow("one line") << u"王五"_s << u"王五"_s << u"王五"_s;
    QTest::newRow("empty") << QString() << QString() << QString();
    // A lone CR shows as a line break and reads back as CR LF.
    QTest::newRow("lone CR") << u"a\rb"_s << u"a\nb"_s << u"a\r\nb"_s;
}

void TestKit::editTextRoundTrip()
{
    QFETCH(QString, written);
    QFETCH(QString, shown);
    QFETCH(QString, read);

    EditboxEx edit;
    // Text goes in and comes out as GBK bytes.
    edit.setText(textToGbk(written));
    QCOMPARE(edit.editor()->toPlainText(), shown);
    QCOMPARE(edit.text(), textToGbk(read));
}

void TestKit::editTypedLinesReadAsCrLf()
{
    EditboxEx edit;
    commitText(edit.editor(), u"甲"_s);
    // Return in the multi-line editor inserts a break that reads as CR LF between the committed
    // characters.
    QTest::keyClick(edit.editor(), Qt::Key_Return);
    commitText(edit.editor(), u"乙"_s);
    QCOMPARE(edit.text(), gbk(u"甲\r\n乙"));

    // In single-line mode Return adds nothing; setText({}) empties the box first.
    edit.setMultiLine(false);
    edit.setText({});
    commitText(edit.editor(), u"丙"_s);
    QTest::keyClick(edit.editor(), Qt::Key_Return);
    QCOMPARE(edit.text(), gbk(u"丙"));

    // Read-only keeps typed keys out, so the text stays as before.
    edit.setReadOnly(true);
    QVERIFY(edit.isReadOnly());
    QTest::keyClicks(edit.editor(), u"x"_s);
    QCOMPARE(edit.text(), gbk(u"丙"));
}

// A winners board near its limit: the box is not held up by laying it all out at once, the text
// reads whole at any moment, and lines added meanwhile come after it.
void TestKit::longReadOnlyTextIsShownInPieces()
{
    QByteArray board = gbk(u" 幸运星榜单");
    // Each of 20000 entries adds CR LF CR LF and a numbered line, so the document holds 1 + 2 ×
    // 20000 = 40001 blocks, and 40003 once more is appended.
    for (int n = 1; n <= 20000; ++n)
        board += "\r\n\r\n" + QByteArray::number(n) + gbk(u"、参选人") + QByteArray::number(n);
    const QByteArray more = gbk(u"\r\n\r\n20001、最后一位");
    WindowEx window;
    window.resize(300, 400);
    auto* box = new EditboxEx(&window);
    box->setGeometry(10, 40, 200, 300);
    box->setReadOnly(true);
    // Hidden before the text is set, so its layout can wait.
    box->hide();
    window.show();
    box->setText(board);
    QCOMPARE(box->text(), board);
    QVERIFY(box->editor()->document()->blockCount() < 100); // nothing laid out while hidden
    box->appendText(more);
    // Appending while hidden still adds to the text read back.
    QCOMPARE(box->text(), board + more);

    box->show();
    QCOMPARE(box->text(), board + more);
    // Once shown, blocks may arrive over later event-loop turns, so QTRY_COMPARE waits for all 2 ×
    // 20001 + 1 = 40003; text reads whole throughout.
    QTRY_COMPARE(box->editor()->document()->blockCount(), 2 * 20001 + 1);
    QCOMPARE(box->text(), board + more);

    // Made editable half way, it holds everything before anything is typed.
    box->setText(board);
    // Switching to editable must complete the pending text at once: all 40001 blocks, with no
    // waiting.
    box->setReadOnly(false);
    QCOMPARE(box->editor()->document()->blockCount(), 2 * 20000 + 1);
    box->setText(gbk(u"短"));
    QCOMPARE(box->text(), gbk(u"短"));
}

void TestKit::buttonFaceByState_data()
{
    QTest::addColumn<bool>("withDisabledFace");
    QTest::addColumn<bool>("hovered");
    QTest::addColumn<bool>("pressed");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<bool>("draggedOff"); // pressed, then the pointer leaves it still held
    QTest::addColumn<QColor>("centre");
    QTest::addColumn<int>("alpha");
    QTest::newRow("normal") << true << false << false << true << false << QColor(Qt::red) << 255;
    QTest::newRow("hover") << true << true << false << true << false << QColor(Qt::green) << 255;
    QTest::newRow("pressed") << true << true << true << true << false << QColor(Qt::blue) << 255;
    QTest::newRow("pressed, dragged off") << true << true << true << true << true << QColor(Qt::red) << 255;
    QTest::newRow("disabled") << true << false << false << false << false << QColor(Qt::yellow) << 255;
    // Without a face of its own a disabled button shows the normal one, dimmed.
    QTest::newRow("disabled, no face") << false << false << false << false << false << QColor(Qt::red) << 114;
}

// Faces are given as picture files and decoded at the button's size when first drawn.
void TestKit::buttonFaceByState()
{
    QFETCH(bool, withDisabledFace);
    QFETCH(bool, hovered);
    QFETCH(bool, pressed);
    QFETCH(bool, enabled);
    QFETCH(bool, draggedOff);
    QFETCH(QColor, centre);
    QFETCH(int, alpha);
    ButtonEx button;
    button.resize(45, 45);
    // Faces in the order normal, hover, pressed and, optionally, disabled, as the rows' expected
    // colours show; each is 200 × 200, so the button scales it to 45 × 45.
    QList<QByteArray> faces{pngBytes({200, 200}, Qt::red), pngBytes({200, 200}, Qt::green),
                            pngBytes({200, 200}, Qt::blue)};
    if (withDisabledFace)
        faces << pngBytes({200, 200}, Qt::yellow);
    button.setFaces(faces);
    button.setEnabled(enabled);
    button.show();
    QVERIFY(QTest::qWaitForWindowExposed(&button));
    // A press at the centre stands for hover too; otherwise a move to the centre hovers.
    if (pressed)
        QTest::mousePress(&button, Qt::LeftButton, {}, QPoint(22, 22));
    else if (hovered)
        QTest::mouseMove(&button, QPoint(22, 22));
    // Enter is sent explicitly for hover rows and Leave for the others, so the face does not
    // depend on where the real pointer is.
    if (hovered && !pressed) {
        QEnterEvent enter(QPointF(22, 22), QPointF(22, 22), button.mapToGlobal(QPointF(22, 22)));
        QCoreApplication::sendEvent(&button, &enter);
    } else if (!hovered) {
        QEvent leave(QEvent::Leave); // wherever the pointer was when it showed
        QCoreApplication::sendEvent(&button, &leave);
    }
    // Still pressed, the pointer at (60, 60) is outside the 45 × 45 button, so the normal red face
    // must show.
    if (draggedOff)
        QTest::mouseMove(&button, QPoint(60, 60));
    const QImage shown = renderAlone(&button).convertToFormat(QImage::Format_ARGB32);
    const QColor c = shown.pixelColor(22, 22);
    // Alpha within 1 of the expected value, and the summed channel differences within 6.
    QVERIFY2(qAbs(c.alpha() - alpha) <= 1, qPrintable(QString::number(c.alpha())));
    QVERIFY2(
        qAbs(c.red() - centre.red()) + qAbs(c.green() - centre.green()) + qAbs(c.blue() - centre.blue()) <= 6,
        qPrintable(c.name()));
    QVERIFY(qAbs(shown.pixelColor(1, 1).alpha() - alpha) <= 1); // the face fills the button
}

void TestKit::singleLineEditTakesTypingAndPaste()
{
    WindowEx window;
    window.resize(300, 100);
    auto* box = new EditboxEx(&window);
    box->setGeometry(20, 40, 160, 30);
    box->setMultiLine(false);
    auto* next = new EditboxEx(&window);
    next->setGeometry(20, 70, 160, 30);
    next->setMultiLine(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));

    // A click, on the panel's margin too, focuses it; keys sent to the box reach the text.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, QPoint(22, 42));
    QVERIFY(box->editor()->hasFocus());
    // Keys are sent to the EditboxEx itself, so it must pass them on to its editor.
    QTest::keyClicks(box, u"Prize 1"_s);
    // Return in single-line mode adds nothing: the text is exactly "Prize 1".
    QTest::keyClick(box, Qt::Key_Return);
    QCOMPARE(box->text(), QByteArray("Prize 1"));

    // Pasted lines join with blanks; typed characters outside GBK stay whole.
    QGuiApplication::clipboard()->setText(u"a\r\nb\nc"_s);
    QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
    commitText(box, u"䶮🎉𠀀"_s);
    // The GBK bytes are decoded back to text, so characters outside GBK must survive the round
    // trip; no '?' replacement may appear.
    QCOMPARE(gbkToText(box->text()), u"Prize 1a b c䶮🎉𠀀"_s);
    QVERIFY(!box->text().contains('?'));

    // Tab moves on instead of typing a tab.
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(next->editor()->hasFocus());
    // No tab character entered the text.
    QVERIFY(!box->text().contains('\t'));
}

void TestKit::singleLineEditCentresAndFitsItsLine()
{
    WindowEx window;
    window.resize(300, 100);
    auto* box = new EditboxEx(&window);
    // A 60 × 30 box with a bold 14-point face.
    box->setGeometry(25, 40, 60, 30);
    box->setFont(::kitFont({u"宋体", 14, true}));
    box->setMultiLine(false);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    // The cursor's centre, mapped from the editor's viewport into the box, is compared with half
    // the box height within 2 px.
    const auto cursorCentreY = [box] {
        const QRect cursor = box->editor()->cursorRect();
        return box->editor()->viewport()->mapTo(box, cursor.center()).y();
    };
    QVERIFY(qAbs(cursorCentreY() - box->height() / 2) <= 2);

    // Three characters of the bold 14-point face fit a 60-pixel box whole, a little smaller.
    const int full = QFontInfo(box->font()).pixelSize();
    box->setText(gbk(u"特等奖"));
    const int shown = QFontInfo(box->editor()->font()).pixelSize();
    // Shrunk, but to no less than 70 % by integer division, e.g. a full size of 19 px allows 13.
    QVERIFY(shown < full && shown >= full * 7 / 10);
    QVERIFY(QFontMetrics(box->editor()->font()).horizontalAdvance(u"特等奖"_s) <= box->editor()->width());
    QVERIFY(qAbs(cursorCentreY() - box->height() / 2) <= 2);
    // A long text stops shrinking at 70 % and scrolls.
    box->setText(gbk(u"一二三四五六七八九十"));
    // Ten characters would need less than 70 %, so the size stops at exactly full × 7 / 10.
    QCOMPARE(QFontInfo(box->editor()->font()).pixelSize(), full * 7 / 10);
    box->setText("1");
    // A short text returns to the full size.
    QCOMPARE(QFontInfo(box->editor()->font()).pixelSize(), full);
}

// ---- Pictures

void TestKit::pictureDecodesAndClears()
{
    PictureEx picture;
    QSignalSpy down(&picture, &PictureEx::leftButtonDown);
    picture.resize(100, 100);
    picture.show();
    QVERIFY(QTest::qWaitForWindowExposed(&picture));
    const QByteArray wide = pngBytes({400, 200}, Qt::red);
    picture.setPicture(wide);
    QCOMPARE(picture.picture(), wide);
    // setPicture keeps the bytes as given and decodes separately; QTRY_VERIFY waits until
    // isDecoding turns false.
    QTRY_VERIFY(!picture.isDecoding());
    QVERIFY(!picture.image().isNull());
    // The decoded image fits within the 100 × 100 widget.
    QVERIFY(picture.image().width() <= 100 && picture.image().height() <= 100);

    // Centred, keeping its shape: a band across the middle, nothing above or below it.
    QImage shown = renderAlone(&picture);
    // 400 × 200 fitted to 100 × 100 with its 2:1 shape kept is a 100 × 50 band centred at y 25–75,
    // so rows 10 and 90 stay clear and x 2 is red.
    QCOMPARE(shown.pixelColor(50, 50).red(), 255);
    QCOMPARE(shown.pixelColor(50, 10).alpha(), 0);
    QCOMPARE(shown.pixelColor(50, 90).alpha(), 0);
    QCOMPARE(shown.pixelColor(2, 50).red(), 255);

    // Decoded again for a new size.
    picture.resize(40, 40);
    // A resize triggers a new decode, awaited until the image is at most 40 px wide.
    QTRY_VERIFY(picture.image().width() <= 40);

    QTest::mousePress(&picture, Qt::LeftButton);
    QCOMPARE(down.count(), 1);

    // Empty bytes clear both the stored picture and the image immediately, without waiting.
    picture.setPicture({});
    QVERIFY(picture.picture().isEmpty());
    QVERIFY(picture.image().isNull());
    shown = renderAlone(&picture);
    QCOMPARE(shown.pixelColor(20, 20).alpha(), 0);

    // Bytes that do not decode are still kept; the image stays null once decoding ends.
    const QByteArray junk("not a picture");
    picture.setPicture(junk);
    QCOMPARE(picture.picture(), junk);
    QTRY_VERIFY(!picture.isDecoding());
    QVERIFY(picture.image().isNull());
}

void TestKit::pictureShowsTheLatestOfQuickChanges()
{
    PictureEx picture;
    picture.resize(100, 100);
    QSignalSpy decoded(&picture, &PictureEx::decoded);
    // A large picture still decoding is overtaken by the next ones; only the last is shown.
    picture.setPicture(pngBytes({3000, 3000}, Qt::red));
    picture.setPicture(pngBytes({50, 50}, Qt::green));
    const QByteArray last = pngBytes({60, 60}, Qt::blue);
    picture.setPicture(last);
    // Waits until decoding has ended and at least one decoded signal arrived.
    QTRY_VERIFY(!picture.isDecoding() && decoded.count() > 0);
    QCOMPARE(picture.picture(), last);
    QCOMPARE(picture.image().pixelColor(0, 0), QColor(Qt::blue));
    // Exactly one decoded signal: the superseded pictures emitted none.
    QCOMPARE(decoded.count(), 1);
}

// ---- WindowEx

void TestKit::captionButtons_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("after"); // the window's state after the kit's own action

    // Numbers follow StageFixture's button order; Custom leaves the window normal.
    QTest::newRow("1 custom") << 1 << u"normal"_s;
    QTest::newRow("2 minimise") << 2 << u"minimised"_s;
    QTest::newRow("3 maximise") << 3 << u"maximised"_s;
    QTest::newRow("4 close") << 4 << u"closed"_s;
}

void TestKit::captionButtons()
{
    QFETCH(int, number);
    QFETCH(QString, after);

    StageFixture stage;
    WindowEx& w = stage.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    QList<int> numbers;
    bool untouchedAtSignal = false;
    // At the signal the window must still be visible, neither minimised nor maximised.
    connect(&w, &WindowEx::captionButtonClicked, this, [&](int n) {
        numbers << n;
        untouchedAtSignal = w.isVisible() && !w.isMinimized() && !w.isMaximized();
    });
    const QRect r = w.captionButtonRect(number);
    QVERIFY(r.isValid());
    // The button's rect lies within the title bar and the window's width.
    QVERIFY(r.bottom() < w.titleBarHeight() && r.right() < w.width());
    // The click goes to the window at the rect's centre, since the caption buttons are painted by
    // the window, not child widgets.
    QTest::mouseClick(&w, Qt::LeftButton, {}, r.center());

    QCOMPARE(numbers, QList<int>{number});
    QVERIFY(untouchedAtSignal); // the handler runs before the kit acts
    // Reduces the window's state to one of the four words used by the data rows.
    const QString state = !w.isVisible()    ? u"closed"_s
                          : w.isMinimized() ? u"minimised"_s
                          : w.isMaximized() ? u"maximised"_s
                                            : u"normal"_s;
    QCOMPARE(state, after);

    if (number == 3) { // the same button restores
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.captionButtonRect(3).center());
        QVERIFY(!w.isMaximized());
    }
}

void TestKit::captionButtonReleasedElsewhere()
{
    StageFixture stage;
    WindowEx& w = stage.window;
    QSignalSpy buttons(&w, &WindowEx::captionButtonClicked);
    // Pressed on button 2 and released over button 4, so neither counts; a click 20 px left of
    // button 1 at y 10 hits no button.
    QTest::mousePress(&w, Qt::LeftButton, {}, w.captionButtonRect(2).center());
    QTest::mouseRelease(&w, Qt::LeftButton, {}, w.captionButtonRect(4).center());
    QTest::mouseClick(&w, Qt::LeftButton, {}, QPoint(w.captionButtonRect(1).left() - 20, 10));
    QCOMPARE(buttons.count(), 0);
    // Valid numbers run from 1 to 4; 0 and 5 give null rects.
    QVERIFY(w.captionButtonRect(0).isNull());
    QVERIFY(w.captionButtonRect(5).isNull());
}

void TestKit::captionButtonsAreNotChildren()
{
    WindowEx w;
    w.resize(400, 300);
    w.setCaptionButtons({Button::Custom, Button::Minimise, Button::Maximise, Button::Close});
    w.setTitle(gbk(u"标题"));
    w.setTitleIcon(icon32());
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // No child widgets at all: title, icon and buttons are painted by the window.
    QVERIFY(w.findChildren<QWidget*>().isEmpty());
    QVERIFY(w.windowFlags() & Qt::FramelessWindowHint);
    QVERIFY(w.isWindow());
    // Numbered left to right, the last against the right edge.
    for (int n = 1; n < 4; ++n)
        QVERIFY(w.captionButtonRect(n).right() < w.captionButtonRect(n + 1).left());
    // The last button reaches within 8 px of the right edge.
    QVERIFY(w.captionButtonRect(4).right() >= w.width() - 8);
}

void TestKit::surfaceMouseGestures()
{
    StageFixture stage;
    WindowEx& w = stage.window;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QSignalSpy doubles(&w, &WindowEx::doubleClicked);
    QSignalSpy rights(&w, &WindowEx::rightMouseDown);

    // (700, 80) is bare surface away from every component.
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(700, 80));
    QTest::mouseDClick(&w, Qt::LeftButton, {}, QPoint(300, 12)); // the title bar is surface too
    QCOMPARE(doubles.count(), 2);
    // A right press and release at (100, 300) emit rightMouseDown once.
    QTest::mousePress(&w, Qt::RightButton, {}, QPoint(100, 300));
    QTest::mouseRelease(&w, Qt::RightButton, {}, QPoint(100, 300));
    QCOMPARE(rights.count(), 1);

    // On a component they are the component's.
    auto* label = stage.get<LabelEx>(u"标签EX1");
    QSignalSpy labelDown(label, &LabelEx::leftButtonDown);
    QTest::mousePress(label, Qt::RightButton);
    QTest::mouseRelease(label, Qt::RightButton);
    QTest::mouseDClick(label, Qt::LeftButton);
    // The window's counters do not move for input on the label, and the label's own leftButtonDown
    // count reads one.
    QCOMPARE(rights.count(), 1);
    QCOMPARE(doubles.count(), 2);
    QCOMPARE(labelDown.count(), 1);

    // A double click on a caption button is two clicks of the button, not a surface gesture.
    QSignalSpy buttons(&w, &WindowEx::captionButtonClicked);
    const QPoint custom = w.captionButtonRect(1).center();
    QTest::mouseClick(&w, Qt::LeftButton, {}, custom);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, custom);
    // A further release with no press must not add a third button click.
    QTest::mouseRelease(&w, Qt::LeftButton, {}, custom);
    QCOMPARE(buttons.count(), 2);
    QCOMPARE(doubles.count(), 2);
}

void TestKit::titleBarDragMovesWindow()
{
    WindowEx w;
    w.setCaptionButtons({Button::Close});
    w.setGeometry(100, 100, 400, 300);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const QPoint before = w.pos();
    // Pressed at (150, 12) in the title bar and moved by (40, 30) to (190, 42), so the window must
    // end 40 right and 30 down.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 12));
    QTest::mouseMove(&w, QPoint(190, 42));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(190, 42));
    QTRY_COMPARE(w.pos(), before + QPoint(40, 30));

    // Below the title bar the surface does not drag.
    const QPoint moved = w.pos();
    // The same drag at y 150, below the title bar, leaves the position unchanged after 10 ms.
    QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(150, 150));
    QTest::mouseMove(&w, QPoint(190, 190));
    QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(190, 190));
    QTest::qWait(10);
    QCOMPARE(w.pos(), moved);
}

void TestKit::rendersSkinned()
{
    StageFixture stage;
    // Checked, disabled and filled states, the board and a photo are set up so the grab shows them
    // all.
    stage.get<RadiobuttonsEx>(u"单选框EX2")->setChecked(true);
    stage.get<RadiobuttonsEx>(u"单选框EX3")->setEnabled(false);
    stage.get<ChoiceboxEx>(u"选择框EX1")->setChecked(true);
    auto* board = stage.get<EditboxEx>(u"编辑框EX_榜单");
    board->setText(gbk(u"  幸运星榜单\r\n特等奖：张三\r\n一等奖：李四"));
    board->show();
    stage.get<PictureEx>(u"图片框EX_照片")->setPicture(pngBytes({140, 180}, QColor(240, 230, 220)));
    stage.get<LabelEx>(u"标签EX_过度状态")->hide();
    stage.window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&stage.window));

    const QImage shot = stage.window.grab().toImage();
    QCOMPARE(shot.size(), QSize(960, 540));
    // When an environment variable names a path, the grab is also saved there.
    if (const QByteArray path = qgetenv("JUBILOR_KIT_SNAPSHOT"); !path.isEmpty())
        shot.save(QString::fromLocal8Bit(path));

    // The title band darkens the picture behind it.
    const QImage bg = festiveBackground({960, 540});
    // (480, 20) lies in the title band and must be darker than the bare background; (900, 300) is
    // bare surface and must match exactly.
    QVERIFY(qGray(shot.pixel(480, 20)) < qGray(bg.pixel(480, 20)));
    QCOMPARE(shot.pixel(900, 300), bg.pixel(900, 300));
    // Labels are transparent: between their letters the background shows.
    QCOMPARE(shot.pixel(331, 61), bg.pixel(331, 61));
    // The gold title label left ink.
    int gold = 0;
    // Counts gold pixels in 标签EX1's rect, 330–630 × 60–120; more than 200 shows its text was
    // drawn.
    for (int y = 60; y < 120; ++y)
        for (int x = 330; x < 630; ++x) {
            const QColor c = shot.pixelColor(x, y);
            gold += c.red() > 230 && c.green() > 180 && c.blue() < 140;
        }
    QVERIFY(gold > 200);
}

// ---- Message boxes

void TestKit::messageBox_data()
{
    QTest::addColumn<int>("style");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("press"); // a button's text, or "Esc"
    QTest::addColumn<int>("answer");
    QTest::addColumn<int>("icon");
    QTest::addColumn<QString>("shownTitle");

    // Each style number is paired with the icon, the button to press and the answer the row
    // expects; an empty title shows a default one.
    QTest::newRow("information ok") << 64 << QString() << u"确定"_s << MsgAnswer::Ok
                                    << int(QMessageBox::Information) << u"信息："_s;
    QTest::newRow("ok closed") << 64 << QString() << u"Esc"_s << MsgAnswer::Ok
                               << int(QMessageBox::Information) << u"信息："_s;
    QTest::newRow("stop") << 16 << u"错误"_s << u"确定"_s << MsgAnswer::Ok << int(QMessageBox::Critical)
                          << u"错误"_s;
    QTest::newRow("question yes") << 36 << u"请确认"_s << u"是"_s << MsgAnswer::Yes
                                  << int(QMessageBox::Question) << u"请确认"_s;
    QTest::newRow("question no") << 36 << u"请确认"_s << u"否"_s << MsgAnswer::No
                                 << int(QMessageBox::Question) << u"请确认"_s;
    // Escape answers No on the yes/no box, Cancel on the ok/cancel one, Ok on the ok-only ones.
    QTest::newRow("yes/no closed") << 68 << QString() << u"Esc"_s << MsgAnswer::No
                                   << int(QMessageBox::Information) << u"信息："_s;
    QTest::newRow("warning ok") << 49 << QString() << u"确定"_s << MsgAnswer::Ok << int(QMessageBox::Warning)
                                << u"信息："_s;
    QTest::newRow("warning cancel") << 49 << QString() << u"取消"_s << MsgAnswer::Cancel
                                    << int(QMessageBox::Warning) << u"信息："_s;
    QTest::newRow("ok/cancel closed")
        << 49 << QString() << u"Esc"_s << MsgAnswer::Cancel << int(QMessageBox::Warning) << u"信息："_s;
}

void TestKit::messageBox()
{
    QFETCH(int, style);
    QFETCH(QString, title);
    QFETCH(QString, press);
    QFETCH(int, answer);
    QFETCH(int, icon);
    QFETCH(QString, shownTitle);

    // The active host must become the box's parent, checked through seenParent.
    QWidget host;
    host.show();
    host.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&host));

    QString seenTitle, seenText;
    int seenIcon = -1;
    QWidget* seenParent = nullptr;
    // Reads the box's state inside its modal loop, then answers it with Escape or by clicking the
    // button whose text equals press.
    onMessageBox(this, [&](QMessageBox* box) {
        seenTitle = box->windowTitle();
        seenText = box->text();
        seenIcon = int(box->icon());
        seenParent = box->parentWidget();
        if (press == u"Esc"_s) {
            QTest::keyClick(box, Qt::Key_Escape);
            return;
        }
        for (QAbstractButton* b : box->buttons())
            if (b->text() == press)
                return b->click();
        QFAIL("button not found");
    });
    QtDialogs dialogs;
    // The text goes in as GBK with CR LF and a tag; text() must read LF and keep the tag
    // characters unchanged.
    const int got = dialogs.ShowMessageBox(gbk(u"第一行\r\n<b>第二行</b>"), style, textToGbk(title));
    QCOMPARE(got, answer);
    QCOMPARE(seenTitle, shownTitle);
    QCOMPARE(seenText, u"第一行\n<b>第二行</b>"_s);
    QCOMPARE(seenIcon, icon);
    QCOMPARE(seenParent, &host);
}

void TestKit::messageBoxGrowsWithItsWindow()
{
    // Over the stage's window size the text is large already; over a window twice as tall (the
    // stage at full screen) it is twice as large again, and so are the icon and the text's width:
    // the line is not broken where it was whole.
    QList<int> textPx, iconSide, textWidth, textHeight;
    // Once at the stage's 960 × 540 window size, once at twice both sides.
    for (const QSize size : {QSize(960, 540), QSize(1920, 1080)}) {
        QWidget host;
        host.resize(size);
        host.show();
        host.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&host));
        onMessageBox(this, [&](QMessageBox* box) {
            // Finds the text and icon labels by Qt's own object names; 0 is recorded when either
            // is missing.
            const auto* text = box->findChild<QLabel*>(u"qt_msgbox_label"_s);
            const auto* icon = box->findChild<QLabel*>(u"qt_msgboxex_icon_label"_s);
            textPx << (text ? QFontInfo(text->font()).pixelSize() : 0);
            iconSide << (icon ? icon->pixmap().width() : 0);
            textWidth << (text ? text->width() : 0);
            textHeight << (text ? text->height() : 0);
            QVERIFY(box->buttons().first()->icon().isNull()); // words alone on the buttons
            QTest::keyClick(box, Qt::Key_Escape);
        });
        QtDialogs().ShowMessageBox(gbk(u"该奖项已抽奖完毕！"), MsgStyle::Information);
    }
    QCOMPARE(textPx.size(), 2);
    QVERIFY2(textPx[0] >= 20, qPrintable(QString::number(textPx[0])));
    // At the larger host, text pixels and icon side must be exactly double, width within 2 px of
    // double and height no more than double, so no line breaks are added.
    QCOMPARE(textPx[1], 2 * textPx[0]);
    QCOMPARE(iconSide[1], 2 * iconSide[0]);
    QVERIFY2(qAbs(textWidth[1] - 2 * textWidth[0]) <= 2,
             qPrintable(u"%1, %2"_s.arg(textWidth[0]).arg(textWidth[1])));
    QVERIFY2(textHeight[1] <= 2 * textHeight[0],
             qPrintable(u"%1, %2"_s.arg(textHeight[0]).arg(textHeight[1])));
}

void TestKit::messageTextWidthGrowsWithItsFont()
{
    // The about notice over the stage at full screen was wrapped at six characters a line.
    const QString about =
        u"为了更好地完善和改进本软件，若发现问题，欢迎大家联系在线客服 （项目说明 README.md）"
        u"发表意见和纠正错误。\n感谢您对本软件的支持和关注，谢谢！！"_s;
    QFont font = ::kitFont({u"微软雅黑", 16});
    const auto wrapped = [&about](const QFont& f, int width) {
        // Wraps the text at the given width with a height of 1 << 20, effectively unlimited,
        // returning the rect it needs.
        return QFontMetrics(f).boundingRect(QRect(0, 0, width, 1 << 20), Qt::TextWordWrap, about);
    };
    font.setPixelSize(22);
    // messageTextWidth picks a width for the font and text within the given room, here 1920.
    const int inWindow = messageTextWidth(font, about, 1920);
    const int windowHeight = wrapped(font, inWindow).height();
    font.setPixelSize(44);
    const int fullScreen = messageTextWidth(font, about, 1920);
    // At 44 px, twice 22, the width must be within 4 px of double and the wrapped height within 4
    // px of double, meaning the same number of lines.
    QVERIFY2(qAbs(fullScreen - 2 * inWindow) <= 4, qPrintable(u"%1, %2"_s.arg(inWindow).arg(fullScreen)));
    QVERIFY(qAbs(wrapped(font, fullScreen).height() - 2 * windowHeight) <= 4); // as many lines
    QCOMPARE(messageTextWidth(font, about, 600) <= 600, true);                 // never wider than the room
}

void TestKit::fileDialogSpeaksChinese()
{
    // Loads the Chinese texts for Qt's own dialogs; the test needs this to succeed.
    QVERIFY(loadQtChineseTexts());
    QStringList seen;
    // Fires inside the file dialog's modal loop, reads the look-in label and every button's text,
    // then rejects the dialog so chooseOpenFile returns.
    QTimer::singleShot(0, this, [&seen] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        if (auto* lookIn = dialog->findChild<QLabel*>(u"lookInLabel"_s))
            seen << lookIn->text();
        if (auto* buttons = dialog->findChild<QDialogButtonBox*>())
            for (QAbstractButton* b : buttons->buttons())
                seen << b->text();
        dialog->reject();
    });
    QtDialogs().chooseOpenFile(gbk(u"上传照片"), u"图片文件 (*.jpg)"_s);
    QVERIFY(seen.size() >= 3);
    for (const QString& text : seen) {
        // A text counts as Chinese when any of its characters is at or above U+4E00.
        const bool chinese =
            std::any_of(text.cbegin(), text.cend(), [](QChar c) { return c.unicode() >= 0x4E00; });
        QVERIFY2(chinese, qPrintable(seen.join(u" | "_s)));
    }
}

// Creates the application object and runs every private slot of TestKit.
QTEST_MAIN(TestKit)
#include "test_kit.moc"
