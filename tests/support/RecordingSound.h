#pragma once

#include "platform/Sound.h"

#include <QList>

// Records every sound call and models what would be audible: the looped WAVs (until
// StopAllSound) and the one MP3 player (present or not, paused or playing). One-shot WAVs are
// only recorded; their length is not modelled.
class RecordingSound final : public SoundOutput {
public:
    enum class Kind { PlayWav, StopAll, Mp3Play, Mp3Pause, Mp3Resume };
    struct Event {
        Kind kind;
        QByteArray wav; // PlayWav: the image (shared with the caller's, not copied)
        bool loop = false;
        QString path; // Mp3Play
        int repeat = 0;
    };

    void PlayWavBytes(const QByteArray& wav, bool loop) override;
    void StopAllSound() override;
    void Mp3Play(int repeat, const QString& path) override;
    void Mp3Pause() override;
    void Mp3Resume() override;

    // Like the real output, an Mp3Play of a file that does not exist leaves no player. Off by
    // default, so tests that only check the program's calls need not lay out music/.
    bool missingFilesPlayNothing = false;

    QList<Event> events;

    bool hasPlayer() const { return hasPlayer_; }
    bool mp3Playing() const { return hasPlayer_ && !paused_; }
    bool mp3Paused() const { return hasPlayer_ && paused_; }
    QString mp3Path() const { return hasPlayer_ ? path_ : QString(); }
    int mp3Repeat() const { return repeat_; }
    // The looped WAVs started since the last StopAllSound, oldest first.
    QList<QByteArray> loopingWavs() const { return looping_; }
    bool silent() const { return looping_.isEmpty() && !mp3Playing(); }

    // PlayWav calls with this image, looped or not.
    int countPlays(const QByteArray& wav) const;
    int count(Kind kind) const;
    QList<Kind> kinds() const;

    void clear() { events.clear(); } // forgets the calls, keeps the modelled state
    void reset();                    // back to a fresh recorder

private:
    QList<QByteArray> looping_;
    bool hasPlayer_ = false;
    bool paused_ = false;
    QString path_;
    int repeat_ = 0;
};
