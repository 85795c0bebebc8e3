#include "register/ParticipantModel.h"

#include "common/GbkText.h"
#include "common/Participant.h"
#include "platform/RecordDb.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

namespace {
constexpr int kPageRows = 128;
constexpr int kCachedPages = 256;
constexpr int kColumns = 3;

// Uses the shared database for one read or write and then leaves it as it was: the stage's
// cursor stays where the stage put it, and a database the register opened is closed again.
class Borrowed {
public:
    Borrowed(RecordDb& db, const QString& file) : db_(db)
    {
        const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
        if (db.isOpen() && db.currentPath().compare(path, Qt::CaseInsensitive) == 0) {
            ok_ = true;
            cursor_ = db.cursor();
        } else {
            ok_ = opened_ = db.RecordDbOpen(file);
        }
    }
    ~Borrowed()
    {
        if (opened_)
            db_.RecordDbClose();
        else if (ok_)
            db_.RecordDbGoTo(cursor_);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    bool ok() const { return ok_; }

private:
    RecordDb& db_;
    bool ok_ = false;
    bool opened_ = false;
    int cursor_ = 1;
};
} // namespace

ParticipantModel::ParticipantModel(RecordDb& db, QString databaseFile, QObject* parent)
    : QAbstractTableModel(parent), db_(db), file_(std::move(databaseFile)), pages_(kCachedPages)
{
}

int ParticipantModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int ParticipantModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

const ParticipantModel::Page* ParticipantModel::page(int number) const
{
    if (const Page* cached = pages_.object(number))
        return cached;
    auto* rows = new Page;
    const int first = number * kPageRows + 1;
    Borrowed db(db_, file_);
    if (db.ok() && first <= db_.RecordDbCount()) {
        // One scan from the page's first record collects the page.
        db_.RecordDbGoTo(first);
        db_.RecordDbFind([rows](const RecordView& r) {
            rows->append({r.fields.value(0), r.fields.value(1), r.fields.value(2)});
            return rows->size() == kPageRows;
        });
    }
    // A page the file could not give is not kept, so the next paint tries again.
    if (rows->isEmpty()) {
        delete rows;
        static const Page none;
        return &none;
    }
    pages_.insert(number, rows);
    return rows;
}

QVariant ParticipantModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid) ||
        (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const Page* rows = page(index.row() / kPageRows);
    const int at = index.row() % kPageRows;
    return at < rows->size() ? GbkToText((*rows)[at][index.column()]) : QString();
}

QVariant ParticipantModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return GbkToText(ParticipantFieldNames()[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ParticipantModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QByteArray ParticipantModel::cellText(int row, int column) const
{
    Borrowed db(db_, file_);
    if (!db.ok() || row < 1 || row > db_.RecordDbCount())
        return {};
    db_.RecordDbGoTo(row);
    return db_.RecordDbReadField(column);
}

Participant ParticipantModel::record(int row) const
{
    Borrowed db(db_, file_);
    if (!db.ok() || row < 1 || row > db_.RecordDbCount())
        return {};
    db_.RecordDbGoTo(row);
    return {db_.RecordDbReadField(1), db_.RecordDbReadField(2), db_.RecordDbReadField(3)};
}

bool ParticipantModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    const QByteArray text = GbkCut(TextToGbk(value.toString()), kParticipantFieldSize);
    QByteArray earlier;
    {
        Borrowed db(db_, file_);
        if (!db.ok() || row > db_.RecordDbCount()) {
            emit writeFailed(db.ok() ? QStringLiteral("第 %1 条记录已不存在。").arg(row) : db_.lastError());
            return false;
        }
        db_.RecordDbGoTo(row);
        earlier = db_.RecordDbReadField(column);
        if (earlier == text)
            return false;
        if (!db_.RecordDbWriteField(column, text)) {
            emit writeFailed(db_.lastError());
            return false;
        }
    }
    if (Page* rows = pages_.object(index.row() / kPageRows); rows && index.row() % kPageRows < rows->size())
        (*rows)[index.row() % kPageRows][index.column()] = text;
    emit dataChanged(index, index, {Qt::DisplayRole, Qt::EditRole});
    emit cellEdited(row, column, earlier);
    return true;
}

QModelIndexList ParticipantModel::reload(int firstShown, int lastShown)
{
    int count = 0;
    {
        Borrowed db(db_, file_);
        count = db.ok() ? db_.RecordDbCount() : 0;
    }
    if (count != count_) {
        beginResetModel();
        pages_.clear();
        count_ = count;
        endResetModel();
        return {};
    }
    // The same rows: the view keeps its place, current cell and scroll position.
    const int first = std::max(firstShown, 0);
    const int last = std::min(lastShown, count_ - 1);
    QHash<int, Page> shown;
    for (int number = first / kPageRows; first <= last && number <= last / kPageRows; ++number)
        if (const Page* rows = pages_.object(number))
            shown.insert(number, *rows);
    pages_.clear();
    QModelIndexList changed;
    for (int row = first; row <= last; ++row) {
        const Page before = shown.value(row / kPageRows);
        const Page* now = page(row / kPageRows);
        const int at = row % kPageRows;
        for (int column = 0; column < kColumns; ++column) {
            // A row not read before was never shown as it is.
            if (at >= before.size() || at >= now->size() || before[at][column] != (*now)[at][column])
                changed << index(row, column);
        }
    }
    for (const QModelIndex& cell : changed)
        emit dataChanged(cell, cell, {Qt::DisplayRole, Qt::EditRole});
    return changed;
}
