#include "platform/Sound.h"

#include <QFile>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>
#include <utility>

namespace {

constexpr int kRate = 44100;
constexpr int kChannels = 2;
constexpr int kBufferFrames = 2048;
constexpr int kInitialMixChannels = 16;

// Mix_ChannelFinished takes a plain function and calls it on the audio thread (or inside a halt
// on ours), where SDL_mixer forbids freeing chunks. It only notes the channel; the next call
// from the program's thread frees what it left behind.
std::mutex finishedMutex;
std::vector<int> finishedChannels;

void onChannelFinished(int channel)
{
    std::lock_guard lock(finishedMutex);
    finishedChannels.push_back(channel);
}

std::vector<int> takeFinished()
{
    std::lock_guard lock(finishedMutex);
    return std::exchange(finishedChannels, {});
}

} // namespace

struct SdlSound::Chunk {
    Mix_Chunk* chunk = nullptr;
    // The image it was loaded from, held (shared, not copied) as long as the chunk, so no decoder
    // can outlive its source.
    QByteArray bytes;

    ~Chunk()
    {
        // Mix_FreeChunk halts any channel still playing it under the audio lock.
        if (chunk)
            Mix_FreeChunk(chunk);
    }
};

SdlSound::SdlSound()
{
    // Audio brings up SDL's event layer, which would otherwise take over SIGINT and SIGTERM and
    // turn them into quit events that nobody here reads: the program could no longer be stopped.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (!openDevice()) {
        std::fputs("Jubilor: no audio device found; running without sound.\n", stderr);
        return;
    }
    Mix_AllocateChannels(kInitialMixChannels);
    chunks_.resize(kInitialMixChannels);
    takeFinished(); // anything left from an earlier device is stale
    Mix_ChannelFinished(onChannelFinished);
    open_ = true;
}

bool SdlSound::openDevice()
{
    // Without a sound card the audio libraries under SDL print a screenful of errors at every
    // start; the program says it once itself instead.
    std::fflush(stderr);
    const int savedStderr = ::dup(STDERR_FILENO);
    const int devNull = ::open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (savedStderr >= 0 && devNull >= 0)
        ::dup2(devNull, STDERR_FILENO);
    bool opened = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (opened) {
        // MP3 support in Debian's SDL2_mixer comes from libmpg123; if it cannot be loaded, WAVs
        // still play and Mp3Play just finds nothing it can decode.
        Mix_Init(MIX_INIT_MP3);
        opened = Mix_OpenAudio(kRate, AUDIO_S16SYS, kChannels, kBufferFrames) == 0;
        if (!opened) {
            Mix_Quit();
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
        }
    }
    std::fflush(stderr);
    if (savedStderr >= 0 && devNull >= 0)
        ::dup2(savedStderr, STDERR_FILENO);
    if (devNull >= 0)
        ::close(devNull);
    if (savedStderr >= 0)
        ::close(savedStderr);
    return opened;
}

SdlSound::~SdlSound()
{
    if (!open_)
        return;
    freeMusic();
    freeAllChunks();
    Mix_ChannelFinished(nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    takeFinished();
}

void SdlSound::releaseFinished()
{
    for (int channel : takeFinished()) {
        if (channel < 0 || channel >= int(chunks_.size()))
            continue;
        // The channel may already carry a newer chunk that the mixer started after the note was
        // taken; only a silent channel gives its chunk up.
        if (chunks_[channel] && !Mix_Playing(channel))
            chunks_[channel].reset();
    }
}

void SdlSound::freeAllChunks()
{
    Mix_HaltChannel(-1);
    for (auto& chunk : chunks_)
        chunk.reset();
    takeFinished(); // the halt above noted every channel; all are free now
}

void SdlSound::freeMusic()
{
    if (music_) {
        Mix_HaltMusic();
        Mix_FreeMusic(static_cast<Mix_Music*>(music_));
        music_ = nullptr;
    }
    musicBytes_.clear(); // only after the music that streams from it is gone
}

void SdlSound::PlayWavBytes(const QByteArray& wav, bool loop)
{
    if (!open_ || wav.isEmpty())
        return;
    releaseFinished();

    auto chunk = std::make_unique<Chunk>();
    chunk->bytes = wav;
    SDL_RWops* rw = SDL_RWFromConstMem(chunk->bytes.constData(), int(chunk->bytes.size()));
    if (!rw)
        return;
    chunk->chunk = Mix_LoadWAV_RW(rw, 1);
    if (!chunk->chunk)
        return; // not a sound the mixer reads: nothing plays

    const int loops = loop ? -1 : 0;
    int channel = Mix_PlayChannel(-1, chunk->chunk, loops);
    if (channel < 0) {
        // Every channel busy: sounds are meant to overlap, so make room rather than drop one.
        const int count = int(chunks_.size()) * 2;
        Mix_AllocateChannels(count);
        chunks_.resize(count);
        channel = Mix_PlayChannel(-1, chunk->chunk, loops);
    }
    if (channel < 0 || channel >= int(chunks_.size()))
        return;
    // The mixer only hands out a channel that has finished, so any chunk still held there is done.
    chunks_[channel] = std::move(chunk);
}

void SdlSound::StopAllSound()
{
    if (!open_)
        return;
    freeAllChunks();
    freeMusic();
}

void SdlSound::Mp3Play(int repeat, const QString& path)
{
    if (!open_)
        return;
    releaseFinished();
    freeMusic();

    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    // Made at its size: readAll, and a resize, would reserve the next power of two.
    musicBytes_ = QByteArray(qsizetype(file.size()), Qt::Uninitialized);
    const qint64 got = file.read(musicBytes_.data(), musicBytes_.size());
    musicBytes_.truncate(qsizetype(qMax<qint64>(got, 0)));
    if (musicBytes_.isEmpty())
        return;

    // The music streams from these bytes while it plays; they stay in musicBytes_ until freeMusic.
    auto load = [this](Mix_MusicType type) -> Mix_Music* {
        SDL_RWops* rw = SDL_RWFromConstMem(musicBytes_.constData(), int(musicBytes_.size()));
        if (!rw)
            return nullptr;
        return type == MUS_NONE ? Mix_LoadMUS_RW(rw, 1) : Mix_LoadMUSType_RW(rw, type, 1);
    };
    // SDL_mixer sniffs the type from the first bytes; an MP3 that starts with something else
    // (padding, an unusual tag) still gets a try with the MP3 decoder, which resynchronises.
    Mix_Music* music = load(MUS_NONE);
    if (!music)
        music = load(MUS_MP3);
    if (!music) {
        musicBytes_.clear();
        return;
    }
    music_ = music;

    // SDL_mixer counts plays: -1 for ever, 0 and 1 once, N N times. A repeat count of -1 (any
    // negative) means for ever; otherwise it is taken as the number of plays.
    const int loops = repeat < 0 ? -1 : repeat;
    if (Mix_PlayMusic(music, loops) != 0)
        freeMusic();
}

void SdlSound::Mp3Pause()
{
    if (open_ && music_)
        Mix_PauseMusic();
}

void SdlSound::Mp3Resume()
{
    if (open_ && music_)
        Mix_ResumeMusic();
}
