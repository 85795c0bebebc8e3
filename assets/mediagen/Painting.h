#pragma once

#include <QImage>
#include <QString>

#include <vector>

// The program's pictures, painted with QPainter.
namespace gen {

enum class Face { Normal, Hover, Pressed, Disabled };

QImage stageBackground();         // 960 x 540, no text
QImage settingsBackground();      // 460 x 460, no text, quiet behind the boxes
QImage startFace(Face face);      // 200 x 200, "开始"
QImage pauseFace(Face face);      // 200 x 200, "停止"
QImage speakerIcon(bool soundOn); // 64 x 64: waves when on, a cross when muted
QImage placeholderPortrait();     // 140 x 180
QImage emblem();                  // 32 x 32 gift box

// The sample participants shipped with the program, one portrait each.
struct SamplePerson {
    QString name;
    int hue;
    enum Hair { Short, Long, Bun, Spiky, Curly, Bob, Side } hair;
    enum Hat { NoHat, Chef, Straw, Beret, Cap, GradCap } hat;
    enum Badge { NoBadge, Leaf, Star, Note, Cross, Tie, Brush } badge;
    bool glasses;
    QColor skin, hairColour, shirt;
};
const std::vector<SamplePerson>& samplePeople();
QImage portrait(const SamplePerson& person, int index); // 360 x 440, the name at the bottom

// Fails when the CJK face is missing: the pictures would silently lose their text.
void requireCjkFont();

} // namespace gen
