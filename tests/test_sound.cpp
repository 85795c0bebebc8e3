/*
 * Tests SdlSound by reading the SDL_mixer state it leaves behind: Mix_Playing counts the busy
 * channels, and Mix_PlayingMusic and Mix_PausedMusic report the music stream. The inputs are built
 * in memory. A sine tone becomes either a minimal RIFF WAVE image or, through LAME, an MP3 that
 * initTestCase encodes once into mp3_ and each test writes into a temporary directory. EnvOverride
 * switches SDL_AUDIODRIVER for one test at a time to reach the no-device, disk and default paths.
 * Other tests capture stderr, or inspect the signal handlers, around construction of an SdlSound.
 */
#include "platform/Sound.h"
#include "tests/support/TestDir.h"

#include <QFile>
#include <QTemporaryFile>
#include <QTest>
#include <QtEndian>

#include <SDL_mixer.h>
#include <lame/lame.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <numbers>
#include <optional>
#include <unistd.h>

namespace {

// 16-bit PCM of a sine tone, interleaved.
QList<qint16> tone(int ms, int rate, int channels, double hz = 440.0)
{
    // Frames follow from the duration, so 100 ms at 44100 Hz gives 4410 frames and 2000 ms at
    // 11025 Hz gives 22050.
    const int frames = rate * ms / 1000;
    QList<qint16> samples;
    samples.reserve(frames * channels);
    for (int i = 0; i < frames; ++i) {
        // Peak 12000 stays inside the 16-bit range; the same sample goes to every channel of the
        // frame.
        const auto v = qint16(12000 * std::sin(2 * std::numbers::pi * hz * i / rate));
        for (int c = 0; c < channels; ++c)
            samples.append(v);
    }
    return samples;
}

void appendLe32(QByteArray& out, quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    out.append(b, 4);
}

void appendLe16(QByteArray& out, quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    out.append(b, 2);
}

// A RIFF WAVE image with only the format and data chunks, as the built-in cues are.
QByteArray makeWav(int ms, int rate = 44100, int channels = 1)
{
    const QList<qint16> samples = tone(ms, rate, channels);
    // Two bytes per sample, so 100 ms mono at 44100 Hz is 4410 samples and 8820 bytes.
    const quint32 dataBytes = quint32(samples.size() * 2);
    QByteArray wav("RIFF");
    // Counts all bytes after this field: "WAVE" (4), the fmt chunk header and body (8 + 16) and
    // the data header (8) make 36, plus the samples.
    appendLe32(wav, 36 + dataBytes);
    wav.append("WAVEfmt ");
    appendLe32(wav, 16);
    appendLe16(wav, 1); // PCM
    appendLe16(wav, quint16(channels));
    appendLe32(wav, quint32(rate));
    // Byte rate is rate × channels × 2, which is 176400 for 44100 Hz stereo; the block align below
    // is 4 for stereo.
    appendLe32(wav, quint32(rate * channels * 2));
    appendLe16(wav, quint16(channels * 2));
    appendLe16(wav, 16);
    wav.append("data");
    appendLe32(wav, dataBytes);
    for (qint16 s : samples)
        appendLe16(wav, quint16(s));
    return wav;
}

QByteArray makeMp3(int ms)
{
    const int rate = 44100;
    QList<qint16> samples = tone(ms, rate, 2);
    lame_global_flags* lame = lame_init();
    lame_set_in_samplerate(lame, rate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 64);
    lame_set_quality(lame, 7);
    // On rejected parameters the result is empty, and initTestCase's size check then fails.
    if (lame_init_params(lame) < 0) {
        lame_close(lame);
        return {};
    }
    // Interleaved stereo holds two samples per frame; 300 ms gives 13230 frames.
    const int frames = int(samples.size() / 2);
    // Room for 1.25 bytes per frame plus 7200 bytes; 13230 frames give 23737 bytes.
    QByteArray out(int(1.25 * frames + 7200), Qt::Uninitialized);
    int n = lame_encode_buffer_interleaved(lame, samples.data(), frames,
                                           reinterpret_cast<unsigned char*>(out.data()), int(out.size()));
    // A negative return counts as zero bytes, so the flush then writes from the start of the
    // buffer.
    int total = n < 0 ? 0 : n;
    // The flush appends the encoder's remaining output after the bytes already written, within
    // what is left of the buffer.
    n = lame_encode_flush(lame, reinterpret_cast<unsigned char*>(out.data()) + total,
                          int(out.size()) - total);
    total += n < 0 ? 0 : n;
    lame_close(lame);
    // Drops the unused tail of the estimate.
    out.truncate(total);
    return out;
}

void writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    // A failing QVERIFY here returns from this helper only, but the failure is still recorded
    // against the running test.
    QVERIFY(f.open(QIODevice::WriteOnly));
    QCOMPARE(f.write(bytes), bytes.size());
}

// Sets an environment variable for one scope and puts back what was there.
class EnvOverride {
public:
    EnvOverride(const char* name, const QByteArray& value) : name_(name)
    {
        // The optional separates an unset variable from one set to an empty value, so the
        // destructor restores exactly the state it found.
        if (qEnvironmentVariableIsSet(name))
            old_ = qgetenv(name);
        qputenv(name, value);
    }
    ~EnvOverride()
    {
        if (old_)
            qputenv(name_, *old_);
        else
            qunsetenv(name_);
    }

private:
    // Only the pointer is kept, so the name must outlive the override; every caller passes a
    // literal.
    const char* name_;
    std::optional<QByteArray> old_;
};

} // namespace

class TestSound : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void withoutDeviceEveryCallIsHarmless();
    void missingDeviceIsSaidOnce_data();
    void missingDeviceIsSaidOnce();
    void wavsPlayBesideEachOther();
    void oneShotEndsLoopedKeepsPlaying();
    void manyWavsGetChannels();
    void unreadableWavPlaysNothing();
    void stopAllSoundEndsEverythingAndThePlayer();
    void mp3PlayMissingOrBrokenFile_data();
    void mp3PlayMissingOrBrokenFile();
    void mp3PauseResume();
    void mp3RepeatCount();
    void diskDriverReceivesTheSound();
    void leavesTerminationSignalsAlone();

private:
    QByteArray mp3_;
};

void TestSound::initTestCase()
{
    // A driver already named in the environment is kept.
    if (!qEnvironmentVariableIsSet("SDL_AUDIODRIVER"))
        qputenv("SDL_AUDIODRIVER", "dummy");
    mp3_ = makeMp3(300);
    QVERIFY(mp3_.size() > 0);
}

void TestSound::withoutDeviceEveryCallIsHarmless()
{
    TestDir t;
    const QString mp3 = t.tmp.filePath(QStringLiteral("a.mp3"));
    writeFile(mp3, mp3_);
    // An unknown driver leaves SdlSound without a device. The test passes as long as none of the
    // calls below fails.
    EnvOverride driver("SDL_AUDIODRIVER", "nonexistent");
    SdlSound sound;
    QVERIFY(!sound.hasDevice());
    sound.PlayWavBytes(makeWav(100), false);
    sound.PlayWavBytes(makeWav(100), true);
    sound.Mp3Play(-1, mp3);
    sound.Mp3Pause();
    sound.Mp3Resume();
    sound.StopAllSound();
    sound.Mp3Resume();
}

void TestSound::missingDeviceIsSaidOnce_data()
{
    QTest::addColumn<QByteArray>("driver");
    QTest::newRow("no such driver") << QByteArray("nonexistent");
    // On a machine without a sound card the ALSA library prints its own errors while SDL looks.
    QTest::newRow("alsa") << QByteArray("alsa");
}

void TestSound::missingDeviceIsSaidOnce()
{
    QFETCH(QByteArray, driver);
    EnvOverride driverOverride("SDL_AUDIODRIVER", driver);
    QTemporaryFile captured;
    QVERIFY(captured.open());
    // Flushing before redirecting keeps earlier buffered output out of the capture; the flush
    // after the scope pushes the sound's own output into the file before stderr is restored.
    std::fflush(stderr);
    const int saved = ::dup(STDERR_FILENO);
    ::dup2(captured.handle(), STDERR_FILENO);
    bool device = false;
    {
        // The inner scope destroys the SdlSound while stderr still goes to the file, so output at
        // shutdown is captured too.
        SdlSound sound;
        device = sound.hasDevice();
    }
    std::fflush(stderr);
    ::dup2(saved, STDERR_FILENO);
    ::close(saved);
    // The skip comes only after stderr is restored, so its message reaches the real stream.
    if (device)
        QSKIP("this machine has an audio device");
    captured.seek(0);
    // Comparing the whole capture checks that the line appears once and that nothing else,
    // including the ALSA library's messages, reaches stderr.
    QCOMPARE(captured.readAll(), QByteArray("Jubilor: no audio device found; running without sound.\n"));
}

void TestSound::wavsPlayBesideEachOther()
{
    SdlSound sound;
    QVERIFY(sound.hasDevice());
    TestDir t;
    const QString mp3 = t.tmp.filePath(QStringLiteral("a.mp3"));
    writeFile(mp3, mp3_);
    sound.Mp3Play(-1, mp3);
    // The cues' formats and the draw tunes' differ from the device's; the mixer converts both.
    sound.PlayWavBytes(makeWav(2000, 44100, 1), false);
    sound.PlayWavBytes(makeWav(2000, 44100, 2), false);
    sound.PlayWavBytes(makeWav(2000, 11025, 2), true);
    // Three WAVs occupy three mixer channels, while the MP3 runs on the separate music stream.
    QCOMPARE(Mix_Playing(-1), 3);
    QCOMPARE(Mix_PlayingMusic(), 1); // a WAV leaves the music alone
}

void TestSound::oneShotEndsLoopedKeepsPlaying()
{
    SdlSound sound;
    const QByteArray shortWav = makeWav(50);
    sound.PlayWavBytes(shortWav, true);
    for (int i = 0; i < 5; ++i)
        sound.PlayWavBytes(shortWav, false);
    // Waits until the five 50 ms one-shots finish, leaving only the looped one.
    QTRY_COMPARE(Mix_Playing(-1), 1);
    // Several times the sound's length later the looped one still plays.
    QTest::qWait(300);
    QCOMPARE(Mix_Playing(-1), 1);
    // Finished channels are taken back and used again.
    for (int round = 0; round < 3; ++round) {
        sound.PlayWavBytes(shortWav, false);
        // Each round must end with only the looped channel busy again.
        QTRY_COMPARE(Mix_Playing(-1), 1);
    }
}

void TestSound::manyWavsGetChannels()
{
    SdlSound sound;
    const QByteArray wav = makeWav(100);
    for (int i = 0; i < 40; ++i)
        sound.PlayWavBytes(wav, true);
    // Forty looping WAVs at once: the mixer must have at least 40 channels allocated.
    QCOMPARE(Mix_Playing(-1), 40);
    sound.StopAllSound();
    QCOMPARE(Mix_Playing(-1), 0);
}

void TestSound::unreadableWavPlaysNothing()
{
    SdlSound sound;
    sound.PlayWavBytes({}, true);
    // An explicit length of 16 is needed because the literal holds NUL bytes; the header has no
    // fmt chunk.
    sound.PlayWavBytes(QByteArray("RIFF\x10\0\0\0WAVEjunk", 16), true);
    // Thirty bytes cut the image inside its 44-byte header, partway through the fmt chunk.
    sound.PlayWavBytes(makeWav(100).left(30), true);
    QCOMPARE(Mix_Playing(-1), 0);
}

void TestSound::stopAllSoundEndsEverythingAndThePlayer()
{
    TestDir t;
    const QString mp3 = t.tmp.filePath(QStringLiteral("a.mp3"));
    writeFile(mp3, mp3_);
    SdlSound sound;
    sound.Mp3Play(-1, mp3);
    sound.Mp3Pause();
    sound.PlayWavBytes(makeWav(500), true);
    sound.PlayWavBytes(makeWav(500), false);
    // The music stays paused while the WAVs start.
    QCOMPARE(Mix_PausedMusic(), 1);

    sound.StopAllSound();
    QCOMPARE(Mix_Playing(-1), 0);
    QCOMPARE(Mix_PlayingMusic(), 0);
    // No player any more: resume and pause find nothing.
    sound.Mp3Resume();
    QCOMPARE(Mix_PlayingMusic(), 0);
    sound.Mp3Pause();
    QCOMPARE(Mix_PlayingMusic(), 0);

    // The next Mp3Play brings a player that plays, not one still paused.
    sound.Mp3Play(-1, mp3);
    QCOMPARE(Mix_PlayingMusic(), 1);
    QCOMPARE(Mix_PausedMusic(), 0);
    // WAVs play again after a stop.
    sound.PlayWavBytes(makeWav(500), false);
    QCOMPARE(Mix_Playing(-1), 1);
}

void TestSound::mp3PlayMissingOrBrokenFile_data()
{
    QTest::addColumn<QByteArray>("content"); // empty: no file at all
    // The empty row writes no file, so Mp3Play gets a path that does not exist.
    QTest::newRow("missing") << QByteArray();
    QTest::newRow("text") << QByteArray("this is no sound\n");
    QTest::newRow("zeros") << QByteArray(4096, '\0');
}

void TestSound::mp3PlayMissingOrBrokenFile()
{
    QFETCH(QByteArray, content);
    TestDir t;
    const QString good = t.tmp.filePath(QStringLiteral("good.mp3"));
    writeFile(good, mp3_);
    const QString bad = t.tmp.filePath(QStringLiteral("bad.mp3"));
    if (!content.isEmpty())
        writeFile(bad, content);

    SdlSound sound;
    sound.Mp3Play(-1, good);
    QCOMPARE(Mix_PlayingMusic(), 1);
    // The current player goes even when the new file gives none.
    sound.Mp3Play(-1, bad);
    QCOMPARE(Mix_PlayingMusic(), 0);
    sound.Mp3Resume();
    QCOMPARE(Mix_PlayingMusic(), 0);
}

void TestSound::mp3PauseResume()
{
    TestDir t;
    // A name as a user's program directory may have it.
    const QString mp3 = t.tmp.filePath(QStringLiteral("音乐 Backmusic.mp3"));
    writeFile(mp3, mp3_);
    SdlSound sound;
    sound.Mp3Play(-1, mp3);
    QCOMPARE(Mix_PlayingMusic(), 1);
    QCOMPARE(Mix_PausedMusic(), 0);
    sound.Mp3Pause();
    QCOMPARE(Mix_PausedMusic(), 1);
    sound.Mp3Resume();
    QCOMPARE(Mix_PausedMusic(), 0);
    QCOMPARE(Mix_PlayingMusic(), 1);

    // A new Mp3Play over a paused player starts playing.
    sound.Mp3Pause();
    sound.Mp3Play(-1, mp3);
    QCOMPARE(Mix_PausedMusic(), 0);
    QCOMPARE(Mix_PlayingMusic(), 1);
}

void TestSound::mp3RepeatCount()
{
    TestDir t;
    const QString mp3 = t.tmp.filePath(QStringLiteral("a.mp3"));
    writeFile(mp3, mp3_);
    SdlSound sound;
    // A 0.3 s file played once ends; played for ever it is still on well after that.
    sound.Mp3Play(1, mp3);
    // QTRY_COMPARE polls until the single play of the 0.3 s file ends.
    QTRY_COMPARE(Mix_PlayingMusic(), 0);
    sound.Mp3Play(-1, mp3);
    // One second is more than three times the file's length.
    QTest::qWait(1000);
    QCOMPARE(Mix_PlayingMusic(), 1);
}

void TestSound::diskDriverReceivesTheSound()
{
    TestDir t;
    const QString out = t.tmp.filePath(QStringLiteral("out.raw"));
    {
        EnvOverride driver("SDL_AUDIODRIVER", "disk");
        // encodeName turns the path into the local 8-bit form that the environment variable holds.
        EnvOverride file("SDL_DISKAUDIOFILE", QFile::encodeName(out));
        SdlSound sound;
        QVERIFY(sound.hasDevice());
        sound.PlayWavBytes(makeWav(300), false);
        // The driver writes the mixed stream at the device's pace; wait until it reaches the tone.
        const auto heard = [&] {
            QFile f(out);
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray bytes = f.readAll();
            // Any nonzero byte is taken to mean the tone has reached the file.
            return std::any_of(bytes.begin(), bytes.end(), [](char b) { return b != 0; });
        };
        // A long timeout is used because the disk driver writes at the device's pace.
        QTRY_VERIFY_WITH_TIMEOUT(heard(), 10000);
    }
}

void TestSound::leavesTerminationSignalsAlone()
{
    // SDL only takes a signal whose handler is the default one, so start from there.
    struct sigaction old[2] = {};
    const int watched[2] = {SIGINT, SIGTERM};
    for (int i = 0; i < 2; ++i) {
        struct sigaction dfl = {};
        dfl.sa_handler = SIG_DFL;
        // The previous handlers are saved so that they can be restored afterwards.
        sigaction(watched[i], &dfl, &old[i]);
    }
    bool untouched = true;
    {
        SdlSound sound;
        for (int sig : watched) {
            struct sigaction now = {};
            sigaction(sig, nullptr, &now);
            untouched = untouched && now.sa_handler == SIG_DFL;
        }
    }
    for (int i = 0; i < 2; ++i)
        sigaction(watched[i], &old[i], nullptr);
    // The check runs after the handlers are restored, so a failure does not leave them changed.
    QVERIFY(untouched);
}

QTEST_GUILESS_MAIN(TestSound)
#include "test_sound.moc"
