/*
 * Records each sound call as an Event and updates a small model of what would be heard. Looped
 * WAVs pile up until StopAllSound. The single MP3 player comes from Mp3Play and is cleared by
 * StopAllSound. Pause and resume change only a player that exists.
 */
#include "tests/support/RecordingSound.h"

#include <QFileInfo>

void RecordingSound::PlayWavBytes(const QByteArray& wav, bool loop)
{
    events.append({Kind::PlayWav, wav, loop, {}, 0});
    // Only looped WAVs are kept for loopingWavs(); one-shot ones leave just their event.
    if (loop)
        looping_.append(wav);
}

void RecordingSound::StopAllSound()
{
    events.append({Kind::StopAll, {}, false, {}, 0});
    looping_.clear();
    hasPlayer_ = false;
    paused_ = false;
}

void RecordingSound::Mp3Play(int repeat, const QString& path)
{
    events.append({Kind::Mp3Play, {}, false, path, repeat});
    paused_ = false;
    // There is no player only when missingFilesPlayNothing is set and the path is not a regular
    // file. Path and repeat are then cleared too.
    hasPlayer_ = !(missingFilesPlayNothing && !QFileInfo(path).isFile());
    path_ = hasPlayer_ ? path : QString();
    repeat_ = hasPlayer_ ? repeat : 0;
}

void RecordingSound::Mp3Pause()
{
    events.append({Kind::Mp3Pause, {}, false, {}, 0});
    if (hasPlayer_)
        paused_ = true;
}

void RecordingSound::Mp3Resume()
{
    events.append({Kind::Mp3Resume, {}, false, {}, 0});
    if (hasPlayer_)
        paused_ = false;
}

int RecordingSound::countPlays(const QByteArray& wav) const
{
    int n = 0;
    for (const Event& e : events)
        n += e.kind == Kind::PlayWav && e.wav == wav;
    return n;
}

int RecordingSound::count(Kind kind) const
{
    int n = 0;
    for (const Event& e : events)
        n += e.kind == kind;
    return n;
}

QList<RecordingSound::Kind> RecordingSound::kinds() const
{
    QList<Kind> result;
    for (const Event& e : events)
        result.append(e.kind);
    return result;
}

// Also turns missingFilesPlayNothing off, unlike clear(), which keeps every modelled field.
void RecordingSound::reset()
{
    events.clear();
    looping_.clear();
    hasPlayer_ = false;
    paused_ = false;
    path_.clear();
    repeat_ = 0;
    missingFilesPlayNothing = false;
}
