#include "platform/RecordDb.h"

#include "common/GbkText.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// File format: a SQLite database whose header carries our application id and format version.
//   meta(pos, name, size)       the field list, pos 1..N
//   records(num, deleted, f1..fN)
// num is the record number itself, kept dense (1..count), so the count is the largest key and a
// record is one point lookup away.

namespace {

constexpr quint32 kApplicationId = 0x4A55424C; // "JUBL"
constexpr int kFormatVersion = 1;
constexpr int kMaxFields = 250;
constexpr int kBusyTimeoutMs = 250;

QString nativeName(const QString& path) {
    return QDir::toNativeSeparators(path);
}

// A name without extension gets ".edb"; the result is absolute and clean.
QString normalizedPath(const QString& path) {
    if (path.isEmpty())
        return {};
    QString p = path;
    if (!QFileInfo(p).fileName().contains(u'.'))
        p += u".edb"_s;
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

quint32 bigEndian(const unsigned char* p, int n) {
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

void syncDirectoryOf(const QString& file) {
    const QByteArray dir = QFile::encodeName(QFileInfo(file).absolutePath());
    const int fd = ::open(dir.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

QString columnList(int fieldCount) {
    QString s;
    for (int i = 1; i <= fieldCount; ++i)
        s += QStringLiteral(", f%1").arg(i);
    return s;
}

QByteArray columnBytes(sqlite3_stmt* st, int column) {
    const void* data = sqlite3_column_blob(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

bool bindBytes(sqlite3_stmt* st, int index, const QByteArray& bytes) {
    // A zero-length blob, not NULL, for an empty text.
    static const char empty = 0;
    return sqlite3_bind_blob(st, index, bytes.isEmpty() ? &empty : bytes.constData(), int(bytes.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

// Resets a statement however the scope is left, so that no read lock is held past a call.
struct ResetGuard {
    sqlite3_stmt* st;
    ~ResetGuard() {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { close(); }
    void close() {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
    QString message() const { return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString(); }
    bool exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// How the header of a SQLite file we wrote must look; checked with a plain read before SQLite
// opens the file for writing, so that nothing foreign is ever touched.
enum class HeaderVerdict { Ours, NotOurs, Damaged, Unreadable };

// With a journal beside the file, its size is only known after SQLite has played the journal back.
HeaderVerdict checkHeader(const QString& path, bool checkSize = true) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return HeaderVerdict::Unreadable;
    const qint64 fileSize = file.size();
    unsigned char h[100];
    if (file.read(reinterpret_cast<char*>(h), sizeof h) != qint64(sizeof h))
        return HeaderVerdict::NotOurs;
    if (std::memcmp(h, "SQLite format 3", 16) != 0)
        return HeaderVerdict::NotOurs;
    if (bigEndian(h + 68, 4) != kApplicationId)
        return HeaderVerdict::NotOurs;
    // Rollback-journal files only; WAL would need side files we never make.
    if (h[18] != 1 || h[19] != 1)
        return HeaderVerdict::NotOurs;
    quint32 pageSize = bigEndian(h + 16, 2);
    if (pageSize == 1)
        pageSize = 65536;
    if (pageSize < 512 || (pageSize & (pageSize - 1)) != 0)
        return HeaderVerdict::Damaged;
    if (!checkSize)
        return HeaderVerdict::Ours;
    // The page count in the header is valid when the change counter matches the version-valid-for
    // number; a file shorter than that was cut off.
    const quint32 pageCount = bigEndian(h + 28, 4);
    if (pageCount != 0 && bigEndian(h + 24, 4) == bigEndian(h + 92, 4) &&
        fileSize < qint64(pageCount) * pageSize)
        return HeaderVerdict::Damaged;
    if (fileSize % pageSize != 0)
        return HeaderVerdict::Damaged;
    return HeaderVerdict::Ours;
}

} // namespace

struct RecordDb::Impl {
    Connection conn;
    QString path;
    QList<RecordField> fields;
    int cursor = 1;
    mutable QString error;

    // What was last read, kept while the file's change counter stays as it was then. SQLite locks
    // and unlocks the file and looks for a journal on every statement, which costs far more than
    // the one small read that tells whether any connection has committed since.
    sqlite3_file* file = nullptr; // SQLite's own handle: a second descriptor would lose its locks on close
    mutable quint64 stamp = 0;
    mutable int cachedCount = -1;
    mutable int cachedNumber = 0; // record held below, 0 for none
    mutable bool cachedDeleted = false;
    mutable QList<QByteArray> cachedFields;

    sqlite3_stmt* count = nullptr;
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* scan = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* setDeleted = nullptr;
    sqlite3_stmt* undeleteAll = nullptr;
    sqlite3_stmt* removeOne = nullptr;
    sqlite3_stmt* shiftOut = nullptr;
    sqlite3_stmt* shiftBack = nullptr;
    sqlite3_stmt* clearAll = nullptr;
    QList<sqlite3_stmt*> writeField; // one per field

    ~Impl() { close(); }

    bool isOpen() const { return conn.db != nullptr; }

    void finalizeAll() {
        for (sqlite3_stmt** st : {&count, &row, &scan, &insert, &setDeleted, &undeleteAll, &removeOne,
                                  &shiftOut, &shiftBack, &clearAll}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        for (sqlite3_stmt* st : writeField)
            sqlite3_finalize(st);
        writeField.clear();
    }

    void forget() const {
        cachedCount = -1;
        cachedNumber = 0;
        cachedFields.clear();
    }

    // Must run before a read that fills the cache: a commit after it changes the counter again.
    void checkStamp() const {
        unsigned char h[10]; // header bytes 18..27: format versions and the change counter
        quint64 now = 0;
        if (file && file->pMethods && file->pMethods->xRead(file, h, sizeof h, 18) == SQLITE_OK &&
            h[0] == 1 && h[1] == 1)
            now = (quint64(1) << 32) | bigEndian(h + 6, 4);
        if (now == 0 || now != stamp)
            forget();
        stamp = now;
    }

    void close() {
        finalizeAll();
        conn.close();
        file = nullptr;
        forget();
        path.clear();
        fields.clear();
        cursor = 1;
    }

    bool prepare(sqlite3_stmt** st, const QString& sql) const {
        return sqlite3_prepare_v3(conn.db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, st,
                                  nullptr) == SQLITE_OK;
    }

    bool prepareAll() {
        const int n = int(fields.size());
        const QString cols = columnList(n);
        QString params;
        for (int i = 1; i <= n; ++i)
            params += QStringLiteral(", ?%1").arg(i);
        bool ok =
            prepare(&count, QStringLiteral("SELECT max(num) FROM records")) &&
            prepare(&row, QStringLiteral("SELECT deleted%1 FROM records WHERE num = ?1").arg(cols)) &&
            prepare(&scan, QStringLiteral("SELECT num, deleted%1 FROM records WHERE num >= ?1 ORDER BY num")
                               .arg(cols)) &&
            prepare(&insert,
                    QStringLiteral("INSERT INTO records(deleted%1) VALUES(0%2)").arg(cols, params)) &&
            prepare(&setDeleted, QStringLiteral("UPDATE records SET deleted = ?2 WHERE num = ?1")) &&
            prepare(&undeleteAll, QStringLiteral("UPDATE records SET deleted = 0 WHERE deleted <> 0")) &&
            prepare(&removeOne, QStringLiteral("DELETE FROM records WHERE num = ?1")) &&
            prepare(&shiftOut, QStringLiteral("UPDATE records SET num = -num WHERE num > ?1")) &&
            prepare(&shiftBack, QStringLiteral("UPDATE records SET num = -num - 1 WHERE num < 0")) &&
            prepare(&clearAll, QStringLiteral("DELETE FROM records"));
        for (int i = 1; ok && i <= n; ++i) {
            sqlite3_stmt* st = nullptr;
            ok = prepare(&st, QStringLiteral("UPDATE records SET f%1 = ?2 WHERE num = ?1").arg(i));
            writeField.append(st);
        }
        return ok;
    }

    int recordCount() const {
        if (!isOpen())
            return 0;
        checkStamp();
        if (cachedCount < 0) {
            ResetGuard guard{count};
            if (sqlite3_step(count) != SQLITE_ROW) {
                failed(QStringLiteral("读取"));
                return 0;
            }
            cachedCount = sqlite3_column_int(count, 0);
        }
        return cachedCount;
    }

    // Runs a statement that changes the file; in autocommit mode it is its own transaction,
    // committed and synced before sqlite3_step returns.
    bool run(sqlite3_stmt* st) const {
        ResetGuard guard{st};
        forget();
        if (sqlite3_step(st) != SQLITE_DONE)
            return failed(QStringLiteral("写入"));
        return true;
    }

    bool failed(const QString& what) const {
        error = QStringLiteral("%1数据库文件“%2”失败：%3").arg(what, nativeName(path), conn.message());
        return false;
    }

    bool noDatabase() const {
        error = QStringLiteral("没有打开的数据库。");
        return false;
    }

    bool noRecord() const {
        error = QStringLiteral("数据库文件“%1”中没有第 %2 条记录。").arg(nativeName(path)).arg(cursor);
        return false;
    }

    // Makes the record under the cursor the cached one; false with no record.
    bool loadRow() const {
        if (!isOpen())
            return false;
        checkStamp();
        if (cachedNumber == cursor)
            return true;
        ResetGuard guard{row};
        sqlite3_bind_int(row, 1, cursor);
        const int rc = sqlite3_step(row);
        if (rc != SQLITE_ROW) {
            if (rc != SQLITE_DONE)
                failed(QStringLiteral("读取"));
            return false;
        }
        cachedDeleted = sqlite3_column_int(row, 0) != 0;
        cachedFields.clear();
        for (int i = 1; i <= fields.size(); ++i)
            cachedFields.append(columnBytes(row, i));
        cachedNumber = cursor;
        return true;
    }

    QByteArray readField(int position) const {
        if (position < 1 || position > fields.size() || !loadRow())
            return {};
        return cachedFields[position - 1];
    }

    int fieldPosition(const QByteArray& name) const {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == name)
                return i + 1;
        return 0;
    }

    bool writeFieldAt(int position, const QByteArray& text) {
        if (!isOpen())
            return noDatabase();
        if (position < 1 || position > fields.size()) {
            error = QStringLiteral("数据库文件“%1”没有这个字段。").arg(nativeName(path));
            return false;
        }
        sqlite3_stmt* st = writeField[position - 1];
        sqlite3_bind_int(st, 1, cursor);
        bindBytes(st, 2, GbkCut(text, fields[position - 1].size));
        if (!run(st))
            return false;
        return sqlite3_changes(conn.db) == 1 ? true : noRecord();
    }

    bool setMark(bool deleted) {
        if (!isOpen())
            return noDatabase();
        sqlite3_bind_int(setDeleted, 1, cursor);
        sqlite3_bind_int(setDeleted, 2, deleted ? 1 : 0);
        if (!run(setDeleted))
            return false;
        return sqlite3_changes(conn.db) == 1 ? true : noRecord();
    }

    bool validate(QString& why) {
        why.clear();
        sqlite3_stmt* st = nullptr;
        auto query = [&](const char* sql) {
            sqlite3_finalize(st);
            st = nullptr;
            return sqlite3_prepare_v2(conn.db, sql, -1, &st, nullptr) == SQLITE_OK;
        };
        auto done = [&](bool ok) {
            if (!ok && why.isEmpty())
                why = conn.message();
            sqlite3_finalize(st);
            return ok;
        };
        if (!query("PRAGMA user_version") || sqlite3_step(st) != SQLITE_ROW)
            return done(false);
        if (sqlite3_column_int(st, 0) != kFormatVersion) {
            why = QStringLiteral("格式版本不符");
            return done(false);
        }
        if (!query("SELECT pos, name, size FROM meta ORDER BY pos"))
            return done(false);
        int rc;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            RecordField f{columnBytes(st, 1), sqlite3_column_int(st, 2)};
            if (sqlite3_column_int(st, 0) != fields.size() + 1 || f.name.isEmpty() || f.size < 1 ||
                fields.size() >= kMaxFields) {
                why = QStringLiteral("字段表不完整");
                return done(false);
            }
            fields.append(f);
        }
        if (rc != SQLITE_DONE)
            return done(false);
        if (fields.isEmpty()) {
            why = QStringLiteral("字段表为空");
            return done(false);
        }
        // A broken page is found now, not halfway through a draw. This reads every page once,
        // which also fills the page cache the draw's random reads then hit.
        if (!query("PRAGMA quick_check(1)") || sqlite3_step(st) != SQLITE_ROW)
            return done(false);
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0) {
            why = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            return done(false);
        }
        // The record number is the key, so the keys must run 1..count without a gap.
        sqlite3_int64 n = 0, low = 0, high = 0;
        for (auto [sql, out] : {std::pair{"SELECT count(*) FROM records", &n},
                                std::pair{"SELECT ifnull(min(num), 1) FROM records", &low},
                                std::pair{"SELECT ifnull(max(num), 0) FROM records", &high}}) {
            if (!query(sql) || sqlite3_step(st) != SQLITE_ROW)
                return done(false);
            *out = sqlite3_column_int64(st, 0);
        }
        if (low != 1 || high != n || n > INT_MAX) {
            why = QStringLiteral("记录编号不连续");
            return done(false);
        }
        return done(true);
    }
};

RecordDb::RecordDb() : d(std::make_unique<Impl>()) {}
RecordDb::~RecordDb() = default;

bool RecordDb::RecordDbCreate(const QString& path, const QList<RecordField>& fields) {
    const QString target = normalizedPath(path);
    if (target.isEmpty()) {
        d->error = QStringLiteral("没有给出数据库文件名。");
        return false;
    }
    auto fail = [&](const QString& why) {
        d->error = QStringLiteral("无法创建数据库文件“%1”：%2").arg(nativeName(target), why);
        return false;
    };
    if (fields.isEmpty() || fields.size() > kMaxFields)
        return fail(QStringLiteral("字段表无效"));
    for (const RecordField& f : fields)
        if (f.name.isEmpty() || f.size < 1)
            return fail(QStringLiteral("字段表无效"));
    if (QFileInfo(target).isDir())
        return fail(QStringLiteral("同名的文件夹已存在"));
    // SQLite must not have the file open while it is replaced.
    if (d->isOpen() && samePath(d->path, target))
        d->close();

    // Built beside the target and renamed over it, so a failure leaves any old file whole.
    const QString temp = target + u".new"_s;
    const QByteArray tempName = QFile::encodeName(temp);
    const QByteArray tempJournal = QFile::encodeName(temp + u"-journal"_s);
    ::unlink(tempName.constData());
    ::unlink(tempJournal.constData());
    {
        Connection c;
        if (sqlite3_open_v2(tempName.constData(), &c.db,
                            SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                            nullptr) != SQLITE_OK) {
            const QString why = c.message();
            c.close();
            ::unlink(tempName.constData());
            return fail(why);
        }
        QString sql = QStringLiteral("PRAGMA journal_mode = DELETE; PRAGMA synchronous = EXTRA; "
                                     "PRAGMA application_id = %1; PRAGMA user_version = %2; BEGIN; "
                                     "CREATE TABLE meta(pos INTEGER PRIMARY KEY, name BLOB NOT NULL, "
                                     "size INTEGER NOT NULL); "
                                     "CREATE TABLE records(num INTEGER PRIMARY KEY, "
                                     "deleted INTEGER NOT NULL DEFAULT 0")
                          .arg(qint32(kApplicationId))
                          .arg(kFormatVersion);
        for (int i = 1; i <= fields.size(); ++i)
            sql += QStringLiteral(", f%1 BLOB NOT NULL DEFAULT x''").arg(i);
        sql += u"); "_s;
        bool ok = c.exec(sql.toUtf8().constData());
        sqlite3_stmt* st = nullptr;
        ok = ok && sqlite3_prepare_v2(c.db, "INSERT INTO meta(pos, name, size) VALUES(?1, ?2, ?3)", -1, &st,
                                      nullptr) == SQLITE_OK;
        for (int i = 0; ok && i < fields.size(); ++i) {
            sqlite3_bind_int(st, 1, i + 1);
            bindBytes(st, 2, fields[i].name);
            sqlite3_bind_int(st, 3, fields[i].size);
            ok = sqlite3_step(st) == SQLITE_DONE;
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        ok = ok && c.exec("COMMIT");
        const QString why = c.message();
        c.close();
        if (!ok) {
            ::unlink(tempName.constData());
            ::unlink(tempJournal.constData());
            return fail(why);
        }
    }
    // A journal left by a crash of the old file would otherwise be played back into the new one.
    ::unlink(QFile::encodeName(target + u"-journal"_s).constData());
    if (::rename(tempName.constData(), QFile::encodeName(target).constData()) != 0) {
        const QString why = QString::fromLocal8Bit(std::strerror(errno));
        ::unlink(tempName.constData());
        return fail(why);
    }
    syncDirectoryOf(target);
    return true;
}

bool RecordDb::RecordDbOpen(const QString& path) {
    const QString target = normalizedPath(path);
    if (d->isOpen() && samePath(d->path, target)) {
        d->error = QStringLiteral("数据库文件“%1”已经打开。").arg(nativeName(d->path));
        return false;
    }
    // One database is current: a failed open leaves none.
    d->close();
    if (target.isEmpty()) {
        d->error = QStringLiteral("没有给出数据库文件名。");
        return false;
    }
    const QFileInfo info(target);
    if (!info.exists()) {
        d->error = QStringLiteral("找不到数据库文件“%1”。").arg(nativeName(target));
        return false;
    }
    const QString notOurs =
        QStringLiteral("文件“%1”不是本程序的数据库文件，没有打开。").arg(nativeName(target));
    const auto damaged = [&](const QString& why) {
        return QStringLiteral("数据库文件“%1”已损坏（%2），没有打开。").arg(nativeName(target), why);
    };
    if (info.isDir()) {
        d->error = notOurs;
        return false;
    }
    const bool journal = QFileInfo(target + u"-journal"_s).size() > 0;
    switch (checkHeader(target, !journal)) {
    case HeaderVerdict::Ours:
        break;
    case HeaderVerdict::NotOurs:
        d->error = notOurs;
        return false;
    case HeaderVerdict::Damaged:
        d->error = damaged(QStringLiteral("文件长度或文件头有误"));
        return false;
    case HeaderVerdict::Unreadable:
        d->error = QStringLiteral("无法读取数据库文件“%1”。").arg(nativeName(target));
        return false;
    }

    // The header is ours: SQLite may now open it for writing, which also rolls back a transaction
    // cut off by a crash. Nothing below writes to the file otherwise.
    Impl& s = *d;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &s.conn.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        s.error = QStringLiteral("无法打开数据库文件“%1”：%2").arg(nativeName(target), s.conn.message());
        s.conn.close();
        return false;
    }
    sqlite3_busy_timeout(s.conn.db, kBusyTimeoutMs);
    sqlite3_extended_result_codes(s.conn.db, 1);
    // EXTRA, not just FULL: in DELETE mode FULL does not sync the directory after the journal is
    // unlinked, and a power cut right after a commit could bring the journal back and undo it.
    s.conn.exec("PRAGMA synchronous = EXTRA; PRAGMA cache_size = -16384; PRAGMA cell_size_check = ON");
    s.path = target;
    QString why;
    bool valid = s.validate(why);
    if (valid && journal && checkHeader(target) != HeaderVerdict::Ours) {
        why = QStringLiteral("文件不完整");
        valid = false;
    }
    if (!valid) {
        const int code = sqlite3_errcode(s.conn.db) & 0xff;
        if (code == SQLITE_BUSY || code == SQLITE_LOCKED)
            s.error = QStringLiteral("数据库文件“%1”正被其他程序使用，没有打开。").arg(nativeName(target));
        else if (code == SQLITE_NOTADB)
            s.error = notOurs;
        else
            s.error = damaged(why);
        s.close();
        return false;
    }
    // Set after validation: a journal-mode change on a foreign file would write to it.
    sqlite3_stmt* st = nullptr;
    bool journalOk =
        sqlite3_prepare_v2(s.conn.db, "PRAGMA journal_mode = DELETE", -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW &&
        qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "delete") == 0;
    sqlite3_finalize(st);
    sqlite3_file_control(s.conn.db, "main", SQLITE_FCNTL_FILE_POINTER, &s.file);
    if (!journalOk || !s.prepareAll()) {
        s.error = damaged(s.conn.message());
        s.close();
        return false;
    }
    s.cursor = 1;
    return true;
}

void RecordDb::RecordDbClose() {
    d->close();
}

void RecordDb::RecordDbClose(const QString& path) {
    if (d->isOpen() && samePath(d->path, normalizedPath(path)))
        d->close();
}

int RecordDb::RecordDbCount() const {
    return d->recordCount();
}

void RecordDb::RecordDbGoFirst() {
    d->cursor = 1;
}

void RecordDb::RecordDbGoTo(int n) {
    if (!d->isOpen())
        return;
    d->cursor = std::clamp(n, 1, std::max(1, d->recordCount()));
}

QByteArray RecordDb::RecordDbReadField(int position) const {
    return d->readField(position);
}

QByteArray RecordDb::RecordDbReadField(const QByteArray& name) const {
    return d->readField(d->fieldPosition(name));
}

bool RecordDb::RecordDbWriteField(int position, const QByteArray& text) {
    return d->writeFieldAt(position, text);
}

bool RecordDb::RecordDbWriteField(const QByteArray& name, const QByteArray& text) {
    return d->writeFieldAt(d->fieldPosition(name), text);
}

bool RecordDb::RecordDbAdd(const QList<QByteArray>& fields) {
    Impl& s = *d;
    if (!s.isOpen())
        return s.noDatabase();
    for (int i = 0; i < s.fields.size(); ++i)
        bindBytes(s.insert, i + 1, i < fields.size() ? GbkCut(fields[i], s.fields[i].size) : QByteArray());
    if (!s.run(s.insert))
        return false;
    s.cursor = int(sqlite3_last_insert_rowid(s.conn.db));
    return true;
}

bool RecordDb::RecordDbFind(const std::function<bool(const RecordView&)>& condition) {
    Impl& s = *d;
    if (!s.isOpen())
        return s.noDatabase();
    int found = 0;
    {
        ResetGuard guard{s.scan};
        sqlite3_bind_int(s.scan, 1, s.cursor);
        RecordView view;
        int rc;
        while ((rc = sqlite3_step(s.scan)) == SQLITE_ROW) {
            view.number = sqlite3_column_int(s.scan, 0);
            view.deleted = sqlite3_column_int(s.scan, 1) != 0;
            view.fields.clear();
            for (int i = 0; i < s.fields.size(); ++i)
                view.fields.append(columnBytes(s.scan, i + 2));
            if (condition(view)) {
                found = view.number;
                break;
            }
        }
        if (!found && rc != SQLITE_DONE)
            return s.failed(QStringLiteral("读取"));
    }
    if (!found)
        return false;
    s.cursor = found;
    return true;
}

bool RecordDb::RecordDbFindEqual(int position, const QByteArray& text) {
    const qsizetype index = position - 1;
    return RecordDbFind([index, &text](const RecordView& r) {
        return index >= 0 && index < r.fields.size() && r.fields[index] == text;
    });
}

bool RecordDb::RecordDbMarkDeleted() {
    return d->setMark(true);
}

bool RecordDb::RecordDbIsDeleted() const {
    const Impl& s = *d;
    if (!s.isOpen())
        return false;
    return s.loadRow() && s.cachedDeleted;
}

bool RecordDb::RecordDbUndelete(bool all) {
    if (!all)
        return d->setMark(false);
    if (!d->isOpen())
        return d->noDatabase();
    return d->run(d->undeleteAll);
}

bool RecordDb::RecordDbRemove(int number) {
    Impl& s = *d;
    if (!s.isOpen())
        return s.noDatabase();
    if (!s.conn.exec("BEGIN IMMEDIATE"))
        return s.failed(QStringLiteral("写入"));
    // The key is the record number and must stay dense: the tail is moved to negative keys and
    // back one lower, so no step collides with a key still in use.
    sqlite3_bind_int(s.removeOne, 1, number);
    bool ok = s.run(s.removeOne);
    if (ok && sqlite3_changes(s.conn.db) != 1) {
        s.error = QStringLiteral("数据库文件“%1”中没有第 %2 条记录。").arg(nativeName(s.path)).arg(number);
        ok = false;
    } else if (ok) {
        sqlite3_bind_int(s.shiftOut, 1, number);
        ok = s.run(s.shiftOut) && s.run(s.shiftBack);
    }
    if (ok && !s.conn.exec("COMMIT"))
        ok = s.failed(QStringLiteral("写入"));
    if (!ok) {
        s.conn.exec("ROLLBACK");
        s.forget();
        return false;
    }
    s.cursor = 1;
    return true;
}

bool RecordDb::RecordDbClear() {
    if (!d->isOpen())
        return d->noDatabase();
    if (!d->run(d->clearAll))
        return false;
    d->cursor = 1;
    return true;
}

bool RecordDb::isOpen() const {
    return d->isOpen();
}
int RecordDb::cursor() const {
    return d->cursor;
}
QString RecordDb::currentPath() const {
    return d->path;
}
QList<RecordField> RecordDb::fields() const {
    return d->fields;
}
QString RecordDb::lastError() const {
    return d->error;
}
