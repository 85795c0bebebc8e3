/*
 * Reads and writes "setting.ini" through the ini helpers, with each section and key name built
 * once as GBK bytes and kept in a function static. load reads the file once and fills the five
 * item rows, the drawn counts and the options; an option is matched by its stored decimal text.
 * save gathers every row text, each chosen option and the slogan into one list and writes it in
 * one call. The drawn counts have their own single-key write and delete, and defaults holds the
 * values a reset uses.
 */
#include "draw/DrawSettings.h"

#include "common/GbkText.h"
#include "platform/IniFile.h"

const SettingsKeys& keys()
{
    static const SettingsKeys keys{gbk(u"项目名称"), gbk(u"名额"),    gbk(u"单次名额"), gbk(u"已抽名额"),
                                   gbk(u"奖品"),     gbk(u"抽奖"),    gbk(u"抽奖方式"), gbk(u"抽奖形式"),
                                   gbk(u"抽奖速度"), gbk(u"活动语句")};
    return keys;
}

QByteArray itemSection(int item)
{
    // Built on first use: item k in 1..5 maps to "项目" followed by k-1, so item 1 reads section
    // "项目0".
    static const std::array<QByteArray, 5> sections = [] {
        std::array<QByteArray, 5> names;
        for (int k = 0; k < 5; ++k)
            names[k] = gbk(u"项目") + QByteArray::number(k);
        return names;
    }();
    Q_ASSERT(item >= 1 && item <= 5);
    return sections[item - 1];
}

const std::array<QByteArray, 4>& rowKeys()
{
    static const std::array<QByteArray, 4> row{keys().项目名称, keys().名额, keys().单次名额, keys().奖品};
    return row;
}

namespace {
// A choice's stored text is its enum value in decimal, e.g. RollSpeed::Slow gives "200".
template <class Option> QByteArray optionText(Option choice) { return QByteArray::number(qint16(choice)); }

template <class Option> std::optional<Option> optionFromText(const QByteArray& text)
{
    // The bytes must match exactly, so "0100" or " 100" stand for no choice and the result is
    // none.
    for (const Option choice : OptionChoices<Option>::all)
        if (text == optionText(choice))
            return choice;
    return std::nullopt;
}

template <class Option>
void appendChoice(QList<IniEntry>& entries, const QByteArray& key, std::optional<Option> choice)
{
    // An option with no choice adds no entry for its key.
    if (choice)
        entries.append({keys().抽奖, key, optionText(*choice)});
}
} // namespace

DrawSettings DrawSettings::load(const QString& file, QString* why)
{
    const IniSnapshot ini(file, why);
    const SettingsKeys& key = keys();
    DrawSettings settings;
    for (int item = 1; item <= 5; ++item) {
        const QByteArray section = itemSection(item);
        for (int c = 0; c < 4; ++c)
            settings.rows[item - 1][c] = ini.value(section, rowKeys()[c]);
        settings.drawn[item - 1] = ini.value(section, key.已抽名额);
    }
    settings.noRepeat = optionFromText<NoRepeatMode>(ini.value(key.抽奖, key.抽奖方式));
    settings.display = optionFromText<DisplayMode>(ini.value(key.抽奖, key.抽奖形式));
    // The text is read once and used twice: a hand-edited "150" gives no speed but a rollPeriodMs
    // of 150.
    const QByteArray speed = ini.value(key.抽奖, key.抽奖速度);
    settings.speed = optionFromText<RollSpeed>(speed);
    settings.rollPeriodMs = ToInt(speed);
    settings.slogan = ini.value(key.抽奖, key.活动语句);
    return settings;
}

PrizeItem DrawSettings::prizeItem(int item) const
{
    const std::array<QByteArray, 4>& row = rows[item - 1];
    // item must be 1..5, since rows[item - 1] is not checked; 名额 and 单次名额 keep only their low 16
    // bits through low16.
    return PrizeItem{row[RowColumn::项目名称], low16(ToInt(row[RowColumn::名额])),
                     low16(ToInt(row[RowColumn::单次名额])), drawnCount(item), row[RowColumn::奖品]};
}

qint32 DrawSettings::drawnCount(int item) const { return ToInt(drawn[item - 1]); }

bool DrawSettings::save(const QString& file, QString* why) const
{
    const SettingsKeys& key = keys();
    QList<IniEntry> entries;
    for (int item = 1; item <= 5; ++item)
        for (int c = 0; c < 4; ++c)
            entries.append({itemSection(item), rowKeys()[c], rows[item - 1][c]});
    appendChoice(entries, key.抽奖方式, noRepeat);
    appendChoice(entries, key.抽奖形式, display);
    appendChoice(entries, key.抽奖速度, speed);
    entries.append({key.抽奖, key.活动语句, slogan});
    return IniWriteKeys(file, entries, why);
}

bool DrawSettings::writeDrawnCount(const QString& file, int item, qint32 drawn, QString* why)
{
    return IniWriteKey(file, itemSection(item), keys().已抽名额, QByteArray::number(drawn), why);
}

bool DrawSettings::deleteDrawnCounts(const QString& file, QString* why)
{
    bool deleted = true;
    for (int item = 1; item <= 5; ++item) {
        QString problem;
        // Every item is still tried after a failure, and only the first failure's reason reaches
        // why, because deleted is already false after it.
        if (!IniDeleteKey(file, itemSection(item), keys().已抽名额, &problem) && deleted) {
            deleted = false;
            if (why)
                *why = problem;
        }
    }
    return deleted;
}

const DrawSettings& defaults()
{
    static const DrawSettings defaults = [] {
        DrawSettings d;
        d.rows = {{
            {gbk(u"特等奖"), "1", "1", gbk(u"iPhone 6 手机1部")},
            {gbk(u"一等奖"), "4", "2", gbk(u"小米平板电脑1台")},
            {gbk(u"二等奖"), "8", "3", gbk(u"时尚万向轮旅行箱1只")},
            {gbk(u"三等奖"), "12", "4", gbk(u"精美床上用品4件套")},
            {gbk(u"鼓励奖"), "20", "5", gbk(u"超市商场购物券100元")},
        }};
        d.noRepeat = NoRepeatMode::AcrossItems;
        d.display = DisplayMode::Name;
        d.speed = RollSpeed::Normal;
        // The period equals the speed's value, 100 ms, as load would read it from the text "100".
        d.rollPeriodMs = qint32(RollSpeed::Normal);
        d.slogan = gbk(u"庆典一堂喜,花开四化荣;改革春风催劲羽,振兴喜庆鼓鹏程.祝你好运!");
        return d;
    }();
    return defaults;
}
