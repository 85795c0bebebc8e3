#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>

// The media built into the program, generated at build time by assets/mediagen.
namespace Media {
QByteArray drawTuneA();    // RIFF WAVE PCM 11,025 Hz stereo 16-bit, 1,690,044-byte file image
QByteArray drawTuneB();    // the same format, 775,868-byte file image
QByteArray countdownCue(); // RIFF WAVE PCM 44,100 Hz mono 16-bit, about 1.07 s
QByteArray revealCue();    // RIFF WAVE PCM 44,100 Hz stereo 16-bit, about 2.09 s
QByteArray defaultPhoto(); // baseline JFIF JPEG 140 x 180, 3 components, 30,565 bytes
QByteArray stageIcon();    // ICO, one 32 x 32 32-bit image stored as PNG, 2,209 bytes
QImage stageIconImage();   // the same, decoded

// The stage's skin.
QImage stageBackground(); // 960 x 540
// Starts decoding the stage's background beside the rest of the start-up; the stage's first
// paint needs it, and it takes longer than anything else the stage is built from.
void prepareStageSkin();
QImage settingsBackground();    // 460 x 460
QList<QByteArray> startFaces(); // four 200 x 200 PNG faces: normal, hover, pressed, disabled
QList<QByteArray> pauseFaces(); // the same for Pause
QByteArray muteIcon();          // 64 x 64 PNG: shown while sound is on
QByteArray soundIcon();         // 64 x 64 PNG: shown while muted
} // namespace Media
