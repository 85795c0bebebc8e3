#pragma once

#include "kit/Form.h"
#include "kit/WindowEx.h"
#include "stage/StageContext.h"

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
    explicit SettingsWindow(StageContext& context, QWidget* parent = nullptr);

    // Builds the window and runs its created handler; the window loader shows it.
    static SettingsWindow* Load(StageContext& context);

    // Created handler: every box and option from the settings file.
    void LoadSettingsWindow();
    void ShowSettingsHelp();
    void BackToStage();
    // Writes the controls to the settings file, then has the stage take them.
    void SaveSettings();
    // The defaults into the controls, and the drawn counts out of the file.
    void ResetSettingsDefaults();

    const Form& form() const { return form_; }

private:
    // A box that edits one key.
    struct BoxBinding {
        QByteArray section, key;
        EditboxEx* box;
    };
    // An option's radios with the values they stand for, in the order a save looks at them.
    struct OptionBinding {
        QByteArray key;
        QList<std::pair<RadiobuttonsEx*, QByteArray>> choices;
    };

    void bindControls();
    void connectHandlers();
    void putDefaultTexts();
    void clearNote();
    // Checks the radio that stands for the value and clears the others; a value no radio
    // stands for leaves them all as they are.
    static void showChoice(const OptionBinding& option, const QByteArray& value);
    QByteArray read(const QByteArray& section, const QByteArray& key) const;

    StageContext& ctx_;
    Form form_;
    std::array<BoxBinding, 20> rows_{};    // row by row, each in RowKeys() order
    std::array<OptionBinding, 3> options_; // 抽奖方式, 抽奖形式, 抽奖速度
    BoxBinding slogan_{};
    LabelEx* note_ = nullptr; // 标签EX_提示
};
