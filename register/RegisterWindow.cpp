#include "register/RegisterWindow.h"

#include "assets/Media.h"
#include "common/GbkText.h"
#include "common/Participant.h"
#include "kit/ButtonEx.h"
#include "kit/EditboxEx.h"
#include "kit/PictureEx.h"
#include "kit/WindowLoader.h"
#include "platform/Dialogs.h"
#include "platform/FileIo.h"
#include "platform/PhotoCache.h"
#include "register/FieldDelegate.h"
#include "register/ParticipantModel.h"
#include "register/ParticipantRemoval.h"
#include "register/PhotoImport.h"
#include "register/PhotoNaming.h"
#include "register/PhotoStore.h"
#include "register/RegisterForm.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFocusEvent>
#include <QFontMetricsF>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QStyle>
#include <QTableView>
#include <QTextDocument>
#include <QThread>

using namespace Qt::StringLiterals;

namespace {
struct SampleRow {
    const char16_t* name;
    const char16_t* remark;
};
constexpr SampleRow kSamples[] = {
    {u"石小川", u"面包师"}, {u"阿松", u"园艺师"}, {u"阿柏", u"园艺师"},   {u"程大勇", u"司机"},
    {u"朵朵", u"合唱团长"}, {u"乐乐", u"厨师"},   {u"豆豆", u"画家"},     {u"青禾", u"医生"},
    {u"糖糖", u"教师"},     {u"圆圆", u"歌手"},   {u"石榴籽", u"教师"},   {u"笑笑", u"大学生"},
    {u"邮差", u"邮差"},     {u"何先生", u"律师"}, {u"Unknow", u"Unknow"},
};

const char16_t* const kHelpLines[] = {
    u"  1、软件支持所有图片格式，要求大小控制在300KB以内（以200×240px为宜）。",
    u"  2、批量上传的照片需要亲先预处理成 *(姓名).*（如：阿松.jpg、石小川.gif "
    u"等）图片格式文件，则姓名栏会自动以照片名写入。",
    u"  3、双击表格可以直接进行修改，图片格式不能省略。",
    u"  4、初始化默认设置内容为软件调试内容，编辑添加前先要清空数据。",
    u"  5、若需要采取其他抽奖方式（如电话号码、身份证、数字等抽奖方式），可再备注一栏中添加相应内容。",
};

QByteArray quoted(const QByteArray& text) { return gbk(u"“") + text + gbk(u"”"); }

// The stage's festive picture, cut to the register's proportions rather than stretched.
QImage registerBackground()
{
    const QSize size(kRegisterWidth, kRegisterHeight);
    const QImage wide =
        Media::stageBackground().scaled(size, Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    return wide.copy((wide.width() - size.width()) / 2, (wide.height() - size.height()) / 2, size.width(),
                     size.height());
}

// Empties the photos folder and makes it anew; false with *why set otherwise. A photos folder that
// is a link to somewhere else is left alone: emptying it would delete files outside the program's
// directory.
bool emptyPhotosFolder(const QString& dir, QString* why)
{
    const QFileInfo info(dir);
    const QString shown = QDir::toNativeSeparators(dir);
    if (info.isSymLink())
        *why = u"照片文件夹“%1”是一个链接，为安全起见没有清空。"_s.arg(shown);
    else if (info.exists() && !QDir(dir).removeRecursively())
        *why = u"照片文件夹“%1”没能全部清空。"_s.arg(shown);
    else if (!QDir().mkpath(dir))
        *why = u"无法创建照片文件夹“%1”。"_s.arg(shown);
    else
        return true;
    return false;
}

constexpr const char16_t* kGridStyle = uR"(
    QTableView { background: rgba(40, 0, 0, 150); alternate-background-color: rgba(90, 10, 10, 150);
                 color: #FFF3D6; gridline-color: rgba(255, 214, 96, 70);
                 border: 1px solid rgba(255, 214, 96, 170); border-radius: 6px;
                 selection-background-color: rgba(255, 214, 96, 200); selection-color: #3A0000; }
    QTableView QLineEdit { background: #FFF8E8; color: #3A0000; border: 2px solid #FFD660; }
    QHeaderView::section { background: rgba(120, 0, 0, 220); color: #FFD660; font-weight: bold;
                           border: none; border-right: 1px solid rgba(255, 214, 96, 90);
                           border-bottom: 1px solid rgba(255, 214, 96, 170); padding: 3px; }
    QHeaderView { background: transparent; }
    QTableCornerButton::section { background: rgba(120, 0, 0, 220); border: none; }
    QScrollBar:vertical { background: rgba(40, 0, 0, 120); width: 12px; margin: 0; }
    QScrollBar::handle:vertical { background: rgba(255, 214, 96, 170); border-radius: 5px; min-height: 28px; margin: 1px; }
    QScrollBar::add-line:vertical, QScrollBar::sub-line:vertical { height: 0; }
    QScrollBar::add-page:vertical, QScrollBar::sub-page:vertical { background: transparent; }
    QScrollBar:horizontal { height: 0; }
)";

constexpr const char16_t* kUploadStyle = uR"(
    QGroupBox { background: rgb(90, 4, 8); border: 2px solid #FFD660; border-radius: 10px; color: #FFD660; }
    QGroupBox::title { subcontrol-origin: padding; subcontrol-position: top left; left: 12px; top: 8px; }
    QLabel { color: #FFF3D6; background: transparent; }
    QLabel#标签2, QLabel#标签3 { color: #FFD660; }
    QLabel#标签4 { color: #FFD660; }
    QProgressBar { background: rgba(0, 0, 0, 90); border: 1px solid #FFD660; border-radius: 6px;
                   color: #FFF3D6; text-align: center; }
    QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #FFE27F, stop:1 #D6961E);
                          border-radius: 5px; }
)";

constexpr int kBatchPauseMs = 2000;
// A box lists this many files at most; a batch of thousands would not fit on the screen.
constexpr int kListedFailures = 20;

QByteArray failureList(const QList<ImportFailure>& failures)
{
    QByteArray text = textToGbk(u"以下 %1 个文件没有导入：\r\n"_s.arg(failures.size()));
    for (qsizetype i = 0; i < failures.size() && i < kListedFailures; ++i)
        text += textToGbk(failures[i].fileName + u"："_s + failures[i].why) + "\r\n";
    if (failures.size() > kListedFailures)
        text += textToGbk(u"……还有 %1 个文件。\r\n"_s.arg(failures.size() - kListedFailures));
    text.chop(2);
    return text;
}
} // namespace

RegisterWindow::RegisterWindow(ProgramContext& context, QWidget* parent)
    : WindowEx(parent), ctx_(context), participants_(context.db, context.dir),
      photos_(std::make_unique<PhotoStore>(context.dir)),
      exitProgram_([](int code) { QCoreApplication::exit(code); })
{
    setAttribute(Qt::WA_DeleteOnClose);
    setTitle(gbk(u"添加设置参选人名单"));
    setTitleIcon(Media::stageIconImage());
    setBackground(registerBackground());
    setCaptionButtons({CaptionButton::Minimise, CaptionButton::Close});
    setFixedSize(kRegisterWidth, kRegisterHeight);

    form_ = buildForm(this, registerFormTable());
    grid_ = form_.get<QTableView>(u"表格1"_s);
    nameBox_ = form_.get<EditboxEx>(u"编辑框EX_姓名"_s);
    remarkBox_ = form_.get<EditboxEx>(u"编辑框EX_备注"_s);
    preview_ = form_.get<PictureEx>(u"图片框EX1"_s);
    choosePhotoButton_ = form_.get<ButtonEx>(u"按钮EX_上传照片"_s);
    uploadPanel_ = form_.get<QGroupBox>(u"分组框1"_s);
    uploadSentence_ = form_.get<QLabel>(u"标签1"_s);
    uploadCount_ = form_.get<QLabel>(u"标签2"_s);
    uploadPercent_ = form_.get<QLabel>(u"标签3"_s);
    uploadClose_ = form_.get<QLabel>(u"标签4"_s);
    uploadBar_ = form_.get<QProgressBar>(u"进度条1"_s);

    model_ = new ParticipantModel(participants_, this);
    grid_->setModel(model_);
    grid_->setItemDelegate(new FieldDelegate(grid_));
    for (EditboxEx* box : {nameBox_, remarkBox_}) {
        box->setMultiLine(false);
        // The 25-pixel boxes have no room for the editor's usual margin around one line.
        box->editor()->document()->setDocumentMargin(0);
    }

    styleControls();
    connectHandlers();
}

RegisterWindow::~RegisterWindow() = default;

RegisterWindow* RegisterWindow::load(ProgramContext& context)
{
    auto* window = new RegisterWindow(context);
    if (context.windows)
        context.windows->placeOverStage(window);
    window->onRegisterCreated();
    return window;
}

void RegisterWindow::onRegisterCreated() { RefreshRegisterGrid(); }

void RegisterWindow::styleControls()
{
    grid_->setStyleSheet(QString::fromUtf16(kGridStyle));
    grid_->setAlternatingRowColors(true);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    // As the help text says: a double click (or F2) edits a cell; keys typed on a row change nothing.
    grid_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid_->setWordWrap(false);
    QHeaderView* rows = grid_->verticalHeader();
    rows->setSectionResizeMode(QHeaderView::Fixed);
    rows->setDefaultSectionSize(26);
    rows->setDefaultAlignment(Qt::AlignCenter);
    QHeaderView* columns = grid_->horizontalHeader();
    columns->setSectionResizeMode(QHeaderView::Fixed);
    columns->setStretchLastSection(true);
    // A name or a remark reads whole: the cell keeps a margin either side of its text, and its grid line.
    const int cellMargins =
        2 * (grid_->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grid_) + 1);
    const int wholeField =
        wholeFieldWidth(QFontMetricsF(grid_->font())) + cellMargins + (grid_->showGrid() ? 1 : 0);
    columns->resizeSection(0, wholeField);
    columns->resizeSection(1, wholeField);

    preview_->setPicture({});
    uploadPanel_->setStyleSheet(QString::fromUtf16(kUploadStyle));
    uploadSentence_->setFont(uploadSentenceFont(uploadSentence_->font()));
    uploadSentence_->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    const QRect line = uploadSentence_->geometry();
    const UploadLine placed =
        layOutUploadLine(QFontMetricsF(uploadSentence_->font()), uploadSentence_->text(),
                         uploadPanel_->width(), line.top(), line.height());
    uploadSentence_->setGeometry(placed.sentence);
    uploadCount_->setGeometry(placed.count);
    uploadPercent_->setGeometry(placed.percent);
    uploadCount_->setAlignment(Qt::AlignCenter);
    uploadPercent_->setAlignment(Qt::AlignCenter);
    uploadClose_->setAlignment(Qt::AlignCenter);
    uploadClose_->setCursor(Qt::PointingHandCursor);
    uploadClose_->installEventFilter(this);
}

void RegisterWindow::connectHandlers()
{
    connect(grid_->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] {
        if (!quietCursor_)
            OnGridCursorMoved();
    });
    // A press on the current cell moves nothing, yet picks that row when the panel does not show it.
    connect(grid_, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        if (!cursorShown_ && index == grid_->currentIndex())
            OnGridCursorMoved();
    });
    grid_->installEventFilter(this);
    connect(nameBox_->editor(), &QPlainTextEdit::textChanged, this, [this] {
        // The preview shows a participant's photo only while the name box holds that name: a new
        // person typed in is not shown with someone else's face.
        if (previewName_ && nameBox_->text() != *previewName_) {
            previewName_.reset();
            preview_->setPicture({});
        }
    });
    // Queued: the handler shows boxes and rebuilds the grid, which must not happen while the
    // grid is still committing its editor.
    connect(model_, &ParticipantModel::cellEdited, this, &RegisterWindow::OnGridCellEdited,
            Qt::QueuedConnection);
    connect(model_, &ParticipantModel::writeFailed, this, &RegisterWindow::reportWriteFailure,
            Qt::QueuedConnection);

    const std::pair<const char16_t*, void (RegisterWindow::*)()> buttons[] = {
        {u"按钮EX_上传照片", &RegisterWindow::ChoosePhoto},
        {u"按钮EX_确认添加", &RegisterWindow::AddParticipant},
        {u"按钮EX_删除", &RegisterWindow::DeleteParticipant},
        {u"按钮EX_批量上传", &RegisterWindow::BatchUploadPhotos},
        {u"按钮EX_初始化", &RegisterWindow::InitialiseSampleData},
        {u"按钮EX_清空数据", &RegisterWindow::ClearAllParticipants},
        {u"按钮EX_帮助说明", &RegisterWindow::ShowRegisterHelp},
        {u"按钮EX_保存退出", &RegisterWindow::BackToSettings},
    };
    for (const auto& [name, handler] : buttons)
        connect(form_.get<ButtonEx>(QString::fromUtf16(name)), &ButtonEx::clicked, this, handler);
}

bool RegisterWindow::eventFilter(QObject* watched, QEvent* event)
{
    // Focus coming back to a grid without a current cell (after a box, or once a change of the
    // row count has dropped it) would make row 1 current and fill the panel with it.
    if (watched == grid_ && event->type() == QEvent::FocusIn && !grid_->currentIndex().isValid() &&
        static_cast<QFocusEvent*>(event)->reason() != Qt::MouseFocusReason)
        setCurrentRowQuietly(0, QItemSelectionModel::NoUpdate);
    if (watched == uploadClose_) {
        if (event->type() == QEvent::MouseButtonPress)
            return static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            HideUploadPanel();
            return true;
        }
    }
    return WindowEx::eventFilter(watched, event);
}

// ---- Messages -----------------------------------------------------------------------

void RegisterWindow::showInfo(const QByteArray& text)
{
    ctx_.dialogs.ShowMessageBox(text, MsgStyle::Information);
}

void RegisterWindow::showStop(const QByteArray& text) { ctx_.dialogs.ShowMessageBox(text, MsgStyle::Stop); }

void RegisterWindow::reportWriteFailure(const QString& why)
{
    showStop(gbk(u"修改没有保存：") + textToGbk(why));
    RefreshRegisterGrid();
}

// ---- The grid -----------------------------------------------------------------------

void RegisterWindow::RefreshRegisterGrid()
{
    participants_.openRegister();
    const int row = grid_->currentIndex().row();
    const int rows = model_->rowCount();
    const int last = grid_->rowAt(grid_->viewport()->height() - 1);
    const QModelIndexList changed = model_->reload(grid_->rowAt(0), last < 0 ? rows - 1 : last);
    // The rest of the grid already shows the file as it is: only what changed is painted again.
    if (model_->rowCount() != rows) {
        // A new row count resets the grid, which forgets its current cell: the row stays where it was.
        if (row >= 0 && !grid_->currentIndex().isValid())
            setCurrentRowQuietly(row, QItemSelectionModel::NoUpdate);
        grid_->viewport()->repaint();
    } else {
        QRegion dirty;
        for (const QModelIndex& cell : changed)
            dirty += grid_->visualRect(cell);
        if (!dirty.isEmpty())
            grid_->viewport()->repaint(dirty);
    }
    participants_.closeRegister();
}

void RegisterWindow::showPreview(const QString& file)
{
    // A file larger than a photo may be, or no regular file, reads as no bytes.
    preview_->setPicture(file.isEmpty() ? QByteArray() : ReadWholeFile(file, kPhotoFileLimit));
}

QString RegisterWindow::photoFilter(const QString& description)
{
    return description + u" (*.jpg *.jpeg *.png *.bmp *.gif);;所有文件 (*)"_s;
}

void RegisterWindow::setCurrentRowQuietly(int row, QItemSelectionModel::SelectionFlags selection)
{
    const int rows = model_->rowCount();
    if (rows == 0)
        return;
    const QModelIndex index =
        model_->index(qBound(0, row, rows - 1), qMax(0, grid_->currentIndex().column()));
    quietCursor_ = true;
    grid_->selectionModel()->setCurrentIndex(index, selection);
    quietCursor_ = false;
    cursorShown_ = false;
}

void RegisterWindow::OnGridCursorMoved()
{
    const QModelIndex current = grid_->currentIndex();
    const Participant p = model_->record(current.isValid() ? current.row() + 1 : 0);
    cursorShown_ = current.isValid();
    previewName_ = p.姓名;
    nameBox_->setText(p.姓名);
    remarkBox_->setText(p.备注);
    showPreview(p.照片.isEmpty() ? QString() : photos_->pathOf(p.照片).value_or(QString()));
    choosePhotoButton_->show();
}

bool RegisterWindow::AddNameMatches(const QByteArray& name)
{
    return participants_.find(ParticipantField::姓名, name);
}

void RegisterWindow::restoreCell(int row, ParticipantField field, const QByteArray& earlier)
{
    if (!participants_.writeField(row, field, earlier))
        showStop(gbk(u"无法恢复原来的内容：") + textToGbk(participants_.errorString()));
}

void RegisterWindow::OnGridCellEdited(int row, int column, const QByteArray& earlier)
{
    participants_.openRegister();
    const auto field = ParticipantField(column);
    const QByteArray v = model_->cellText(row, field);
    // A remark may be empty and may be shared; only the two names are kept unique and in step.
    if (field != ParticipantField::备注) {
        if (v.isEmpty()) {
            restoreCell(row, field, earlier);
            showInfo(gbk(u"姓名和照片名不能为空！"));
        } else if (participants_.countHolding(field, v, 2) >= 2) {
            restoreCell(row, field, earlier);
            showInfo(quoted(v) + gbk(u"已经存在，请另取名！"));
        } else if (field == ParticipantField::姓名 ? keepPhotoInStep(row, earlier)
                                                   : keepNameInStep(row, earlier)) {
            showInfo(gbk(u"姓名与照片名同步修改成功！"));
        }
    }
    RefreshRegisterGrid();
}

// The name was edited: the photo follows it (file and 照片), keeping its extension. A participant
// without a photo keeps none.
bool RegisterWindow::keepPhotoInStep(int row, const QByteArray& earlierName)
{
    const Participant p = model_->record(row);
    if (p.照片.isEmpty())
        return true;
    const QByteArray photo = photoNameFor(p.姓名, storedExtension(p.照片));
    if (photo == p.照片)
        return true;
    QByteArray refused;
    if (participants_.find(ParticipantField::照片, photo))
        refused = quoted(photo) + gbk(u"已经存在，请另取名！");
    else if (!photos_->acceptsName(photo))
        refused = textToGbk(photos_->errorString());
    if (!refused.isEmpty()) {
        restoreCell(row, ParticipantField::姓名, earlierName);
        showInfo(refused);
        return false;
    }
    const bool hasFile = photos_->hasPhoto(p.照片);
    if (hasFile && !renamePhoto(p.照片, photo)) {
        restoreCell(row, ParticipantField::姓名, earlierName);
        showStop(gbk(u"照片改名失败，姓名没有修改：") + textToGbk(photos_->errorString()));
        return false;
    }
    if (!participants_.writeField(row, ParticipantField::照片, photo)) {
        const QByteArray why = textToGbk(participants_.errorString());
        if (hasFile)
            renamePhoto(photo, p.照片);
        restoreCell(row, ParticipantField::姓名, earlierName);
        showStop(gbk(u"修改没有保存：") + why);
        return false;
    }
    return true;
}

// The photo name was edited: the file is renamed from what the record named before, and the
// name follows where it was the photo name without its extension.
bool RegisterWindow::keepNameInStep(int row, const QByteArray& earlierPhoto)
{
    const Participant p = model_->record(row);
    if (!photos_->acceptsName(p.照片)) {
        restoreCell(row, ParticipantField::照片, earlierPhoto);
        showInfo(textToGbk(photos_->errorString()));
        return false;
    }
    const bool hasFile = !earlierPhoto.isEmpty() && photos_->hasPhoto(earlierPhoto);
    if (hasFile && !renamePhoto(earlierPhoto, p.照片)) {
        restoreCell(row, ParticipantField::照片, earlierPhoto);
        showStop(gbk(u"照片改名失败，照片名没有修改：") + textToGbk(photos_->errorString()));
        return false;
    }
    // A long 姓名 is cut in its photo name: only a change of the name part is the name's.
    const bool inStep =
        !earlierPhoto.isEmpty() && photoNameFor(p.姓名, storedExtension(earlierPhoto)) == earlierPhoto;
    const QByteArray name = nameFromPhoto(p.照片);
    if (inStep && !name.isEmpty() && name != nameFromPhoto(earlierPhoto) &&
        !participants_.writeField(row, ParticipantField::姓名, name)) {
        const QByteArray why = textToGbk(participants_.errorString());
        if (hasFile)
            renamePhoto(p.照片, earlierPhoto);
        restoreCell(row, ParticipantField::照片, earlierPhoto);
        showStop(gbk(u"修改没有保存：") + why);
        return false;
    }
    return true;
}

bool RegisterWindow::renamePhoto(const QByteArray& from, const QByteArray& to)
{
    if (!photos_->renameFile(from, to))
        return false;
    const std::optional<QString> fromPath = ctx_.dir.photoPath(from), toPath = ctx_.dir.photoPath(to);
    if (ctx_.photoCache && fromPath && toPath)
        ctx_.photoCache->photoRenamed(*fromPath, *toPath);
    return true;
}

void RegisterWindow::warmPhotoCache(const QList<QByteArray>& photos)
{
    if (!ctx_.photoCache)
        return;
    QStringList paths;
    for (const QByteArray& photo : photos)
        if (const std::optional<QString> path = ctx_.dir.photoPath(photo))
            paths << *path;
    ctx_.photoCache->prepare(paths);
}

void RegisterWindow::ShowRegisterHelp()
{
    QByteArray text;
    for (const char16_t* line : kHelpLines)
        text += (text.isEmpty() ? QByteArray() : QByteArray("\r\n")) + gbk(line);
    ctx_.dialogs.ShowMessageBox(text, MsgStyle::Ok, gbk(u"添加注意事项："));
}

void RegisterWindow::BackToSettings()
{
    if (!ctx_.windows) {
        close();
        return;
    }
    ctx_.windows->LoadWindow(ProgramWindow::Settings);
    ctx_.windows->UnloadWindow(ProgramWindow::Register);
}

// ---- Clearing and initialising ------------------------------------------------------

void RegisterWindow::ClearAllParticipants()
{
    participants_.openRegister();
    const int answer = ctx_.dialogs.ShowMessageBox(gbk(u"系统全部数据将要被清空？"),
                                                   MsgStyle::Warning | MsgStyle::OkCancel, gbk(u"警告："));
    if (answer == MsgAnswer::Ok) {
        // The records go first: photos deleted while their records stay (the register held by
        // another program, or damaged) would be lost for good. The box may have run long, and
        // the stage can have closed the database meanwhile.
        if (participants_.fileExists() && !(participants_.openRegister() && participants_.removeEveryone())) {
            showStop(gbk(u"参选人没有清空：") + textToGbk(participants_.errorString()));
        } else {
            QString why;
            const bool emptied = emptyPhotosFolder(ctx_.dir.photosDir(), &why);
            nameBox_->setText({});
            remarkBox_->setText({});
            preview_->setPicture({});
            if (!emptied)
                showStop(textToGbk(why));
        }
    }
    RefreshRegisterGrid();
}

void RegisterWindow::InitialiseSampleData()
{
    nameBox_->setText({});
    if (!participants_.fileExists()) {
        const int answer = ctx_.dialogs.ShowMessageBox(gbk(u"系统文件不存在，是否创建初始化文件！"),
                                                       MsgStyle::Question | MsgStyle::YesNo);
        if (answer != MsgAnswer::Yes) {
            showStop(gbk(u"系统将会退出！"));
            exitProgram_(0);
            return;
        }
        if (!participants_.create()) {
            showStop(gbk(u"连接数据库失败！"));
            exitProgram_(0);
            return;
        }
        showInfo(gbk(u"恭喜你！连接数据库成功，软件已经被激活可用。"));
    }

    bool stored = participants_.openRegister() && participants_.removeEveryone();
    for (const SampleRow& row : kSamples) {
        if (!stored)
            break;
        const QByteArray name = gbk(row.name);
        stored = participants_.add({name, gbk(row.remark), name + ".jpg"});
    }
    // The board and the photos belong to the samples: without them they stay as they are.
    if (!stored) {
        showStop(gbk(u"测试数据没有写入：") + textToGbk(participants_.errorString()));
        RefreshRegisterGrid();
        return;
    }

    QByteArray missing;
    QList<QByteArray> copied;
    for (const SampleRow& row : kSamples) {
        const QByteArray photo = gbk(row.name) + ".jpg";
        const std::optional<QString> source = ctx_.dir.imagePath(photo);
        if (source && photos_->copyIn(*source, photo))
            copied << photo;
        else
            missing += (missing.isEmpty() ? QByteArray() : gbk(u"、")) + photo;
    }
    warmPhotoCache(copied);
    RefreshRegisterGrid();
    QString why;
    if (!WriteWholeFile(ctx_.dir.boardFile(), gbk(u" 幸运星榜单"), &why))
        showStop(gbk(u"无法重置中奖名单文件“中奖名单.txt”：") + textToGbk(why));
    if (!missing.isEmpty())
        showInfo(
            gbk(u"以下样例照片没能复制到照片文件夹：") + missing +
            (photos_->errorString().isEmpty() ? QByteArray() : "\r\n" + textToGbk(photos_->errorString())));
}

// ---- Adding one participant ---------------------------------------------------------

void RegisterWindow::ChoosePhoto()
{
    const QString file = ctx_.dialogs.chooseOpenFile(gbk(u"上传照片"), photoFilter(u"图片文件"_s));
    if (file.isEmpty())
        return;
    chosenPhotoFile_ = file;
    previewName_.reset();
    showPreview(file);
    choosePhotoButton_->hide();
}

void RegisterWindow::AddParticipant()
{
    const QByteArray typed = nameBox_->text();
    if (typed.isEmpty()) {
        showInfo(gbk(u"姓名不能为空！"));
        return;
    }
    // What the record will hold: a name too long for the field is compared as it will be stored.
    const QByteArray name = gbkCut(typed, kParticipantFieldSize);
    if (!participants_.openRegister()) {
        showStop(gbk(u"无法添加参选人：") + textToGbk(participants_.errorString()));
        return;
    }
    // A name that is taken is asked about as the register always has; a name that can name no
    // photo file has nothing to answer.
    auto refuse = [this](const QByteArray& text, int style) {
        ctx_.dialogs.ShowMessageBox(text, style);
        nameBox_->setFocus();
    };
    const int taken = MsgStyle::Information | MsgStyle::YesNo;
    if (AddNameMatches(name)) {
        refuse(quoted(typed) + gbk(u"已经存在，请另取名！"), taken);
        return;
    }

    const bool withPhoto = choosePhotoButton_->isHidden();
    QByteArray photo;
    if (withPhoto) {
        photo = photoNameFor(name, photoExtension(textToGbk(QFileInfo(chosenPhotoFile_).fileName())));
        if (participants_.find(ParticipantField::照片, photo)) {
            refuse(quoted(photo) + gbk(u"已经存在，请另取名！"), taken);
            return;
        }
        if (!photos_->acceptsName(photo)) {
            refuse(textToGbk(photos_->errorString()), MsgStyle::Information);
            return;
        }
        if (!photos_->copyIn(chosenPhotoFile_, photo)) {
            showStop(gbk(u"照片没能复制，参选人没有添加：") + textToGbk(photos_->errorString()));
            return;
        }
    }
    // The copy may have waited on a slow disk; the database is opened again if the stage closed it.
    participants_.openRegister();
    if (!participants_.add({name, remarkBox_->text(), photo})) {
        const QByteArray why = textToGbk(participants_.errorString());
        if (withPhoto)
            photos_->removePhoto(photo);
        showStop(gbk(u"参选人没有添加：") + why);
        return;
    }
    if (withPhoto) {
        preview_->setPicture({});
        warmPhotoCache({photo});
    }
    choosePhotoButton_->show();
    RefreshRegisterGrid();
    // The new participant is the last row: in sight and current, the panel keeping what was typed.
    setCurrentRowQuietly(model_->rowCount() - 1, QItemSelectionModel::ClearAndSelect);
    grid_->scrollTo(grid_->currentIndex());
}

// ---- Deleting and the batch import -----------------------------------------------------

void RegisterWindow::DeleteParticipant()
{
    const QByteArray name = nameBox_->text();
    ParticipantRemoval removal(ctx_.dir, participants_);
    bool read = true;
    const std::optional<ParticipantRemoval::Target> target = removal.find(name, &read);
    if (!target) {
        if (!read || (!participants_.isOpen() && participants_.fileExists()))
            showStop(gbk(u"无法打开参选人数据库：") + textToGbk(participants_.errorString()));
        else
            showStop(gbk(u"“") + name + gbk(u"”不存在或者已经被删除！"));
    } else {
        const int answer = ctx_.dialogs.ShowMessageBox(gbk(u"确定删除“") + name + gbk(u"”?"),
                                                       MsgStyle::Question | MsgStyle::YesNo);
        if (answer == MsgAnswer::Yes) {
            if (!removal.removeNoted(*target))
                showStop(textToGbk(removal.errorString()));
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
    bool open = import.openRegister();
    QStringList paths;
    if (open) {
        paths = ctx_.dialogs.chooseOpenFiles(gbk(u"批量添加参选人"), photoFilter(u"所有图片格式文件"_s));
        // The dialog runs its own loop: the stage may have closed the register meanwhile.
        if (!paths.isEmpty())
            open = import.openRegister();
    }
    if (!open)
        showStop(textToGbk(import.errorString()));
    if (!open || paths.isEmpty()) {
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
    const ImportResult result = import.importFiles(paths, [&](int imported, int percent) {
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
        ctx_.dialogs.ShowMessageBox(failureList(result.failures), MsgStyle::Warning);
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
