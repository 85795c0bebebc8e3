#include "kit/KitFont.h"

#include <QString>
#include <QStringList>
#include <QStringView>
#include <cmath>

using namespace Qt::StringLiterals;

QFont kitFont(const FontSpec& wanted)
{
    const QString sans = u"Noto Sans CJK SC"_s;
    QString family = sans;
    if (wanted.face) {
        const QStringView face(wanted.face);
        if (face == u"宋体" || face == u"新宋体")
            family = u"Noto Serif CJK SC"_s;
        else if (face == u"微软雅黑")
            family = sans;
        else if (!face.isEmpty())
            family = face.toString();
    }
    QFont font;
    // The sans face stays behind any other so Chinese text never falls back to boxes.
    font.setFamilies(family == sans ? QStringList{sans} : QStringList{family, sans});
    // Points as pixels at 96 dpi, so a form looks the same on every screen and offscreen.
    const int points = wanted.size > 0 ? wanted.size : 9;
    font.setPixelSize(int(std::lround(points * 4.0 / 3.0)));
    font.setBold(wanted.bold);
    return font;
}
