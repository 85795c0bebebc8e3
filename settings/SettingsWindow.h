#pragma once

#include "draw/DrawSettings.h"
#include "kit/Form.h"
#include "kit/ProgramContext.h"
#include "kit/WindowEx.h"

#include <QList>
#include <array>

class ButtonEx;
class EditboxEx;
class LabelEx;
class RadiobuttonsEx;

// The 460 x 460 window that edits "setting.ini": five prize items, the no-repeat mode, the
// display mode, the rolling speed and the slogan. Its controls are the working copy between
// loading and saving. Handlers are public so tests can drive them the way the events do.
class SettingsWindow : public WindowEx {
    Q_OBJECT
public:
    explicit SettingsWindow(ProgramContext& context, QWidget* parent = nullptr);

    // Builds the window and runs its created handler; the window loader shows it.
    static SettingsWindow* load(ProgramContext& context);

    // Created handler: every box and option from the settings file.
    void LoadSettingsWindow();
    void ShowSettingsHelp();
    void BackToStage();
    // Writes the controls to the settings file, then tells the program they are saved.
    void SaveSettings();
    // The defaults into the controls, and the drawn counts out of the file.
    void ResetSettingsDefaults();

    const Form& form() const { return form_; }

private:
    // An option's radios with the choices they stand for, in the order a save looks at them.
    template <class Option> using Radios = QList<std::pair<RadiobuttonsEx*, Option>>;

    void bindControls();
    void connectHandlers();
    void showTexts(const DrawSettings& settings);
    // Checks each option's chosen radio and clears the others; the radios of an option without
    // a choice are left as they are.
    void showChoices(const DrawSettings& settings);
    template <class Option>
    static void showChoice(const Radios<Option>& radios, std::optional<Option> choice);
    // The first checked radio's choice.
    template <class Option> static std::optional<Option> checkedChoice(const Radios<Option>& radios);
    DrawSettings fromControls() const;
    void noteSavedForLater();
    void clearNote();

    ProgramContext& ctx_;
    Form form_;
    std::array<std::array<EditboxEx*, 4>, 5> rows_{}; // per item, in rowKeys() order
    Radios<NoRepeatMode> noRepeatRadios_;             // 抽奖方式
    Radios<DisplayMode> displayRadios_;               // 抽奖形式
    Radios<RollSpeed> speedRadios_;                   // 抽奖速度
    EditboxEx* slogan_ = nullptr;                     // 编辑框EX_活动语句
    LabelEx* note_ = nullptr;                         // 标签EX_提示
    // The latest save was written: only then may the note say that the stage takes it later.
    bool lastSaveWritten_ = false;
};
