#include "register/RegisterWindow.h"

#include "common/GbkText.h"
#include "kit/ButtonEx.h"
#include "kit/EditboxEx.h"
#include "kit/PictureEx.h"
#include "platform/Dialogs.h"
#include "register/ParticipantRemoval.h"
#include "register/PhotoImport.h"

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QProgressBar>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {

constexpr int kBatchPauseMs = 2000;
// A box lists this many files at most; a batch of thousands would not fit on the screen.
constexpr int kListedFailures = 20;

QByteArray FailureList(const QList<ImportFailure>& failures)
{
    QByteArray text = TextToGbk(u"以下 %1 个文件没有导入：\r\n"_s.arg(failures.size()));
    for (qsizetype i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += TextToGbk(failures[i].fileName + u"："_s + failures[i].reason) + "\r\n";
    if (failures.size() > kListedFailures)
        text += TextToGbk(u"……还有 %1 个文件。\r\n"_s.arg(failures.size() - kListedFailures));
    text.chop(2);
    return text;
}

} // namespace

void RegisterWindow::DeleteParticipant()
{
    const QByteArray name = nameBox_->text();
    ParticipantRemoval removal(ctx_.dir, participants_);
    bool readFailed = false;
    const std::optional<ParticipantRemoval::Target> target = removal.find(name, &readFailed);
    if (!target) {
        if (readFailed || (!participants_.isOpen() && participants_.exists()))
            stop(Gbk(u"无法打开参选人数据库：") + TextToGbk(participants_.error()));
        else
            stop(Gbk(u"“") + name + Gbk(u"”不存在或者已经被删除！"));
    } else {
        const int answer = ctx_.dialogs.ShowMessageBox(Gbk(u"确定删除“") + name + Gbk(u"”?"),
                                                       MsgStyle::Question | MsgStyle::YesNo);
        if (answer == MsgAnswer::Yes) {
            if (const QString why = removal.remove(*target); !why.isEmpty())
                stop(TextToGbk(why));
        }
        nameBox_->setText({});
        remarkBox_->setText({});
        preview_->setPicture({});
        choosePhotoButton_->show();
    }
    RefreshRegisterGrid();
}

void RegisterWindow::BatchUploadPhotos()
{
    PhotoImport import(ctx_.dir, participants_);
    // Without a register nothing can be added: say so before a file is chosen or copied.
    QString problem = import.registerProblem();
    QStringList paths;
    if (problem.isEmpty()) {
        paths = ctx_.dialogs.ChooseOpenFiles(Gbk(u"批量添加参选人"), photoFilter(u"所有图片格式文件"_s));
        // The dialog runs its own loop: the stage may have closed the register meanwhile.
        if (!paths.isEmpty())
            problem = import.registerProblem();
    }
    if (!problem.isEmpty())
        stop(TextToGbk(problem));
    if (!problem.isEmpty() || paths.isEmpty()) {
        RefreshRegisterGrid();
        return;
    }

    setEnabled(false);
    uploadPanel_->show();
    // The batch holds the thread, so the panel is painted now or only after the last file.
    uploadPanel_->repaint();
    // Nothing under the panel changes while the batch runs: painted once with what lies beneath
    // its rounded corners, the panel alone is painted again, not the grid and the window under it.
    uploadPanel_->setAttribute(Qt::WA_OpaquePaintEvent, true);
    // The count moves once per stored group, and is painted once per span at most: groups cut
    // short by their number of files can follow each other faster.
    const std::chrono::milliseconds span = batchGroupSpan_.value_or(PhotoImport::kGroupSpan);
    import.setGroupSpan(span);
    QElapsedTimer sincePaint;
    sincePaint.start();
    bool painted = true;
    const ImportResult result = import.run(paths, [&](int imported, int percent) {
        showUploadProgress(imported, percent);
        painted = std::chrono::milliseconds(sincePaint.elapsed()) >= span;
        if (painted) {
            uploadPanel_->repaint();
            sincePaint.start();
        }
    });
    if (!painted)
        uploadPanel_->repaint();
    uploadPanel_->setAttribute(Qt::WA_OpaquePaintEvent, false);
    warmPhotoCache(result.photos);
    setEnabled(true);
    if (batchPause_)
        batchPause_(kBatchPauseMs);
    else
        QThread::msleep(kBatchPauseMs);
    uploadPanel_->setTitle(u"照片上传完毕"_s);
    RefreshRegisterGrid();
    if (!result.failures.isEmpty())
        ctx_.dialogs.ShowMessageBox(FailureList(result.failures), MsgStyle::Warning);
}

void RegisterWindow::showUploadProgress(int imported, int percent)
{
    // The bar repaints itself at once when its value changes; held back, the sentence is only
    // ever painted whole.
    uploadPanel_->setUpdatesEnabled(false);
    uploadCount_->setText(QString::number(imported));
    uploadBar_->setValue(percent);
    uploadPercent_->setText(QString::number(uploadBar_->value()) + u'%');
    uploadPanel_->setUpdatesEnabled(true);
}

void RegisterWindow::HideUploadPanel() { uploadPanel_->hide(); }
