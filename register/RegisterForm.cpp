#include "register/RegisterForm.h"

#include <QFontMetricsF>

#include <cmath>

namespace {
using K = ComponentKind;
constexpr FontSpec 雅黑9{u"微软雅黑", 9, false};
constexpr FontSpec 雅黑10{u"微软雅黑", 10, false};
constexpr FontSpec 雅黑10粗{u"微软雅黑", 10, true};
constexpr FontSpec 雅黑11粗{u"微软雅黑", 11, true};
constexpr const char16_t* kPanel = u"分组框EX1";
constexpr const char16_t* kUpload = u"分组框1";

// The skinned title bar is 32 pixels high: the grid and the panel start below it (the panel's
// caption would otherwise cover the minimise and close buttons), and the panel's contents move
// up by 14 so that its bottom row still fits in the window.
const ComponentSpec kTable[] = {
    {K::GroupBox, kUpload, 56, 112, 352, 176, u"正在上传，请稍后", 雅黑10粗, false},
    {K::Label, u"标签4", 326, 9, 20, 20, u"X", 雅黑11粗, true, 0, kUpload},
    {K::Label, u"标签2", 125, 61, 30, 24, u"0", 雅黑10粗, true, 0, kUpload},
    {K::Label, u"标签3", 246, 61, 30, 24, u"0%", 雅黑10粗, true, 0, kUpload},
    {K::Label, u"标签1", 64, 61, 224, 24, u"正在上传第      张照片，已完成      。", 雅黑10, true, 0,
     kUpload},
    {K::ProcessBar, u"进度条1", 40, 102, 272, 32, u"", 雅黑9, true, 0, kUpload},

    {K::MinutesboxEx, kPanel, 475, 34, 200, 482, u"添加参选人", 雅黑10粗, true},
    {K::LabelEx, u"标签EX1", 15, 21, 45, 25, u"姓名：", 雅黑10, true, 0, kPanel},
    {K::EditboxEx, u"编辑框EX_姓名", 60, 21, 120, 25, u"", 雅黑9, true, 0, kPanel},
    {K::LabelEx, u"标签EX4", 15, 56, 45, 25, u"备注：", 雅黑10, true, 0, kPanel},
    {K::EditboxEx, u"编辑框EX_备注", 60, 56, 120, 25, u"", 雅黑9, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_上传照片", 74, 226, 60, 40, u"上传照片", 雅黑9, true, 0, kPanel},
    {K::PictureEx, u"图片框EX1", 27, 91, 150, 180, u"", {}, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_确认添加", 27, 279, 70, 40, u"确认添加", 雅黑10, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_删除", 108, 279, 70, 40, u"删 除", 雅黑10, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_批量上传", 33, 330, 140, 40, u"批量添加上传", 雅黑10, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_初始化", 27, 381, 70, 40, u"初始化\r\n测试设置", 雅黑9, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_清空数据", 108, 381, 70, 40, u"清空数据", 雅黑10, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_帮助说明", 27, 434, 70, 40, u"帮助说明", 雅黑10, true, 0, kPanel},
    {K::ButtonEx, u"按钮EX_保存退出", 108, 434, 70, 40, u"返回设置", 雅黑10, true, 0, kPanel},

    {K::Grid, u"表格1", 5, 34, 465, 481, u"", 雅黑10, true},
};
} // namespace

std::span<const ComponentSpec> registerFormTable() { return kTable; }

int wholeFieldWidth(const QFontMetricsF& metrics)
{
    const qreal widest = std::max(metrics.horizontalAdvance(QStringLiteral("一二三四五六七八九十")),
                                  metrics.horizontalAdvance(QStringLiteral("11010519491231002X")));
    // Painting places each glyph on whole pixels, which can add one.
    return int(std::ceil(widest)) + 1;
}

QFont uploadSentenceFont(QFont font)
{
    // The monospaced member of the same family draws the same Chinese glyphs; only its blanks differ.
    QStringList families = font.families();
    families.prepend(QStringLiteral("Noto Sans Mono CJK SC"));
    font.setFamilies(families);
    return font;
}

UploadLine layOutUploadLine(const QFontMetricsF& sentence, const QString& text, int panelWidth, int top,
                            int height)
{
    const qreal width = sentence.horizontalAdvance(text);
    const qreal left = std::floor((panelWidth - width) / 2);
    // The gaps are the runs of blanks, measured where they stand in the painted line.
    QList<QRect> gaps;
    for (qsizetype at = text.indexOf(u' '); at >= 0 && gaps.size() < 2; at = text.indexOf(u' ', at)) {
        qsizetype end = at;
        while (end < text.size() && text[end] == u' ')
            ++end;
        const qreal from = left + sentence.horizontalAdvance(text.left(at));
        const qreal to = left + sentence.horizontalAdvance(text.left(end));
        gaps.append(QRect(int(std::ceil(from)), top, int(std::floor(to) - std::ceil(from)), height));
        at = end;
    }
    while (gaps.size() < 2)
        gaps.append(QRect());
    return {QRect(int(left), top, int(std::ceil(width)) + 1, height), gaps[0], gaps[1]};
}
