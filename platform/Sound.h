#pragma once

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

// The program's sound: WAV images from memory on channels of their own, and one MP3 player.
// With no audio device every call does nothing.
class SoundOutput {
public:
    virtual ~SoundOutput() = default;
    // Plays a RIFF WAVE image beside whatever plays; with loop it repeats until StopAllSound.
    virtual void PlayWavBytes(const QByteArray& wav, bool loop) = 0;
    // Stops every WAV stream and discards the MP3 player until the next Mp3Play.
    virtual void StopAllSound() = 0;
    // Drops any current MP3 player and plays the file; repeat -1 plays it for ever.
    // A missing or unreadable file plays nothing.
    virtual void Mp3Play(int repeat, const QString& path) = 0;
    virtual void Mp3Pause() = 0;  // nothing without a player
    virtual void Mp3Resume() = 0; // nothing without a player
};

// SDL2_mixer output. Opens the audio device on construction; without one it says so once on
// standard error and stays silent.
class SdlSound final : public SoundOutput {
public:
    SdlSound();
    ~SdlSound() override;
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;
    bool hasDevice() const { return open_; }

    void PlayWavBytes(const QByteArray& wav, bool loop) override;
    void StopAllSound() override;
    void Mp3Play(int repeat, const QString& path) override;
    void Mp3Pause() override;
    void Mp3Resume() override;

private:
    struct Chunk;
    bool openDevice();
    void releaseFinished();
    void freeAllChunks();
    void freeMusic();
    bool open_ = false;
    std::vector<std::unique_ptr<Chunk>> chunks_; // by mixer channel
    void* music_ = nullptr;                      // Mix_Music*
    QByteArray musicBytes_;
};
