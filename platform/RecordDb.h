#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariantList>
#include <functional>
#include <memory>

struct RecordField {
    QByteArray name;
    int size = 20; // bytes
};

// What a find condition sees of the record under test.
struct RecordView {
    int number = 0; // 1-based
    QList<QByteArray> fields;
    bool deleted = false;
};

// A table of the record file beside its records, for what a caller must keep in step with the
// marks: a change to it can be committed in the same transaction as a change of marks. Its rows
// keep the order written; each column holds integers or bytes. Names are plain identifiers.
struct SideTable {
    struct Column {
        QByteArray name;
        bool bytes = false; // else an integer
    };
    QByteArray name;
    QList<Column> columns;
};

// One change to a side table: the row (one value a column, none for no row) is appended, after
// the table was emptied when replace is set.
struct SideChange {
    SideTable table;
    QVariantList row;
    bool replace = false;
};

// One record database at a time is current, with a cursor. A record-database file holds one
// table of fixed-length text fields with a deleted mark per record; records are numbered
// from 1 in file order. Stored in SQLite: every operation is one transaction with a full sync,
// so nothing is reported done before it is on disk.
//
// Failed reads. Another program may hold the file a moment; a call waits up to a few seconds for
// it. A read that still fails never gives an answer that looks like a normal one:
// RecordDbCount() gives -1; RecordDbIsDeleted(), RecordDbReadField(), RecordDbFind() and
// RecordDbFindEqual() set *ok to false (RecordDbIsDeleted() then answers true, so an unreadable
// record is never taken for an unmarked one). errorString() says why; every call that reaches an
// open database and succeeds clears it. A call with no database current leaves it as it is, so the
// reason a RecordDbOpen() failed stays readable.
class RecordDb {
public:
    RecordDb();
    ~RecordDb();
    RecordDb(const RecordDb&) = delete;
    RecordDb& operator=(const RecordDb&) = delete;

    // A path without extension gets ".edb". Writes a new, empty file, not opened.
    bool RecordDbCreate(const QString& path, const QList<RecordField>& fields);
    // Makes the file current, cursor on record 1. False for a missing file (not created), a file
    // that is not a record database (errorString() says why; the file is left untouched), and for
    // the file already open (compared by full path ignoring case), which changes nothing. When the
    // file under that path is no longer the one held open (another handle created it anew), the
    // new one is opened.
    bool RecordDbOpen(const QString& path);
    void RecordDbClose();
    void RecordDbClose(const QString& path);

    int RecordDbCount() const; // marked records included; 0 with none current; -1 on a failed read
    void RecordDbGoFirst();
    void RecordDbGoTo(int n); // clamped to 1..count

    // Field of the record under the cursor, by 1-based position or by name; empty with no record.
    QByteArray RecordDbReadField(int position, bool* ok = nullptr) const;
    QByteArray RecordDbReadField(const QByteArray& name, bool* ok = nullptr) const;
    // Writes a text cut to the field's size.
    bool RecordDbWriteField(int position, const QByteArray& text);
    bool RecordDbWriteField(const QByteArray& name, const QByteArray& text);

    // Appends a record (fields beyond those given are empty) and moves the cursor to it.
    bool RecordDbAdd(const QList<QByteArray>& fields = {});
    // Appends the records in their order in one transaction, so with one sync: all of them, or on
    // failure none. The cursor then stands on the last one.
    bool RecordDbAddAll(const QList<QList<QByteArray>>& records);
    // Tests records from the cursor to the last; the first match takes the cursor.
    bool RecordDbFind(const std::function<bool(const RecordView&)>& condition, bool* ok = nullptr);
    // The same answer as RecordDbFind with "field at position equals text, byte for byte": from
    // the cursor to the last record, the first match takes the cursor. Served by an index.
    bool RecordDbFindEqual(int position, const QByteArray& text, bool* ok = nullptr);

    // Marks only an unmarked record: a record already marked is refused, with errorString() set.
    bool RecordDbMarkDeleted();
    bool RecordDbIsDeleted(bool* ok = nullptr) const;
    // Clears the mark of the current record, or with all = true of every record; the cursor stays.
    bool RecordDbUndelete(bool all = false);
    // Removes one record; the others keep their order (renumbered from 1), fields and marks.
    // The cursor is then on record 1.
    bool RecordDbRemove(int number);
    bool RecordDbClear();

    bool isOpen() const;
    // Whether the file under the path is the current database: the same name (compared by full
    // path ignoring case) and still the same file on disk.
    bool isOpen(const QString& path) const;
    int cursor() const;          // 1-based; 1 in an empty table
    QString currentPath() const; // absolute, "" with none current
    QList<RecordField> fields() const;
    QString errorString() const; // why the last failed call failed, for the operator
    // How long a call waits for another program's lock on the file; a few seconds unless set.
    void setBusyTimeout(int ms);
    // Opening a file checks every page of it, unless the file is as it was when this object
    // last closed it after a check, with no other program's change in between. With a record
    // file set, that is also remembered there between runs, so an unchanged file is opened
    // cheaply at the next start too.
    void setCheckRecordFile(const QString& recordFile);
    // Whether the last successful open read every page.
    bool lastOpenCheckedEveryPage() const;

    // Side tables. Each is made by the first write that needs it, so files made before it open as
    // they did.
    // Marks the record under the cursor, which must be unmarked, and makes the change: both in
    // one transaction, or neither.
    bool RecordDbMarkDeleted(const SideChange& alongside);
    // Clears the mark of every record and makes the change: both in one transaction, or neither.
    bool RecordDbUndeleteAll(const SideChange& alongside);
    // Makes the change alone.
    bool RecordDbWriteSide(const SideChange& change);
    // The rows in the order written; none for a table never written. False on a read error.
    bool RecordDbReadSide(const SideTable& table, QList<QVariantList>& rows) const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};
