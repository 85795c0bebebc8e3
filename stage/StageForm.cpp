/*
 * Holds the stage window's component table and derives the photo frame's size from it, scaling the
 * frame's designed 184 x 220 pixels by the stage's size over its designed 960 x 540.
 */
#include "stage/StageForm.h"

namespace {
using K = ComponentKind;
constexpr FontSpec 宋体15{u"宋体", 15, false};
constexpr FontSpec 宋体16{u"宋体", 16, false};
constexpr FontSpec 宋体16粗{u"宋体", 16, true};
constexpr FontSpec 宋体20{u"宋体", 20, false};
constexpr FontSpec 新宋体16粗{u"新宋体", 16, true};
constexpr FontSpec 新宋体18粗{u"新宋体", 18, true};
constexpr FontSpec 雅黑20粗{u"微软雅黑", 20, true};
constexpr FontSpec 雅黑26粗{u"微软雅黑", 26, true};
constexpr FontSpec 雅黑28粗{u"微软雅黑", 28, true};
constexpr FontSpec 雅黑58粗{u"微软雅黑", 58, true};
// All five item radios share this radio group, so one prize item is checked at a time.
constexpr int kItemRadios = 1;

// The five prize lines: the form's pitch of 30 pixels would put the fifth line at y = 540,
// below the visible stage, so the lines close up to a pitch of 24 and all five can be seen.
const ComponentSpec kTable[] = {
    {K::Timer, u"时钟3"},
    {K::LabelEx, u"标签EX_查看榜单", 820, 510, 70, 45, u"查看榜单", 宋体15, true},
    {K::LabelEx, u"标签EX_重新开始", 890, 510, 70, 45, u"重新开始", 宋体15, true},
    {K::Timer, u"时钟2"},
    {K::ChoiceboxEx, u"选择框EX4", 57, 491, 280, 25, u" 三等奖奖品", {}, true},
    {K::ChoiceboxEx, u"选择框EX5", 57, 515, 280, 25, u" 鼓励奖奖品", {}, true},
    {K::ChoiceboxEx, u"选择框EX3", 57, 467, 280, 25, u" 二等奖奖品", {}, true},
    {K::ChoiceboxEx, u"选择框EX2", 57, 443, 280, 25, u" 一等奖奖品", {}, true},
    {K::ChoiceboxEx, u"选择框EX1", 57, 419, 280, 25, u" 特等奖奖品", {}, true},
    {K::LabelEx, u"标签EX2", 10, 427, 48, 120, u"奖\r\n\r\n品", 宋体20, true},
    {K::LabelEx, u"标签EX_中奖名单", 620, 166, 150, 350, u"本次中奖名单", 宋体16, false},
    {K::RadiobuttonsEx, u"单选框EX5", 190, 350, 140, 40, u" 鼓励奖(0/20)", 新宋体16粗, true, kItemRadios},
    {K::RadiobuttonsEx, u"单选框EX3", 190, 258, 140, 40, u" 二等奖(0/8)", 新宋体16粗, true, kItemRadios},
    {K::RadiobuttonsEx, u"单选框EX4", 190, 304, 140, 40, u" 三等奖(0/12)", 新宋体16粗, true, kItemRadios},
    {K::RadiobuttonsEx, u"单选框EX2", 190, 212, 140, 40, u" 一等奖(0/4)", 新宋体16粗, true, kItemRadios},
    {K::RadiobuttonsEx, u"单选框EX1", 190, 166, 140, 40, u" 特等奖(0/1)", 新宋体16粗, true, kItemRadios},
    {K::LabelEx, u"标签EX_过度状态", 435, 450, 90, 90, u"正在\r\n抽奖", 雅黑28粗, false},
    {K::Timer, u"时钟1"},
    {K::EditboxEx, u"编辑框EX_榜单", 820, 120, 140, 400, u"  幸运星榜单", 宋体16粗, false},
    {K::LabelEx, u"标签EX_幸运星", 420, 400, 120, 40, u"幸运星", 雅黑20粗, true},
    {K::LabelEx, u"标签EX_显示", 290, 180, 380, 140, u"我是幸运星！", 雅黑58粗, false},
    {K::PictureEx, u"图片框EX_照片", 388, 170, 184, 220, u"", {}, true},
    {K::ButtonEx, u"按钮EX_开始", 435, 450, 90, 90, u"", {}, true},
    {K::ButtonEx, u"按钮EX_暂停", 435, 450, 90, 90, u"", {}, false},
    {K::PictureEx, u"图片框EX_静音", 540, 495, 45, 45, u"", {}, true},
    {K::PictureEx, u"图片框EX_声音", 540, 495, 45, 45, u"", {}, true},
    {K::LabelEx, u"标签EX_活动语", 175, 55, 600, 40, u"", 新宋体18粗, true},
    {K::LabelEx, u"标签EX1", 387, 100, 176, 48, u"幸 运 大 抽 奖", 雅黑26粗, true},
};
} // namespace

std::span<const ComponentSpec> stageFormTable() { return kTable; }

QSize photoFrameSize(QSize stage)
{
    // The frame is found by name on each call; without a row of that name an empty QSize is
    // returned.
    for (const ComponentSpec& row : kTable)
        if (QStringView(row.name) == u"图片框EX_照片")
            return {row.w * stage.width() / kStageWidth, row.h * stage.height() / kStageHeight};
    return {};
}
