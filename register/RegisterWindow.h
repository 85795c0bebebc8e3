#pragma once

#include "draw/ParticipantRegister.h"
#include "kit/Form.h"
#include "kit/ProgramContext.h"
#include "kit/WindowEx.h"

#include <QItemSelectionModel>

#include <chrono>
#include <functional>
#include <optional>

class ButtonEx;
class EditboxEx;
class LabelEx;
class ParticipantModel;
class PhotoStore;
class PictureEx;
class QGroupBox;
class QLabel;
class QProgressBar;
class QTableView;

// The 680 x 520 participant register: the grid over "database.edb" on the left, the panel with
// the name and remark boxes, the photo preview and the register's buttons on the right. Handlers
// are public so tests can drive them the way the window's events do.
class RegisterWindow : public WindowEx {
    Q_OBJECT
public:
    explicit RegisterWindow(ProgramContext& context, QWidget* parent = nullptr);
    ~RegisterWindow() override;

    // Builds the window and runs its created handler; the loader shows it.
    static RegisterWindow* load(ProgramContext& context);
    void onRegisterCreated();

    // The grid.
    void RefreshRegisterGrid();
    void OnGridCursorMoved();
    // Row and column 1-based; `earlier` is the cell's text before the edit, which a refused
    // edit gets back.
    void OnGridCellEdited(int row, int column, const QByteArray& earlier);
    void ShowRegisterHelp();
    void BackToSettings();

    // Clearing and initialising.
    void ClearAllParticipants();
    void InitialiseSampleData();

    // Adding one participant.
    void ChoosePhoto();
    void AddParticipant();

    // Deleting and the batch import.
    void DeleteParticipant();
    void BatchUploadPhotos();
    void HideUploadPanel();

    // How the program ends when the operator declines to create the register; tests replace it.
    void setExitProgram(std::function<void(int)> exit) { exitProgram_ = std::move(exit); }
    // How a batch import holds the window thread after its last file; tests replace the sleep.
    void setBatchPause(std::function<void(int ms)> pause) { batchPause_ = std::move(pause); }
    // How long a batch import gathers files before it stores them and shows the count, and how
    // often it paints the count at most; with 0 each file is stored and shown on its own, as files
    // that each take longer are.
    void setBatchGroupSpan(std::chrono::milliseconds span) { batchGroupSpan_ = span; }

    const Form& form() const { return form_; }
    ParticipantModel* model() const { return model_; }
    QTableView* grid() const { return grid_; }
    EditboxEx* nameBox() const { return nameBox_; }
    EditboxEx* remarkBox() const { return remarkBox_; }
    PictureEx* preview() const { return preview_; }
    // Shown: no photo is waiting for the next add.
    ButtonEx* choosePhotoButton() const { return choosePhotoButton_; }
    // The full path of the last photo chosen with OK (kept after it has been used).
    QString chosenPhotoFile() const { return chosenPhotoFile_; }
    // The batch import's progress panel and its controls.
    QGroupBox* uploadPanel() const { return uploadPanel_; }
    QLabel* uploadSentence() const { return uploadSentence_; }
    QLabel* uploadCount() const { return uploadCount_; }
    QLabel* uploadPercent() const { return uploadPercent_; }
    QLabel* uploadClose() const { return uploadClose_; }
    QProgressBar* uploadBar() const { return uploadBar_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void styleControls();
    void connectHandlers();
    // The first record whose 姓名 is `name`, byte for byte, marked winners included; the cursor
    // then stands on it.
    bool AddNameMatches(const QByteArray& name);
    void restoreCell(int row, ParticipantField field, const QByteArray& earlier);
    bool keepPhotoInStep(int row, const QByteArray& earlierName);
    bool keepNameInStep(int row, const QByteArray& earlierPhoto);
    // Renames a photo in photos/, and its entry in the photo cache with it.
    bool renamePhoto(const QByteArray& from, const QByteArray& to);
    void showPreview(const QString& file);
    // Makes the row (0-based, clamped) the grid's current one as the program's own move: the
    // panel keeps what it shows. Nothing in an empty grid.
    void setCurrentRowQuietly(int row, QItemSelectionModel::SelectionFlags selection);
    // A file dialog's filter: the picture types the program decodes, then every file.
    static QString photoFilter(const QString& description);
    void showInfo(const QByteArray& text);
    void showStop(const QByteArray& text);
    void reportWriteFailure(const QString& why);
    // Puts the count and the share into the upload panel, to be painted by the caller.
    void showUploadProgress(int imported, int percent);
    // Starts making the photo cache's entries of photos just stored, so the stage's first roll
    // finds them made.
    void warmPhotoCache(const QList<QByteArray>& photos);

    ProgramContext& ctx_;
    ParticipantRegister participants_;
    Form form_;
    ParticipantModel* model_ = nullptr;
    std::unique_ptr<PhotoStore> photos_;
    QTableView* grid_ = nullptr;
    EditboxEx* nameBox_ = nullptr;
    EditboxEx* remarkBox_ = nullptr;
    PictureEx* preview_ = nullptr;
    ButtonEx* choosePhotoButton_ = nullptr;
    QGroupBox* uploadPanel_ = nullptr;
    QLabel* uploadSentence_ = nullptr;
    QLabel* uploadCount_ = nullptr;
    QLabel* uploadPercent_ = nullptr;
    QLabel* uploadClose_ = nullptr;
    QProgressBar* uploadBar_ = nullptr;
    QString chosenPhotoFile_;  // 通用对话框1's file name
    bool quietCursor_ = false; // the current cell is being moved by the program, not the operator
    bool cursorShown_ = false; // the panel shows the grid's current row
    // The name of the participant whose photo the preview shows, taken from the grid.
    std::optional<QByteArray> previewName_;
    std::function<void(int)> exitProgram_;
    std::function<void(int)> batchPause_;
    std::optional<std::chrono::milliseconds> batchGroupSpan_;
};
