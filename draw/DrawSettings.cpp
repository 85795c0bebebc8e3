#include "draw/DrawSettings.h"

#include "common/GbkText.h"
#include "platform/IniFile.h"

const SettingsKeys& Keys()
{
    static const SettingsKeys keys{Gbk(u"项目名称"), Gbk(u"名额"),    Gbk(u"单次名额"), Gbk(u"已抽名额"),
                                   Gbk(u"奖品"),     Gbk(u"抽奖"),    Gbk(u"抽奖方式"), Gbk(u"抽奖形式"),
                                   Gbk(u"抽奖速度"), Gbk(u"活动语句")};
    return keys;
}

QByteArray ItemSection(int item)
{
    static const std::array<QByteArray, 5> sections = [] {
        std::array<QByteArray, 5> names;
        for (int k = 0; k < 5; ++k)
            names[k] = Gbk(u"项目") + QByteArray::number(k);
        return names;
    }();
    Q_ASSERT(item >= 1 && item <= 5);
    return sections[item - 1];
}

const std::array<QByteArray, 4>& RowKeys()
{
    static const std::array<QByteArray, 4> keys{Keys().项目名称, Keys().名额, Keys().单次名额, Keys().奖品};
    return keys;
}

namespace {
template <class Option> QByteArray OptionText(Option choice) { return QByteArray::number(qint16(choice)); }

template <class Option> std::optional<Option> OptionFromText(const QByteArray& text)
{
    for (const Option choice : OptionChoices<Option>::all)
        if (text == OptionText(choice))
            return choice;
    return std::nullopt;
}

template <class Option>
void AppendChoice(QList<IniEntry>& entries, const QByteArray& key, std::optional<Option> choice)
{
    if (choice)
        entries.append({Keys().抽奖, key, OptionText(*choice)});
}
} // namespace

DrawSettings DrawSettings::load(const QString& file)
{
    const IniSnapshot ini(file);
    const SettingsKeys& keys = Keys();
    DrawSettings settings;
    for (int item = 1; item <= 5; ++item) {
        const QByteArray section = ItemSection(item);
        for (int c = 0; c < 4; ++c)
            settings.rows[item - 1][c] = ini.value(section, RowKeys()[c]);
        settings.drawn[item - 1] = ini.value(section, keys.已抽名额);
    }
    settings.noRepeat = OptionFromText<NoRepeatMode>(ini.value(keys.抽奖, keys.抽奖方式));
    settings.display = OptionFromText<DisplayMode>(ini.value(keys.抽奖, keys.抽奖形式));
    const QByteArray speed = ini.value(keys.抽奖, keys.抽奖速度);
    settings.speed = OptionFromText<RollSpeed>(speed);
    settings.rollPeriodMs = ToInt(speed);
    settings.slogan = ini.value(keys.抽奖, keys.活动语句);
    return settings;
}

PrizeItem DrawSettings::prizeItem(int item) const
{
    const std::array<QByteArray, 4>& row = rows[item - 1];
    return PrizeItem{row[RowColumn::项目名称], Low16(ToInt(row[RowColumn::名额])),
                     Low16(ToInt(row[RowColumn::单次名额])), drawnCount(item), row[RowColumn::奖品]};
}

qint32 DrawSettings::drawnCount(int item) const { return ToInt(drawn[item - 1]); }

bool DrawSettings::save(const QString& file, QString* why) const
{
    const SettingsKeys& keys = Keys();
    QList<IniEntry> entries;
    for (int item = 1; item <= 5; ++item)
        for (int c = 0; c < 4; ++c)
            entries.append({ItemSection(item), RowKeys()[c], rows[item - 1][c]});
    AppendChoice(entries, keys.抽奖方式, noRepeat);
    AppendChoice(entries, keys.抽奖形式, display);
    AppendChoice(entries, keys.抽奖速度, speed);
    entries.append({keys.抽奖, keys.活动语句, slogan});
    return IniWriteKeys(file, entries, why);
}

bool DrawSettings::writeDrawnCount(const QString& file, int item, qint32 drawn, QString* why)
{
    return IniWriteKey(file, ItemSection(item), Keys().已抽名额, QByteArray::number(drawn), why);
}

bool DrawSettings::deleteDrawnCounts(const QString& file, QString* why)
{
    bool deleted = true;
    for (int item = 1; item <= 5; ++item) {
        QString problem;
        if (!IniDeleteKey(file, ItemSection(item), Keys().已抽名额, &problem) && deleted) {
            deleted = false;
            if (why)
                *why = problem;
        }
    }
    return deleted;
}

const DrawSettings& Defaults()
{
    static const DrawSettings defaults = [] {
        DrawSettings d;
        d.rows = {{
            {Gbk(u"特等奖"), "1", "1", Gbk(u"iPhone 6 手机1部")},
            {Gbk(u"一等奖"), "4", "2", Gbk(u"小米平板电脑1台")},
            {Gbk(u"二等奖"), "8", "3", Gbk(u"时尚万向轮旅行箱1只")},
            {Gbk(u"三等奖"), "12", "4", Gbk(u"精美床上用品4件套")},
            {Gbk(u"鼓励奖"), "20", "5", Gbk(u"超市商场购物券100元")},
        }};
        d.noRepeat = NoRepeatMode::AcrossItems;
        d.display = DisplayMode::Name;
        d.speed = RollSpeed::Normal;
        d.rollPeriodMs = qint32(RollSpeed::Normal);
        d.slogan = Gbk(u"庆典一堂喜,花开四化荣;改革春风催劲羽,振兴喜庆鼓鹏程.祝你好运!");
        return d;
    }();
    return defaults;
}
