#pragma once

#include "common/Participant.h"
#include "draw/ParticipantRegister.h"

#include <QAbstractTableModel>
#include <QByteArray>
#include <QCache>
#include <QList>
#include <QString>

#include <array>

// The participant file as a table: row n is record n (marked winners included), columns 姓名,
// 备注 and 照片. Rows are read on demand through the program's one record database, a page at a
// time, so a register of 100,000 opens at once and the scroll bar tells its true length. The
// register is left as it was found: open with its cursor where it stood, or closed.
class ParticipantModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ParticipantModel(ParticipantRegister participants, QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    // Writes the text, cut to 20 bytes, into that field of the file. A text equal to the stored
    // one writes and signals nothing.
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Shows the file as it now is. The rows firstShown to lastShown (0-based: those a view shows)
    // are read again at once and only their cells that changed are signalled, each on its own, so
    // that a view repaints just those; the other rows are read again when they are next shown.
    // Returns the changed cells. When the record count changed, the model is reset instead and
    // nothing is returned.
    QModelIndexList reload(int firstShown, int lastShown);
    // The field as the file holds it at this moment (row 1-based); empty when the record does
    // not exist.
    QByteArray cellText(int row, ParticipantField field) const;
    // The whole record, read at once.
    Participant record(int row) const;

signals:
    // A cell's text was changed in place and written; `earlier` is what it held before.
    // Row and column are 1-based.
    void cellEdited(int row, int column, const QByteArray& earlier);
    // An in-place edit could not be written; the file keeps what it had.
    void writeFailed(const QString& why);

private:
    using Row = std::array<QByteArray, 3>;
    using Page = QList<Row>;
    const Page* page(int number) const;

    mutable ParticipantRegister participants_;
    int count_ = 0;
    mutable QCache<int, Page> pages_;
};
