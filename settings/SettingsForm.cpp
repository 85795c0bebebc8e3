#include "settings/SettingsForm.h"

namespace {
using K = ComponentKind;
constexpr FontSpec 宋体14粗{u"宋体", 14, true};
constexpr FontSpec kNoteFont{u"微软雅黑", 9, false};
constexpr const char16_t* kTabs = u"选择夹EX1";
// One radio group per tab page.
constexpr int kDisplayGroup = 1, kNoRepeatGroup = 2, kSpeedGroup = 3;

// The boxes' initial texts are the default settings, which the window puts in from the one
// settings table. The item names take the room up to the quota column: in the bold 14-point face
// a 60-pixel box shows four characters, and names such as 阳光普照奖 have five.
// clang-format off
const ComponentSpec kTable[] = {
    {K::LabelEx, u"标签EX1", 25, 27, 85, 30, u"奖项", 宋体14粗},
    {K::LabelEx, u"标签EX2", 105, 27, 60, 30, u"名额", 宋体14粗},
    {K::LabelEx, u"标签EX3", 175, 27, 95, 30, u"单次抽取名额", 宋体14粗},
    {K::LabelEx, u"标签EX4", 320, 27, 60, 30, u"奖品", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_奖项0", 25, 61, 85, 30, u"", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_名额0", 115, 61, 40, 30},
    {K::EditboxEx, u"编辑框EX_单次名额0", 195, 61, 40, 30},
    {K::EditboxEx, u"编辑框EX_奖品0", 270, 61, 160, 30},
    {K::EditboxEx, u"编辑框EX_奖项1", 25, 97, 85, 30, u"", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_名额1", 115, 97, 40, 30},
    {K::EditboxEx, u"编辑框EX_单次名额1", 195, 97, 40, 30},
    {K::EditboxEx, u"编辑框EX_奖品1", 270, 97, 160, 30},
    {K::EditboxEx, u"编辑框EX_奖项2", 25, 133, 85, 30, u"", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_名额2", 115, 133, 40, 30},
    {K::EditboxEx, u"编辑框EX_单次名额2", 195, 133, 40, 30},
    {K::EditboxEx, u"编辑框EX_奖品2", 270, 133, 160, 30},
    {K::EditboxEx, u"编辑框EX_奖项3", 25, 169, 85, 30, u"", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_名额3", 115, 169, 40, 30},
    {K::EditboxEx, u"编辑框EX_单次名额3", 195, 169, 40, 30},
    {K::EditboxEx, u"编辑框EX_奖品3", 270, 169, 160, 30},
    {K::EditboxEx, u"编辑框EX_奖项4", 25, 205, 85, 30, u"", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_名额4", 115, 205, 40, 30},
    {K::EditboxEx, u"编辑框EX_单次名额4", 195, 205, 40, 30},
    {K::EditboxEx, u"编辑框EX_奖品4", 270, 205, 160, 30},
    {K::SelectthefolderEx, kTabs, 30, 245, 400, 75, u"选择抽奖形式|选择抽奖方式|设置抽奖速度"},
    {K::RadiobuttonsEx, u"单选框EX_姓名", 30, 35, 120, 30, u"  按姓名抽(默认）", {}, true, kDisplayGroup, kTabs, 0},
    {K::RadiobuttonsEx, u"单选框EX_照片", 170, 35, 100, 30, u"  按照片抽", {}, true, kDisplayGroup, kTabs, 0},
    {K::RadiobuttonsEx, u"单选框EX_备注", 275, 35, 100, 30, u"  按备注抽", {}, true, kDisplayGroup, kTabs, 0},
    {K::RadiobuttonsEx, u"单选框EX_单项奖", 35, 35, 160, 30, u"  单项奖不重复", {}, true, kNoRepeatGroup, kTabs, 1},
    {K::RadiobuttonsEx, u"单选框EX_全部奖项", 220, 35, 165, 30, u"  全部奖项不重复（默认）", {}, true, kNoRepeatGroup, kTabs, 1},
    {K::RadiobuttonsEx, u"单选框EX_较慢", 40, 35, 60, 30, u"  较慢", {}, true, kSpeedGroup, kTabs, 2},
    {K::RadiobuttonsEx, u"单选框EX_一般", 150, 35, 100, 30, u"  一般（默认）", {}, true, kSpeedGroup, kTabs, 2},
    {K::RadiobuttonsEx, u"单选框EX_较快", 300, 35, 60, 30, u"  较快", {}, true, kSpeedGroup, kTabs, 2},
    {K::LabelEx, u"标签EX5", 25, 325, 200, 40, u"设置主题标语（30字以内）", 宋体14粗},
    {K::EditboxEx, u"编辑框EX_活动语句", 50, 365, 350, 30},
    // Tells the operator when the stage takes a save later; empty otherwise.
    {K::LabelEx, u"标签EX_提示", 25, 395, 410, 15, u"", kNoteFont},
    {K::ButtonEx, u"按钮EX_帮助说明", 40, 410, 80, 40, u"帮助说明"},
    {K::ButtonEx, u"按钮EX_重置默认", 136, 410, 80, 40, u"测试设置"},
    {K::ButtonEx, u"按钮EX_保存", 232, 410, 80, 40, u"保 存"},
    {K::ButtonEx, u"按钮EX_返回", 330, 410, 80, 40, u"返 回"},
};
// clang-format on
} // namespace

std::span<const ComponentSpec> settingsFormTable() { return kTable; }
