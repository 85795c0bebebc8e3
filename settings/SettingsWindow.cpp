#include "settings/SettingsWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "draw/SettingsTable.h"
#include "kit/ButtonEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/WindowLoader.h"
#include "platform/Dialogs.h"
#include "platform/IniFile.h"
#include "settings/SettingsForm.h"
#include "stage/StageWindow.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {
const char16_t* const kRowBoxPrefixes[4] = {u"编辑框EX_奖项", u"编辑框EX_名额", u"编辑框EX_单次名额",
                                            u"编辑框EX_奖品"};

// clang-format off
const char16_t kHelpText[] =
    u"  1、单项奖不重复被点选是指在一个奖项中（如：一等奖）参选人不会重复中奖。\r\n"
    u"  2、全部奖项不重复被点选是指在所有奖项中参选人不会重复中奖（如某某已中任一奖奖项，后面抽奖则不会再次中奖）。\r\n"
    u"  3、奖项名称也是可以修改的（如：金奖、银奖、参与奖等）。";
const char16_t kSaveFailed[] = u"无法写入“setting.ini”，设置没有保存：";
const char16_t kResetFailed[] = u"无法写入“setting.ini”，已抽名额没有清除：";
const char16_t kSavedForLater[] = u"设置已保存。舞台正在抽奖，本轮结束后即采用新设置。";
// clang-format on
} // namespace

SettingsWindow::SettingsWindow(StageContext& context, QWidget* parent) : WindowEx(parent), ctx_(context)
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(Gbk(u"设置抽奖"));
    setTitleIcon(QImage::fromData(Media::stageIcon()));
    setBackground(Media::settingsBackground());
    setCaptionButtons({CaptionButton::Minimise, CaptionButton::Close});
    setFixedSize(kSettingsWidth, kSettingsHeight);

    form_ = BuildForm(this, SettingsFormTable());
    bindControls();
    for (const BoxBinding& b : rows_)
        b.box->setMultiLine(false);
    slogan_.box->setMultiLine(false);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    putDefaultTexts();
    connectHandlers();
}

SettingsWindow* SettingsWindow::Load(StageContext& context)
{
    auto* window = new SettingsWindow(context);
    if (context.windows)
        context.windows->placeOverStage(window);
    window->LoadSettingsWindow();
    return window;
}

void SettingsWindow::bindControls()
{
    for (int item = 1; item <= 5; ++item) {
        for (int c = 0; c < 4; ++c) {
            const QString name = QString::fromUtf16(kRowBoxPrefixes[c]) + QString::number(item - 1);
            rows_[(item - 1) * 4 + c] = {ItemSection(item), RowKeys()[c], form_.get<EditboxEx>(name)};
        }
    }
    const auto radio = [this](const char16_t* name) {
        return form_.get<RadiobuttonsEx>(QString::fromUtf16(name));
    };
    const SettingsKeys& keys = Keys();
    options_[0] = {keys.抽奖方式,
                   {{radio(u"单选框EX_单项奖"), NoRepeatValue::WithinItem},
                    {radio(u"单选框EX_全部奖项"), NoRepeatValue::AcrossItems}}};
    options_[1] = {keys.抽奖形式,
                   {{radio(u"单选框EX_姓名"), DisplayValue::Name},
                    {radio(u"单选框EX_照片"), DisplayValue::Photo},
                    {radio(u"单选框EX_备注"), DisplayValue::Remark}}};
    options_[2] = {keys.抽奖速度,
                   {{radio(u"单选框EX_较快"), SpeedValue::Fast},
                    {radio(u"单选框EX_一般"), SpeedValue::Normal},
                    {radio(u"单选框EX_较慢"), SpeedValue::Slow}}};
    slogan_ = {keys.抽奖, keys.活动语句, form_.get<EditboxEx>(u"编辑框EX_活动语句"_s)};
    note_ = form_.get<LabelEx>(u"标签EX_提示"_s);
}

void SettingsWindow::connectHandlers()
{
    const auto button = [this](const char16_t* name) {
        return form_.get<ButtonEx>(QString::fromUtf16(name));
    };
    connect(button(u"按钮EX_帮助说明"), &ButtonEx::clicked, this, &SettingsWindow::ShowSettingsHelp);
    connect(button(u"按钮EX_重置默认"), &ButtonEx::clicked, this, &SettingsWindow::ResetSettingsDefaults);
    connect(button(u"按钮EX_保存"), &ButtonEx::clicked, this, &SettingsWindow::SaveSettings);
    connect(button(u"按钮EX_返回"), &ButtonEx::clicked, this, &SettingsWindow::BackToStage);
}

void SettingsWindow::putDefaultTexts()
{
    const SettingsDefaults& d = Defaults();
    for (int i = 0; i < int(rows_.size()); ++i)
        rows_[i].box->setText(d.rows[i / 4][i % 4]);
    slogan_.box->setText(d.slogan);
}

void SettingsWindow::showChoice(const OptionBinding& option, const QByteArray& value)
{
    const bool known = std::any_of(option.choices.begin(), option.choices.end(),
                                   [&value](const auto& choice) { return choice.second == value; });
    if (!known)
        return;
    for (const auto& [radio, stands] : option.choices)
        radio->setChecked(stands == value);
}

QByteArray SettingsWindow::read(const QByteArray& section, const QByteArray& key) const
{
    return IniReadKey(ctx_.dir.settingsFile(), section, key);
}

// ---- Handlers ---------------------------------------------------------------------

void SettingsWindow::LoadSettingsWindow()
{
    for (const BoxBinding& b : rows_)
        b.box->setText(read(b.section, b.key));
    for (const OptionBinding& option : options_)
        showChoice(option, read(Keys().抽奖, option.key));
    slogan_.box->setText(read(slogan_.section, slogan_.key));
}

void SettingsWindow::SaveSettings()
{
    // The keys in the order a save writes them, stored in one go: a save that fails leaves
    // the file as it was rather than half of it new.
    QList<IniEntry> entries;
    for (const BoxBinding& b : rows_)
        entries.append({b.section, b.key, b.box->text()});
    for (const OptionBinding& option : options_) {
        const auto checked = std::find_if(option.choices.begin(), option.choices.end(),
                                          [](const auto& choice) { return choice.first->isChecked(); });
        if (checked != option.choices.end())
            entries.append({Keys().抽奖, option.key, checked->second});
    }
    entries.append({slogan_.section, slogan_.key, slogan_.box->text()});
    QString why;
    const bool written = IniWriteKeys(ctx_.dir.settingsFile(), entries, &why);

    clearNote();
    if (!written)
        ctx_.dialogs.ShowMessageBox(Gbk(kSaveFailed) + TextToGbk(why), MsgStyle::Stop);

    // The stage shows what the file holds.
    StageWindow* stage = ctx_.windows ? ctx_.windows->window<StageWindow>(ProgramWindow::Stage) : nullptr;
    if (!stage)
        return; // the stage reads the file when it is next loaded
    stage->ReloadWhenIdle();
    if (written && stage->reloadPending()) {
        note_->setCaption(Gbk(kSavedForLater));
        connect(stage, &StageWindow::pendingReloadDone, this, &SettingsWindow::clearNote,
                Qt::UniqueConnection);
    }
}

void SettingsWindow::ResetSettingsDefaults()
{
    putDefaultTexts();
    const SettingsDefaults& d = Defaults();
    showChoice(options_[0], d.noRepeat);
    showChoice(options_[1], d.display);
    showChoice(options_[2], d.speed);
    const QString ini = ctx_.dir.settingsFile();
    QString problem;
    for (int item = 1; item <= 5; ++item) {
        QString why;
        if (!IniDeleteKey(ini, ItemSection(item), Keys().已抽名额, &why) && problem.isEmpty())
            problem = why;
    }
    clearNote();
    if (!problem.isEmpty())
        ctx_.dialogs.ShowMessageBox(Gbk(kResetFailed) + TextToGbk(problem), MsgStyle::Stop);
}

void SettingsWindow::clearNote() { note_->setCaption({}); }

void SettingsWindow::ShowSettingsHelp()
{
    ctx_.dialogs.ShowMessageBox(Gbk(kHelpText), MsgStyle::Ok, Gbk(u"说明："));
}

void SettingsWindow::BackToStage()
{
    if (!ctx_.windows) {
        close();
        return;
    }
    ctx_.windows->LoadWindow(ProgramWindow::Stage);
    ctx_.windows->UnloadWindow(ProgramWindow::Settings);
}
