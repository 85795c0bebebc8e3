/*
 * Shows the participant register as a three-column table whose rows are read lazily: page()
 * fetches kPageRows records with one scan and keeps pages in a QCache, and data() maps each cell
 * to a page and an offset. Every file access goes through Borrowed, which puts the shared register
 * back as it was found. count_ starts at 0 and changes only in reload(), so a view shows no rows
 * until reload() has run.
 */
#include "register/ParticipantModel.h"

#include "common/GbkText.h"
#include "common/Participant.h"

#include <QHash>

#include <algorithm>

namespace {
// With 128 rows a page and 256 cached pages of cost 1 each, at most 32,768 rows stay in memory.
constexpr int kPageRows = 128;
constexpr int kCachedPages = 256;
constexpr int kColumns = 3;

// Uses the shared register for one read or write and then leaves it as it was: the stage's
// cursor stays where the stage put it, and a register the model opened is closed again.
class Borrowed {
public:
    explicit Borrowed(ParticipantRegister& participants) : participants_(participants)
    {
        if (participants.isOpen()) {
            ok_ = true;
            cursor_ = participants.cursor();
        } else {
            ok_ = opened_ = participants.openRegister();
        }
    }
    ~Borrowed()
    {
        // A register opened here is closed again; one found open gets back the cursor saved at
        // construction, undoing any goTo made while borrowed.
        if (opened_)
            participants_.closeRegister();
        else if (ok_)
            participants_.goTo(cursor_);
    }
    Borrowed(const Borrowed&) = delete;
    Borrowed& operator=(const Borrowed&) = delete;
    bool ok() const { return ok_; }

private:
    ParticipantRegister& participants_;
    bool ok_ = false;
    bool opened_ = false;
    int cursor_ = 1;
};
} // namespace

ParticipantModel::ParticipantModel(ParticipantRegister participants, QObject* parent)
    : QAbstractTableModel(parent), participants_(std::move(participants)), pages_(kCachedPages)
{
}

int ParticipantModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count_; }

int ParticipantModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kColumns; }

const ParticipantModel::Page* ParticipantModel::page(int number) const
{
    if (const Page* cached = pages_.object(number))
        return cached;
    auto* rows = new Page;
    // Pages count from 0 and records from 1: page 2 starts at record 2 * 128 + 1 = 257.
    const int first = number * kPageRows + 1;
    Borrowed db(participants_);
    // One scan from the page's first record collects the page.
    if (db.ok())
        participants_.scan(first, [rows](int, const Participant& p, bool) {
            rows->append({p.姓名, p.备注, p.照片});
            // The callback asks to go on only while the page has fewer than kPageRows rows; the
            // file's last page may hold fewer.
            return rows->size() < kPageRows;
        });
    // A page the file could not give is not kept, so the next paint tries again.
    if (rows->isEmpty()) {
        delete rows;
        // The shared empty page is returned instead, so data() shows empty text for its rows.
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
    // Row 300 falls on page 300 / 128 = 2 at offset 300 % 128 = 44; an offset past a short page
    // gives an empty string.
    const Page* rows = page(index.row() / kPageRows);
    const int at = index.row() % kPageRows;
    return at < rows->size() ? gbkToText((*rows)[at][index.column()]) : QString();
}

QVariant ParticipantModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < kColumns)
        return gbkToText(participantFieldNames()[section]);
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags ParticipantModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

QByteArray ParticipantModel::cellText(int row, ParticipantField field) const
{
    Borrowed db(participants_);
    if (!db.ok() || row < 1 || row > participants_.count())
        return {};
    participants_.goTo(row);
    return participants_.field(field);
}

Participant ParticipantModel::record(int row) const
{
    Borrowed db(participants_);
    if (!db.ok() || row < 1 || row > participants_.count())
        return {};
    participants_.goTo(row);
    return participants_.current();
}

bool ParticipantModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !checkIndex(index, CheckIndexOption::IndexIsValid))
        return false;
    // Model indexes count from 0 and the register from 1; the 1-based column is taken directly as
    // the ParticipantField.
    const int row = index.row() + 1;
    const int column = index.column() + 1;
    const auto field = ParticipantField(column);
    // The text is converted to GBK before the cut, so the limit counts encoded bytes.
    const QByteArray text = gbkCut(textToGbk(value.toString()), kParticipantFieldSize);
    QByteArray earlier;
    {
        Borrowed db(participants_);
        if (!db.ok() || row > participants_.count()) {
            emit writeFailed(db.ok() ? QStringLiteral("第 %1 条记录已不存在。").arg(row)
                                     : participants_.errorString());
            return false;
        }
        participants_.goTo(row);
        earlier = participants_.field(field);
        if (earlier == text)
            return false;
        if (!participants_.writeField(row, field, text)) {
            emit writeFailed(participants_.errorString());
            return false;
        }
    }
    // A cached page takes the new text directly, so the next paint shows it without a reread; an
    // uncached page is read fresh later.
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
        Borrowed db(participants_);
        count = db.ok() ? participants_.count() : 0;
    }
    // A changed count cannot be compared row for row, so the cache is dropped and views are reset.
    if (count != count_) {
        beginResetModel();
        pages_.clear();
        count_ = count;
        endResetModel();
        return {};
    }
    // The same rows: the view keeps its place, current cell and scroll position.
    const int first = std::max(firstShown, 0);
    // The shown range is clamped to existing rows: with 1000 records, 990..1010 becomes 990..999;
    // an empty range skips both loops.
    const int last = std::min(lastShown, count_ - 1);
    QHash<int, Page> shown;
    for (int number = first / kPageRows; first <= last && number <= last / kPageRows; ++number)
        if (const Page* rows = pages_.object(number))
            shown.insert(number, *rows);
    pages_.clear();
    QModelIndexList changed;
    for (int row = first; row <= last; ++row) {
        // An uncached page gives an empty before and a failed read an empty now, so every cell of
        // such a row counts as changed.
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
