/*
 * Builds the settings file's GBK key texts, section names and reset defaults. Each is built once
 * as a function-local static, and every caller gets the same bytes by reference.
 */
#include "draw/SettingsTable.h"

#include "common/GbkText.h"

const SettingsKeys& Keys()
{
    static const SettingsKeys keys{Gbk(u"项目名称"), Gbk(u"名额"),    Gbk(u"单次名额"), Gbk(u"已抽名额"),
                                   Gbk(u"奖品"),     Gbk(u"抽奖"),    Gbk(u"抽奖方式"), Gbk(u"抽奖形式"),
                                   Gbk(u"抽奖速度"), Gbk(u"活动语句")};
    return keys;
}

// Items count from 1 but sections count from 0: item 3 gives "项目" followed by "2".
QByteArray ItemSection(int item) { return Gbk(u"项目") + QByteArray::number(item - 1); }

const std::array<QByteArray, 4>& RowKeys()
{
    // Built from Keys(), so these texts are the same ones; SettingsDefaults rows follow this same
    // order.
    static const std::array<QByteArray, 4> keys{Keys().项目名称, Keys().名额, Keys().单次名额, Keys().奖品};
    return keys;
}

const SettingsDefaults& Defaults()
{
    // Five rows for items 1..5, each holding the RowKeys() texts in order, followed by noRepeat,
    // display, speed and slogan in the struct's order.
    static const SettingsDefaults defaults{
        {{
            {Gbk(u"特等奖"), "1", "1", Gbk(u"iPhone 6 手机1部")},
            {Gbk(u"一等奖"), "4", "2", Gbk(u"小米平板电脑1台")},
            {Gbk(u"二等奖"), "8", "3", Gbk(u"时尚万向轮旅行箱1只")},
            {Gbk(u"三等奖"), "12", "4", Gbk(u"精美床上用品4件套")},
            {Gbk(u"鼓励奖"), "20", "5", Gbk(u"超市商场购物券100元")},
        }},
        NoRepeatValue::AcrossItems,
        DisplayValue::Name,
        SpeedValue::Normal,
        Gbk(u"庆典一堂喜,花开四化荣;改革春风催劲羽,振兴喜庆鼓鹏程.祝你好运!"),
    };
    return defaults;
}
