/*
 * Builds the settings window from the settings form table, binds its edit boxes and radios to
 * typed fields, and moves a DrawSettings value between those controls and the settings file. The
 * constructor fills the boxes from defaults() and leaves every radio unchecked; load() then runs
 * LoadSettingsWindow, which puts the file's texts and choices over them. SaveSettings reads the
 * controls back through fromControls(), writes the file, clears the note and emits settingsSaved
 * whether the write worked or not. The stage answers with settingsDeferred or settingsTaken, which
 * set or clear the note; lastSaveWritten_ carries the last write's outcome from SaveSettings to
 * noteSavedForLater.
 */
#include "settings/SettingsWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/EditboxEx.h"
#include "kit/LabelEx.h"
#include "kit/RadiobuttonsEx.h"
#include "kit/WindowLoader.h"
#include "platform/Dialogs.h"
#include "settings/SettingsForm.h"

using namespace Qt::StringLiterals;

namespace {
// A box's name is its prefix plus the item index 0 to 4; the prefix's position here is the column
// index c used in rows_ and in DrawSettings::rows.
const char16_t* const kRowBoxPrefixes[4] = {u"编辑框EX_奖项", u"编辑框EX_名额", u"编辑框EX_单次名额",
                                            u"编辑框EX_奖品"};

// clang-format off
const char16_t kHelpText[] =
    u"  1、单项奖不重复被点选是指在一个奖项中（如：一等奖）参选人不会重复中奖。\r\n"
    u"  2、全部奖项不重复被点选是指在所有奖项中参选人不会重复中奖（如某某已中任一奖奖项，后面抽奖则不会再次中奖）。\r\n"
    u"  3、奖项名称也是可以修改的（如：金奖、银奖、参与奖等）。";
// The two failure messages are followed in the message box by the reason the write reported,
// converted to GBK.
const char16_t kSaveFailed[] = u"无法写入“setting.ini”，设置没有保存：";
const char16_t kResetFailed[] = u"无法写入“setting.ini”，已抽名额没有清除：";
const char16_t kSavedForLater[] = u"设置已保存。舞台正在抽奖，本轮结束后即采用新设置。";
// clang-format on
} // namespace

SettingsWindow::SettingsWindow(ProgramContext& context, QWidget* parent) : WindowEx(parent), ctx_(context)
{
    // The window deletes itself when closed, so the pointer load() returns must not be used after
    // that.
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(gbk(u"设置抽奖"));
    setTitleIcon(Media::stageIconImage());
    setBackground(Media::settingsBackground());
    setCaptionButtons({CaptionButton::Minimise, CaptionButton::Close});
    setFixedSize(kSettingsWidth, kSettingsHeight);

    // The form must exist before bindControls, which looks every component up in form_ by name.
    form_ = buildForm(this, settingsFormTable());
    bindControls();
    for (const auto& row : rows_)
        for (EditboxEx* box : row)
            box->setMultiLine(false);
    slogan_->setMultiLine(false);
    note_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    showTexts(defaults()); // the form's texts; its radios are unchecked
    // Handlers connect only after every control pointer is bound, since they use rows_, the radios
    // and note_.
    connectHandlers();
}

SettingsWindow* SettingsWindow::load(ProgramContext& context)
{
    auto* window = new SettingsWindow(context);
    // Without a window loader the window is not placed, but its created handler still runs.
    if (context.windows)
        context.windows->placeOverStage(window);
    window->LoadSettingsWindow();
    return window;
}

void SettingsWindow::bindControls()
{
    // item counts 1 to 5 and names use item - 1: item 3, column 2 binds 编辑框EX_单次名额2 into
    // rows_[2][2].
    for (int item = 1; item <= 5; ++item)
        for (int c = 0; c < 4; ++c)
            rows_[item - 1][c] =
                form_.get<EditboxEx>(QString::fromUtf16(kRowBoxPrefixes[c]) + QString::number(item - 1));
    const auto radio = [this](const char16_t* name) {
        return form_.get<RadiobuttonsEx>(QString::fromUtf16(name));
    };
    // The pairs' order decides which choice checkedChoice returns if more than one radio of an
    // option is checked.
    noRepeatRadios_ = {{radio(u"单选框EX_单项奖"), NoRepeatMode::WithinItem},
                       {radio(u"单选框EX_全部奖项"), NoRepeatMode::AcrossItems}};
    displayRadios_ = {{radio(u"单选框EX_姓名"), DisplayMode::Name},
                      {radio(u"单选框EX_照片"), DisplayMode::Photo},
                      {radio(u"单选框EX_备注"), DisplayMode::Remark}};
    speedRadios_ = {{radio(u"单选框EX_较快"), RollSpeed::Fast},
                    {radio(u"单选框EX_一般"), RollSpeed::Normal},
                    {radio(u"单选框EX_较慢"), RollSpeed::Slow}};
    slogan_ = form_.get<EditboxEx>(u"编辑框EX_活动语句"_s);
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
    // A deferred save sets the note and a taken one clears it.
    connect(&ctx_.events, &ProgramEvents::settingsDeferred, this, &SettingsWindow::noteSavedForLater);
    connect(&ctx_.events, &ProgramEvents::settingsTaken, this, &SettingsWindow::clearNote);
}

template <class Option>
void SettingsWindow::showChoice(const Radios<Option>& radios, std::optional<Option> choice)
{
    // A file without this option leaves the radios unchecked from construction, so the next save
    // writes this option as having no choice.
    if (!choice)
        return;
    for (const auto& [radio, stands] : radios)
        radio->setChecked(stands == *choice);
}

template <class Option> std::optional<Option> SettingsWindow::checkedChoice(const Radios<Option>& radios)
{
    for (const auto& [radio, stands] : radios)
        if (radio->isChecked())
            return stands;
    return std::nullopt;
}

void SettingsWindow::showTexts(const DrawSettings& settings)
{
    for (int item = 0; item < 5; ++item)
        for (int c = 0; c < 4; ++c)
            rows_[item][c]->setText(settings.rows[item][c]);
    slogan_->setText(settings.slogan);
}

void SettingsWindow::showChoices(const DrawSettings& settings)
{
    showChoice(noRepeatRadios_, settings.noRepeat);
    showChoice(displayRadios_, settings.display);
    showChoice(speedRadios_, settings.speed);
}

DrawSettings SettingsWindow::fromControls() const
{
    DrawSettings settings;
    for (int item = 0; item < 5; ++item)
        for (int c = 0; c < 4; ++c)
            settings.rows[item][c] = rows_[item][c]->text();
    settings.noRepeat = checkedChoice(noRepeatRadios_);
    settings.display = checkedChoice(displayRadios_);
    settings.speed = checkedChoice(speedRadios_);
    settings.slogan = slogan_->text();
    return settings;
}

// ---- Handlers ---------------------------------------------------------------------

void SettingsWindow::LoadSettingsWindow()
{
    const DrawSettings settings = DrawSettings::load(ctx_.dir.settingsFile());
    showTexts(settings);
    showChoices(settings);
}

void SettingsWindow::SaveSettings()
{
    QString why;
    // The flag is set before settingsSaved goes out, so a settingsDeferred sent in answer already
    // sees this save's outcome.
    lastSaveWritten_ = fromControls().save(ctx_.dir.settingsFile(), &why);
    // Any note from an earlier save is dropped before this save's outcome is known.
    clearNote();
    if (!lastSaveWritten_)
        ctx_.dialogs.ShowMessageBox(gbk(kSaveFailed) + textToGbk(why), MsgStyle::Stop);
    // The stage shows what the file holds, saved or not; without a stage open, the file is
    // read when the stage is next loaded.
    emit ctx_.events.settingsSaved();
}

void SettingsWindow::noteSavedForLater()
{
    // After a failed write the note stays empty, since nothing was saved for the stage to take
    // later.
    if (lastSaveWritten_)
        note_->setCaption(gbk(kSavedForLater));
}

void SettingsWindow::ResetSettingsDefaults()
{
    // Only the controls return to the defaults; the other settings in the file are rewritten only
    // by the next save, while the drawn counts leave the file at once.
    showTexts(defaults());
    showChoices(defaults());
    QString why;
    const bool deleted = DrawSettings::deleteDrawnCounts(ctx_.dir.settingsFile(), &why);
    clearNote();
    if (!deleted)
        ctx_.dialogs.ShowMessageBox(gbk(kResetFailed) + textToGbk(why), MsgStyle::Stop);
}

void SettingsWindow::clearNote() { note_->setCaption({}); }

void SettingsWindow::ShowSettingsHelp()
{
    ctx_.dialogs.ShowMessageBox(gbk(kHelpText), MsgStyle::Ok, gbk(u"说明："));
}

void SettingsWindow::BackToStage()
{
    // Without a window loader there is no stage to return to, so the window just closes.
    if (!ctx_.windows) {
        close();
        return;
    }
    // The stage is loaded before this window is unloaded.
    ctx_.windows->LoadWindow(ProgramWindow::Stage);
    ctx_.windows->UnloadWindow(ProgramWindow::Settings);
}
