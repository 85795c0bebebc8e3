#include "platform/RecordDb.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"
#include "platform/Posix.h"

#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>

#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

// File format: a SQLite database whose header carries our application id and format version.
//   meta(pos, name, size)         the field list, pos 1..N
//   records(ord, deleted, f1..fN) ord rises in file order; removals leave gaps
//   blocks(block, live)           records per run of 256 ord values, kept by triggers
//   an index on each field        equality lookups
// A record's number is its rank by ord. The block counts find the run that holds record n, so a
// lookup reads at most one run, and a removal deletes one row instead of renumbering the rest.
// Version 1 kept the number itself as a dense key; such a file is upgraded when opened.

namespace {

constexpr quint32 kApplicationId = 0x4A55424C; // "JUBL"
constexpr int kFormatVersion = 2;
constexpr int kMaxFields = 250;
// Another program (a backup, an editor, a second copy of this one) may hold the file a moment.
constexpr int kBusyTimeoutMs = 3000;
constexpr int kBlockShift = 8;
constexpr quint32 kCheckRecordMagic = 0x4A434B01; // "JCK" and the record's version

QString nativeName(const QString& path) { return QDir::toNativeSeparators(path); }

// A name without extension gets ".edb"; the result is absolute and clean.
QString normalizedPath(const QString& path)
{
    if (path.isEmpty())
        return {};
    QString p = path;
    if (!QFileInfo(p).fileName().contains(u'.'))
        p += u".edb"_s;
    return QDir::cleanPath(QFileInfo(p).absoluteFilePath());
}

bool samePath(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// SQLite's own messages are English; the operator reads the cause in Chinese.
QString causeText(int code)
{
    switch (code & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("文件正被其他程序使用");
    case SQLITE_READONLY:
        return QStringLiteral("文件或其所在文件夹是只读的");
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("没有访问权限");
    case SQLITE_FULL:
        return QStringLiteral("磁盘已满");
    case SQLITE_IOERR:
        return QStringLiteral("读写磁盘时出错");
    case SQLITE_CANTOPEN:
        return QStringLiteral("无法打开文件");
    case SQLITE_CORRUPT:
        return QStringLiteral("文件内容已损坏");
    case SQLITE_NOTADB:
        return QStringLiteral("不是数据库文件");
    case SQLITE_NOMEM:
        return QStringLiteral("内存不足");
    case SQLITE_TOOBIG:
        return QStringLiteral("内容太大");
    case SQLITE_PROTOCOL:
        return QStringLiteral("文件加锁失败");
    default:
        return QStringLiteral("数据库出错（代码 %1）").arg(code);
    }
}

quint32 bigEndian(const unsigned char* p, int n)
{
    quint32 v = 0;
    for (int i = 0; i < n; ++i)
        v = (v << 8) | p[i];
    return v;
}

QString columnList(int fieldCount)
{
    QString s;
    for (int i = 1; i <= fieldCount; ++i)
        s += QStringLiteral(", f%1").arg(i);
    return s;
}

// Everything of the current format beyond the meta and records tables.
QString lookupSchema(int fieldCount)
{
    QString sql = QStringLiteral("CREATE TABLE blocks(block INTEGER PRIMARY KEY, live INTEGER NOT NULL); "
                                 "CREATE TRIGGER records_added AFTER INSERT ON records BEGIN "
                                 "INSERT INTO blocks(block, live) VALUES(new.ord >> %1, 1) "
                                 "ON CONFLICT(block) DO UPDATE SET live = live + 1; END; "
                                 "CREATE TRIGGER records_removed AFTER DELETE ON records BEGIN "
                                 "UPDATE blocks SET live = live - 1 WHERE block = old.ord >> %1; "
                                 "DELETE FROM blocks WHERE block = old.ord >> %1 AND live <= 0; END; ")
                      .arg(kBlockShift);
    for (int i = 1; i <= fieldCount; ++i)
        sql += QStringLiteral("CREATE INDEX records_f%1 ON records(f%1); ").arg(i);
    return sql;
}

QByteArray columnBytes(sqlite3_stmt* st, int column)
{
    const void* data = sqlite3_column_blob(st, column);
    const int size = sqlite3_column_bytes(st, column);
    return data ? QByteArray(static_cast<const char*>(data), size) : QByteArray();
}

bool bindBytes(sqlite3_stmt* st, int index, const QByteArray& bytes)
{
    // A zero-length blob, not NULL, for an empty text.
    static const char empty = 0;
    return sqlite3_bind_blob(st, index, bytes.isEmpty() ? &empty : bytes.constData(), int(bytes.size()),
                             SQLITE_TRANSIENT) == SQLITE_OK;
}

// Resets a statement however the scope is left, so that no read lock is held past a call.
struct ResetGuard {
    sqlite3_stmt* st;
    ~ResetGuard()
    {
        sqlite3_reset(st);
        sqlite3_clear_bindings(st);
    }
};

// Runs steps as one write transaction: true when they and the commit succeeded. Otherwise fail
// runs while the database still tells why, and everything is rolled back.
template <typename Steps, typename Fail> bool inWriteTransaction(sqlite3* db, Steps steps, Fail fail)
{
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) {
        fail();
        return false;
    }
    if (steps() && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK)
        return true;
    fail();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    return false;
}

struct Connection {
    sqlite3* db = nullptr;
    ~Connection() { close(); }
    void close()
    {
        if (db)
            sqlite3_close_v2(db);
        db = nullptr;
    }
    QString message() const { return causeText(db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM); }
    bool exec(const char* sql) const { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }
};

// How the header of a SQLite file we wrote must look; checked with a plain read before SQLite
// opens the file for writing, so that nothing foreign is ever touched.
enum class HeaderVerdict { Ours, NotOurs, Damaged, Unreadable };

// With a journal beside the file, its size is only known after SQLite has played the journal back.
HeaderVerdict checkHeader(const QString& path, bool checkSize = true)
{
    // Without blocking: a FIFO or a device under the name must not hang the caller.
    const UniqueFd fd(openFd(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK));
    if (fd.get() < 0)
        return HeaderVerdict::Unreadable;
    struct stat st {};
    unsigned char h[100];
    const bool regular = ::fstat(fd.get(), &st) == 0 && S_ISREG(st.st_mode);
    const bool complete = regular && ::pread(fd.get(), h, sizeof h, 0) == ssize_t(sizeof h);
    if (!complete)
        return HeaderVerdict::NotOurs;
    const qint64 fileSize = st.st_size;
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

// What identifies a file's content without reading it: any write to it, by SQLite or not,
// moves its change time, and SQLite's commits its change counter.
struct FileState {
    QString path;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = -1;
    qint64 modifiedNs = 0;
    qint64 changedNs = 0;
    quint64 stamp = 0; // the header's change counter, 0 for none

    bool operator==(const FileState&) const = default;
    bool isValid() const { return stamp != 0 && device != 0; }

    static FileState of(const QString& path, quint64 stamp)
    {
        struct stat st {};
        if (stamp == 0 || ::stat(QFile::encodeName(path).constData(), &st) != 0)
            return {};
        return {path,
                quint64(st.st_dev),
                quint64(st.st_ino),
                qint64(st.st_size),
                qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec,
                qint64(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec,
                stamp};
    }

    // Not synced: a record lost in a crash only costs a full check.
    void save(const QString& recordFile) const
    {
        if (!isValid()) {
            ::unlink(QFile::encodeName(recordFile).constData());
            return;
        }
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << kCheckRecordMagic << path << device << inode << size << modifiedNs << changedNs << stamp;
        WriteWholeFile(recordFile, bytes, nullptr, Durability::Unsynced);
    }

    static FileState load(const QString& recordFile)
    {
        QFile f(recordFile);
        if (!f.open(QIODevice::ReadOnly) || f.size() > 4096)
            return {};
        QDataStream in(f.readAll());
        quint32 magic = 0;
        FileState s;
        in >> magic >> s.path >> s.device >> s.inode >> s.size >> s.modifiedNs >> s.changedNs >> s.stamp;
        return in.status() == QDataStream::Ok && magic == kCheckRecordMagic ? s : FileState{};
    }
};

} // namespace

struct RecordDb::Impl {
    Connection conn;
    QString path;
    QList<RecordField> fields;
    int cursor = 1;
    int busyTimeoutMs = kBusyTimeoutMs;
    mutable QString error;

    // What was last read, kept while the file's change counter stays as it was then. SQLite locks
    // and unlocks the file and looks for a journal on every statement, which costs far more than
    // the one small read that tells whether any connection has committed since.
    sqlite3_file* file = nullptr; // SQLite's own handle: a second descriptor would lose its locks on close
    mutable quint64 stamp = 0;
    mutable bool blocksLoaded = false;
    mutable QList<std::pair<qint64, int>> blocks; // (block, live records), ascending
    mutable int cachedCount = -1;
    mutable int cachedNumber = 0; // record held below, 0 for none
    mutable qint64 cachedOrd = 0;
    mutable bool cachedDeleted = false;
    mutable QList<QByteArray> cachedFields;
    // The file held open, to tell when another handle has put a new file under the same name.
    dev_t device = 0;
    ino_t inode = 0;
    // The file last closed after a check, as it was then: opened again unchanged, it needs no
    // full check. Kept in memory, and in checkRecordFile when one is set, for the next run.
    FileState checked;
    QString checkRecordFile;
    // PRAGMA data_version when the file was checked: it moves only with another connection's
    // commits, so a file that others changed while it was open is checked again.
    qint64 dataVersion = -1;
    bool fullyChecked = false; // by the last successful open
    // Closed by the caller, but its connection and statements are kept: a register handler opens
    // and closes the file at every step, and a new connection costs far more than the step.
    bool parked = false;

    sqlite3_stmt* blockList = nullptr;
    sqlite3_stmt* row = nullptr;
    sqlite3_stmt* rankInRun = nullptr;
    sqlite3_stmt* scan = nullptr;
    sqlite3_stmt* insert = nullptr;
    sqlite3_stmt* setDeleted = nullptr;
    sqlite3_stmt* undeleteAll = nullptr;
    sqlite3_stmt* removeOne = nullptr;
    sqlite3_stmt* clearAll = nullptr;
    QList<sqlite3_stmt*> writeField; // one per field
    QList<sqlite3_stmt*> findEqual;  // one per field
    // A side table's statements, by the statement that makes the table; prepared once it is there.
    struct SideStatements {
        sqlite3_stmt* create = nullptr;
        sqlite3_stmt* empty = nullptr;
        sqlite3_stmt* append = nullptr;
    };
    QHash<QByteArray, SideStatements> side;

    ~Impl() { close(); }

    bool isOpen() const { return conn.db != nullptr && !parked; }

    void finalizeAll()
    {
        for (sqlite3_stmt** st : {&blockList, &row, &rankInRun, &scan, &insert, &setDeleted, &undeleteAll,
                                  &removeOne, &clearAll}) {
            sqlite3_finalize(*st);
            *st = nullptr;
        }
        for (QList<sqlite3_stmt*>* list : {&writeField, &findEqual}) {
            for (sqlite3_stmt* st : *list)
                sqlite3_finalize(st);
            list->clear();
        }
        for (const SideStatements& st : std::as_const(side))
            for (sqlite3_stmt* one : {st.create, st.empty, st.append})
                sqlite3_finalize(one);
        side.clear();
    }

    void forget() const
    {
        blocksLoaded = false;
        blocks.clear();
        cachedCount = -1;
        cachedNumber = 0;
        cachedFields.clear();
    }

    // Must run before a read that fills the cache: a commit after it changes the counter again.
    void checkStamp() const
    {
        unsigned char h[10]; // header bytes 18..27: format versions and the change counter
        quint64 now = 0;
        if (file && file->pMethods && file->pMethods->xRead(file, h, sizeof h, 18) == SQLITE_OK &&
            h[0] == 1 && h[1] == 1)
            now = (quint64(1) << 32) | bigEndian(h + 6, 4);
        if (now == 0 || now != stamp)
            forget();
        stamp = now;
    }

    qint64 currentDataVersion() const
    {
        sqlite3_stmt* st = nullptr;
        qint64 version = -1;
        if (sqlite3_prepare_v2(conn.db, "PRAGMA data_version", -1, &st, nullptr) == SQLITE_OK &&
            sqlite3_step(st) == SQLITE_ROW)
            version = sqlite3_column_int64(st, 0);
        sqlite3_finalize(st);
        return version;
    }

    // Notes the file as it is now, when only this connection has changed it since it was checked.
    void noteChecked()
    {
        checkStamp();
        const FileState now = FileState::of(path, stamp);
        const bool onlyOurs = dataVersion >= 0 && currentDataVersion() == dataVersion;
        checked = onlyOurs && now.device == device && now.inode == inode ? now : FileState{};
    }

    void park()
    {
        if (!isOpen())
            return;
        noteChecked();
        parked = true;
        cursor = 1;
    }

    // The parked connection made current again, when it is still of the file under the path and
    // nothing has written to the file since it was parked; otherwise it is closed for good.
    bool revive(const QString& target)
    {
        if (!parked)
            return false;
        bool same = samePath(path, target) && !QFileInfo::exists(path + u"-journal"_s) &&
                    checkHeader(path) == HeaderVerdict::Ours;
        if (same) {
            checkStamp();
            same = checked.isValid() && FileState::of(path, stamp) == checked;
        }
        if (!same) {
            close();
            return false;
        }
        parked = false;
        fullyChecked = false;
        error.clear();
        return true;
    }

    void close()
    {
        if (device != 0) {
            // A parked file was noted as it was when it was parked.
            if (!parked)
                noteChecked();
            if (!checkRecordFile.isEmpty())
                checked.save(checkRecordFile);
        }
        parked = false;
        dataVersion = -1;
        finalizeAll();
        conn.close();
        file = nullptr;
        forget();
        path.clear();
        fields.clear();
        cursor = 1;
        device = 0;
        inode = 0;
    }

    bool prepare(sqlite3_stmt** st, const QString& sql) const
    {
        return sqlite3_prepare_v3(conn.db, sql.toUtf8().constData(), -1, SQLITE_PREPARE_PERSISTENT, st,
                                  nullptr) == SQLITE_OK;
    }

    bool prepareAll()
    {
        const int n = int(fields.size());
        const QString cols = columnList(n);
        QString params;
        for (int i = 1; i <= n; ++i)
            params += QStringLiteral(", ?%1").arg(i);
        bool ok =
            prepare(&blockList, QStringLiteral("SELECT block, live FROM blocks ORDER BY block")) &&
            prepare(&row, QStringLiteral("SELECT ord, deleted%1 FROM records WHERE ord >= ?1 ORDER BY ord "
                                         "LIMIT 1 OFFSET ?2")
                              .arg(cols)) &&
            prepare(&rankInRun,
                    QStringLiteral("SELECT count(*) FROM records WHERE ord >= ?1 AND ord <= ?2")) &&
            prepare(&scan, QStringLiteral("SELECT ord, deleted%1 FROM records WHERE ord >= ?1 ORDER BY ord")
                               .arg(cols)) &&
            prepare(&insert,
                    QStringLiteral("INSERT INTO records(deleted%1) VALUES(0%2)").arg(cols, params)) &&
            prepare(&setDeleted,
                    QStringLiteral("UPDATE records SET deleted = ?2 WHERE ord = ?1 AND deleted <> ?2")) &&
            prepare(&undeleteAll, QStringLiteral("UPDATE records SET deleted = 0 WHERE deleted <> 0")) &&
            prepare(&removeOne, QStringLiteral("DELETE FROM records WHERE ord = ?1")) &&
            prepare(&clearAll, QStringLiteral("DELETE FROM records"));
        for (int i = 1; ok && i <= n; ++i) {
            sqlite3_stmt* write = nullptr;
            sqlite3_stmt* find = nullptr;
            ok = prepare(&write, QStringLiteral("UPDATE records SET f%1 = ?2 WHERE ord = ?1").arg(i)) &&
                 prepare(&find, QStringLiteral("SELECT ord FROM records INDEXED BY records_f%1 "
                                               "WHERE f%1 = ?2 AND ord >= ?1 ORDER BY ord LIMIT 1")
                                    .arg(i));
            writeField.append(write);
            findEqual.append(find);
        }
        return ok;
    }

    // The live records per block, from the file when it changed since the last read.
    bool loadBlocks() const
    {
        checkStamp();
        if (blocksLoaded)
            return true;
        ResetGuard guard{blockList};
        blocks.clear();
        qint64 total = 0;
        int rc;
        while ((rc = sqlite3_step(blockList)) == SQLITE_ROW) {
            blocks.append({sqlite3_column_int64(blockList, 0), sqlite3_column_int(blockList, 1)});
            total += blocks.last().second;
        }
        if (rc != SQLITE_DONE || total > INT_MAX) {
            blocks.clear();
            return failed(QStringLiteral("读取"));
        }
        cachedCount = int(total);
        blocksLoaded = true;
        return true;
    }

    // -1 when the file cannot be read (error says why).
    int recordCount() const
    {
        if (!isOpen())
            return 0;
        error.clear();
        return loadBlocks() ? cachedCount : -1;
    }

    // The block that holds record n, and how many records come before it; false when there is
    // no record n. loadBlocks() must have succeeded.
    bool blockOf(int n, qint64& block, int& before) const
    {
        before = 0;
        for (const auto& [b, live] : blocks) {
            if (n <= before + live) {
                block = b;
                return true;
            }
            before += live;
        }
        return false;
    }

    // The number of the record with this ord; 0 when it cannot be read.
    int numberOf(qint64 ord) const
    {
        if (!loadBlocks())
            return 0;
        const qint64 block = ord >> kBlockShift;
        int before = 0;
        for (const auto& [b, live] : blocks) {
            if (b >= block)
                break;
            before += live;
        }
        ResetGuard guard{rankInRun};
        sqlite3_bind_int64(rankInRun, 1, block << kBlockShift);
        sqlite3_bind_int64(rankInRun, 2, ord);
        if (sqlite3_step(rankInRun) != SQLITE_ROW) {
            failed(QStringLiteral("读取"));
            return 0;
        }
        return before + sqlite3_column_int(rankInRun, 0);
    }

    // Runs a statement that changes the file; in autocommit mode it is its own transaction,
    // committed and synced before sqlite3_step returns.
    bool run(sqlite3_stmt* st) const
    {
        ResetGuard guard{st};
        error.clear();
        forget();
        if (sqlite3_step(st) != SQLITE_DONE)
            return failed(QStringLiteral("写入"));
        return true;
    }

    bool failed(const QString& what) const
    {
        error = QStringLiteral("%1数据库文件“%2”失败：%3").arg(what, nativeName(path), conn.message());
        return false;
    }

    // Whether the side change can be made now; otherwise error says why.
    bool readyForSide(const SideChange& change) const;
    // The change's statements, to run inside a write transaction.
    bool writeSide(const SideChange& change);

    bool alreadyMarked() const
    {
        error =
            QStringLiteral("数据库文件“%1”中的第 %2 条记录已经标记过。").arg(nativeName(path)).arg(cursor);
        return false;
    }

    bool noDatabase() const
    {
        error = QStringLiteral("没有打开的数据库。");
        return false;
    }

    bool noRecord(int number) const
    {
        error = QStringLiteral("数据库文件“%1”中没有第 %2 条记录。").arg(nativeName(path)).arg(number);
        return false;
    }

    enum class Row { Loaded, None, Failed };

    // Makes the record under the cursor the cached one.
    Row loadRow() const
    {
        error.clear();
        if (!loadBlocks())
            return Row::Failed;
        qint64 block = 0;
        int before = 0;
        if (cursor < 1 || !blockOf(cursor, block, before))
            return Row::None;
        if (cachedNumber == cursor)
            return Row::Loaded;
        ResetGuard guard{row};
        sqlite3_bind_int64(row, 1, block << kBlockShift);
        sqlite3_bind_int(row, 2, cursor - before - 1);
        if (sqlite3_step(row) != SQLITE_ROW) {
            failed(QStringLiteral("读取"));
            return Row::Failed;
        }
        cachedOrd = sqlite3_column_int64(row, 0);
        cachedDeleted = sqlite3_column_int(row, 1) != 0;
        cachedFields.clear();
        for (int i = 1; i <= fields.size(); ++i)
            cachedFields.append(columnBytes(row, i + 1));
        cachedNumber = cursor;
        return Row::Loaded;
    }

    // The ord of the record under the cursor for a change to it; 0 with error set when there is none.
    qint64 cursorOrd() const
    {
        switch (loadRow()) {
        case Row::Loaded:
            return cachedOrd;
        case Row::None:
            noRecord(cursor);
            return 0;
        case Row::Failed:
            return 0;
        }
        return 0;
    }

    QByteArray readField(int position, bool* ok) const
    {
        bool fine = true;
        QByteArray text;
        if (isOpen() && position >= 1 && position <= fields.size()) {
            const Row r = loadRow();
            fine = r != Row::Failed;
            if (r == Row::Loaded)
                text = cachedFields[position - 1];
        }
        if (ok)
            *ok = fine;
        return text;
    }

    int fieldPosition(const QByteArray& name) const
    {
        for (int i = 0; i < fields.size(); ++i)
            if (fields[i].name == name)
                return i + 1;
        return 0;
    }

    bool writeFieldAt(int position, const QByteArray& text)
    {
        if (!isOpen())
            return noDatabase();
        if (position < 1 || position > fields.size()) {
            error = QStringLiteral("数据库文件“%1”没有这个字段。").arg(nativeName(path));
            return false;
        }
        const qint64 ord = cursorOrd();
        if (ord == 0)
            return false;
        sqlite3_stmt* st = writeField[position - 1];
        sqlite3_bind_int64(st, 1, ord);
        bindBytes(st, 2, gbkCut(text, fields[position - 1].size));
        if (!run(st))
            return false;
        return sqlite3_changes(conn.db) == 1 ? true : noRecord(cursor);
    }

    // Marking changes only an unmarked record, so a record read as unmarked a moment ago but
    // marked since (by another program, or a read that failed) is never marked twice.
    bool setMark(bool deleted)
    {
        if (!isOpen())
            return noDatabase();
        const qint64 ord = cursorOrd();
        if (ord == 0)
            return false;
        sqlite3_bind_int64(setDeleted, 1, ord);
        sqlite3_bind_int(setDeleted, 2, deleted ? 1 : 0);
        if (!run(setDeleted))
            return false;
        return sqlite3_changes(conn.db) == 1 || !deleted || alreadyMarked();
    }

    // full: also read every page and check the numbering, which a file that nobody changed since
    // it was last checked does not need.
    bool validate(QString& why, bool full)
    {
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
        const int version = sqlite3_column_int(st, 0);
        if (version != 1 && version != kFormatVersion) {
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
        if (!full)
            return done(true);
        // A broken page is found now, not halfway through a draw.
        if (!query("PRAGMA quick_check(1)") || sqlite3_step(st) != SQLITE_ROW)
            return done(false);
        if (qstrcmp(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "ok") != 0) {
            why = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
            return done(false);
        }
        if (version == 1) {
            // The record number was the key, so the keys must run 1..count without a gap.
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
            sqlite3_finalize(st);
            st = nullptr;
            return upgradeFromVersion1(why);
        }
        // The block counts must be those of the records, or numbers would point at the wrong ones.
        QList<std::pair<qint64, int>> counted, stored;
        qint64 total = 0;
        if (!query("SELECT ord FROM records ORDER BY ord"))
            return done(false);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            const qint64 ord = sqlite3_column_int64(st, 0);
            if (ord < 1) {
                why = QStringLiteral("记录编号表不符");
                return done(false);
            }
            if (counted.isEmpty() || counted.last().first != ord >> kBlockShift)
                counted.append({ord >> kBlockShift, 0});
            ++counted.last().second;
            ++total;
        }
        if (rc != SQLITE_DONE)
            return done(false);
        if (!query("SELECT block, live FROM blocks ORDER BY block"))
            return done(false);
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            stored.append({sqlite3_column_int64(st, 0), sqlite3_column_int(st, 1)});
        if (rc != SQLITE_DONE)
            return done(false);
        if (counted != stored || total > INT_MAX) {
            why = QStringLiteral("记录编号表不符");
            return done(false);
        }
        return done(true);
    }

    bool upgradeFromVersion1(QString& why)
    {
        const QString sql =
            u"BEGIN IMMEDIATE; ALTER TABLE records RENAME COLUMN num TO ord; "_s +
            lookupSchema(int(fields.size())) +
            QStringLiteral("INSERT INTO blocks SELECT ord >> %1, count(*) FROM records GROUP BY 1; "
                           "PRAGMA user_version = %2; COMMIT;")
                .arg(kBlockShift)
                .arg(kFormatVersion);
        if (conn.exec(sql.toUtf8().constData()))
            return true;
        why = conn.message();
        conn.exec("ROLLBACK");
        return false;
    }
};

RecordDb::RecordDb() : d_(std::make_unique<Impl>()) {}
RecordDb::~RecordDb() = default;

bool RecordDb::RecordDbCreate(const QString& path, const QList<RecordField>& fields)
{
    const QString target = normalizedPath(path);
    if (target.isEmpty()) {
        d_->error = QStringLiteral("没有给出数据库文件名。");
        return false;
    }
    auto fail = [&](const QString& why) {
        d_->error = QStringLiteral("无法创建数据库文件“%1”：%2").arg(nativeName(target), why);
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
    if (d_->conn.db && samePath(d_->path, target))
        d_->close();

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
                                     "CREATE TABLE records(ord INTEGER PRIMARY KEY, "
                                     "deleted INTEGER NOT NULL DEFAULT 0")
                          .arg(qint32(kApplicationId))
                          .arg(kFormatVersion);
        for (int i = 1; i <= fields.size(); ++i)
            sql += QStringLiteral(", f%1 BLOB NOT NULL DEFAULT x''").arg(i);
        sql += u"); "_s + lookupSchema(int(fields.size()));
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
        const QString why = errnoText(errno);
        ::unlink(tempName.constData());
        return fail(why);
    }
    syncFolder(QFile::encodeName(QFileInfo(target).absolutePath()));
    d_->error.clear();
    return true;
}

bool RecordDb::RecordDbOpen(const QString& path)
{
    if (isOpen(path)) {
        d_->error = QStringLiteral("数据库文件“%1”已经打开。").arg(nativeName(d_->path));
        return false;
    }
    const QString target = normalizedPath(path);
    if (d_->revive(target))
        return true;
    // One database is current: a failed open leaves none.
    d_->close();
    if (target.isEmpty()) {
        d_->error = QStringLiteral("没有给出数据库文件名。");
        return false;
    }
    const QFileInfo info(target);
    if (!info.exists()) {
        d_->error = QStringLiteral("找不到数据库文件“%1”。").arg(nativeName(target));
        return false;
    }
    const QString notOurs =
        QStringLiteral("文件“%1”不是本程序的数据库文件，没有打开。").arg(nativeName(target));
    const auto damaged = [&](const QString& why) {
        return QStringLiteral("数据库文件“%1”已损坏（%2），没有打开。").arg(nativeName(target), why);
    };
    if (info.isDir()) {
        d_->error = notOurs;
        return false;
    }
    const bool journal = QFileInfo(target + u"-journal"_s).size() > 0;
    switch (checkHeader(target, !journal)) {
    case HeaderVerdict::Ours:
        break;
    case HeaderVerdict::NotOurs:
        d_->error = notOurs;
        return false;
    case HeaderVerdict::Damaged:
        d_->error = damaged(QStringLiteral("文件长度或文件头有误"));
        return false;
    case HeaderVerdict::Unreadable:
        d_->error = QStringLiteral("无法读取数据库文件“%1”。").arg(nativeName(target));
        return false;
    }

    // The header is ours: SQLite may now open it for writing, which also rolls back a transaction
    // cut off by a crash. Nothing below writes to the file otherwise.
    Impl& s = *d_;
    if (sqlite3_open_v2(QFile::encodeName(target).constData(), &s.conn.db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        s.error = QStringLiteral("无法打开数据库文件“%1”：%2").arg(nativeName(target), s.conn.message());
        s.conn.close();
        return false;
    }
    sqlite3_busy_timeout(s.conn.db, s.busyTimeoutMs);
    sqlite3_extended_result_codes(s.conn.db, 1);
    // EXTRA, not just FULL: in DELETE mode FULL does not sync the directory after the journal is
    // unlinked, and a power cut right after a commit could bring the journal back and undo it.
    // The cache holds the pages a draw and the register's grid come back to; the rest of a large
    // file is read from the system's page cache, which the program does not have to pay for.
    s.conn.exec("PRAGMA synchronous = EXTRA; PRAGMA cache_size = -4096; PRAGMA cell_size_check = ON");
    s.path = target;
    sqlite3_file_control(s.conn.db, "main", SQLITE_FCNTL_FILE_POINTER, &s.file);
    s.checkStamp();
    const FileState now = FileState::of(target, s.stamp);
    const auto checkedAsNow = [&](const FileState& checked) { return now.isValid() && checked == now; };
    const bool unchanged =
        !journal && (checkedAsNow(s.checked) ||
                     (!s.checkRecordFile.isEmpty() && checkedAsNow(FileState::load(s.checkRecordFile))));
    QString why;
    bool valid = s.validate(why, !unchanged);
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
    if (!journalOk || !s.prepareAll()) {
        s.error = damaged(s.conn.message());
        s.close();
        return false;
    }
    if (struct stat held{}; ::stat(QFile::encodeName(target).constData(), &held) == 0) {
        s.device = held.st_dev;
        s.inode = held.st_ino;
    }
    s.dataVersion = s.currentDataVersion();
    s.fullyChecked = !unchanged;
    s.cursor = 1;
    s.error.clear();
    return true;
}

void RecordDb::RecordDbClose() { d_->park(); }

void RecordDb::RecordDbClose(const QString& path)
{
    if (d_->isOpen() && samePath(d_->path, normalizedPath(path)))
        d_->park();
}

int RecordDb::RecordDbCount() const { return d_->recordCount(); }

void RecordDb::RecordDbGoFirst() { d_->cursor = 1; }

void RecordDb::RecordDbGoTo(int n)
{
    if (!d_->isOpen())
        return;
    // With the count unreadable the cursor goes where asked; the reads there then fail or find no record.
    const int count = d_->recordCount();
    d_->cursor = count < 0 ? std::max(n, 1) : std::clamp(n, 1, std::max(1, count));
}

QByteArray RecordDb::RecordDbReadField(int position, bool* ok) const { return d_->readField(position, ok); }

QByteArray RecordDb::RecordDbReadField(const QByteArray& name, bool* ok) const
{
    return d_->readField(d_->fieldPosition(name), ok);
}

bool RecordDb::RecordDbWriteField(int position, const QByteArray& text)
{
    return d_->writeFieldAt(position, text);
}

bool RecordDb::RecordDbWriteField(const QByteArray& name, const QByteArray& text)
{
    return d_->writeFieldAt(d_->fieldPosition(name), text);
}

bool RecordDb::RecordDbAdd(const QList<QByteArray>& fields)
{
    Impl& s = *d_;
    if (!s.isOpen())
        return s.noDatabase();
    for (int i = 0; i < s.fields.size(); ++i)
        bindBytes(s.insert, i + 1, i < fields.size() ? gbkCut(fields[i], s.fields[i].size) : QByteArray());
    if (!s.run(s.insert))
        return false;
    // The record is in the file; a failed read of its number only leaves the cursor on the last one.
    const int number = s.numberOf(sqlite3_last_insert_rowid(s.conn.db));
    s.cursor = number > 0 ? number : std::max(1, s.recordCount());
    s.error.clear();
    return true;
}

bool RecordDb::RecordDbAddAll(const QList<QList<QByteArray>>& records)
{
    Impl& s = *d_;
    if (!s.isOpen())
        return s.noDatabase();
    if (records.isEmpty())
        return true;
    s.error.clear();
    s.forget();
    const bool ok = inWriteTransaction(
        s.conn.db,
        [&] {
            for (const QList<QByteArray>& fields : records) {
                ResetGuard guard{s.insert};
                for (int i = 0; i < s.fields.size(); ++i)
                    bindBytes(s.insert, i + 1,
                              i < fields.size() ? gbkCut(fields[i], s.fields[i].size) : QByteArray());
                if (sqlite3_step(s.insert) != SQLITE_DONE)
                    return false;
            }
            return true;
        },
        [&] { s.failed(QStringLiteral("写入")); });
    s.forget();
    if (!ok)
        return false;
    const int number = s.numberOf(sqlite3_last_insert_rowid(s.conn.db));
    s.cursor = number > 0 ? number : std::max(1, s.recordCount());
    s.error.clear();
    return true;
}

bool RecordDb::RecordDbFind(const std::function<bool(const RecordView&)>& condition, bool* ok)
{
    Impl& s = *d_;
    if (ok)
        *ok = s.isOpen();
    if (!s.isOpen())
        return s.noDatabase();
    const Impl::Row start = s.loadRow();
    if (start != Impl::Row::Loaded) {
        if (ok)
            *ok = start == Impl::Row::None;
        return false;
    }
    int found = 0;
    {
        ResetGuard guard{s.scan};
        sqlite3_bind_int64(s.scan, 1, s.cachedOrd);
        RecordView view;
        view.number = s.cursor - 1;
        int rc;
        while ((rc = sqlite3_step(s.scan)) == SQLITE_ROW) {
            ++view.number;
            view.deleted = sqlite3_column_int(s.scan, 1) != 0;
            view.fields.clear();
            for (int i = 0; i < s.fields.size(); ++i)
                view.fields.append(columnBytes(s.scan, i + 2));
            if (condition(view)) {
                found = view.number;
                break;
            }
        }
        if (!found && rc != SQLITE_DONE) {
            if (ok)
                *ok = false;
            return s.failed(QStringLiteral("读取"));
        }
    }
    if (!found)
        return false;
    s.cursor = found;
    return true;
}

bool RecordDb::RecordDbFindEqual(int position, const QByteArray& text, bool* ok)
{
    Impl& s = *d_;
    if (ok)
        *ok = s.isOpen();
    if (!s.isOpen())
        return s.noDatabase();
    const Impl::Row start = s.loadRow();
    if (start != Impl::Row::Loaded || position < 1 || position > s.fields.size()) {
        if (ok)
            *ok = start != Impl::Row::Failed;
        return false;
    }
    qint64 ord = 0;
    {
        sqlite3_stmt* st = s.findEqual[position - 1];
        ResetGuard guard{st};
        sqlite3_bind_int64(st, 1, s.cachedOrd);
        bindBytes(st, 2, text);
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW)
            ord = sqlite3_column_int64(st, 0);
        else if (rc != SQLITE_DONE)
            s.failed(QStringLiteral("读取"));
    }
    const int number = ord ? s.numberOf(ord) : 0;
    if (ok)
        *ok = s.error.isEmpty();
    if (number == 0)
        return false;
    s.cursor = number;
    return true;
}

bool RecordDb::RecordDbMarkDeleted() { return d_->setMark(true); }

bool RecordDb::RecordDbIsDeleted(bool* ok) const
{
    const Impl& s = *d_;
    if (ok)
        *ok = true;
    if (!s.isOpen())
        return false;
    switch (s.loadRow()) {
    case Impl::Row::Loaded:
        return s.cachedDeleted;
    case Impl::Row::None:
        return false;
    case Impl::Row::Failed:
        break;
    }
    if (ok)
        *ok = false;
    return true;
}

bool RecordDb::RecordDbUndelete(bool all)
{
    if (!all)
        return d_->setMark(false);
    if (!d_->isOpen())
        return d_->noDatabase();
    return d_->run(d_->undeleteAll);
}

bool RecordDb::RecordDbRemove(int number)
{
    Impl& s = *d_;
    if (!s.isOpen())
        return s.noDatabase();
    if (!s.conn.exec("BEGIN IMMEDIATE"))
        return s.failed(QStringLiteral("写入"));
    // Looked up inside the transaction, so no other program can change the numbering meanwhile.
    // The records after it keep their ord and so move up one number each.
    const int saved = s.cursor;
    s.cursor = number;
    const qint64 ord = s.cursorOrd();
    s.cursor = saved;
    bool ok = ord != 0;
    if (ok) {
        sqlite3_bind_int64(s.removeOne, 1, ord);
        ok = s.run(s.removeOne);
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

bool RecordDb::RecordDbClear()
{
    if (!d_->isOpen())
        return d_->noDatabase();
    if (!d_->run(d_->clearAll))
        return false;
    d_->cursor = 1;
    return true;
}

bool RecordDb::isOpen() const { return d_->isOpen(); }

bool RecordDb::isOpen(const QString& path) const
{
    if (!d_->isOpen() || !samePath(d_->path, normalizedPath(path)))
        return false;
    // Another handle may have created the file anew or removed it; the old one is gone then.
    struct stat st {};
    return ::stat(QFile::encodeName(d_->path).constData(), &st) == 0 && st.st_dev == d_->device &&
           st.st_ino == d_->inode;
}
int RecordDb::cursor() const { return d_->cursor; }
QString RecordDb::currentPath() const { return d_->isOpen() ? d_->path : QString(); }
QList<RecordField> RecordDb::fields() const { return d_->isOpen() ? d_->fields : QList<RecordField>(); }
void RecordDb::setBusyTimeout(int ms)
{
    d_->busyTimeoutMs = ms;
    if (d_->conn.db)
        sqlite3_busy_timeout(d_->conn.db, ms);
}
QString RecordDb::errorString() const { return d_->error; }

void RecordDb::setCheckRecordFile(const QString& recordFile) { d_->checkRecordFile = recordFile; }

bool RecordDb::lastOpenCheckedEveryPage() const { return d_->fullyChecked; }

// ---- Side tables ---------------------------------------------------------------------

namespace {

bool isIdentifier(const QByteArray& name)
{
    if (name.isEmpty() || (name[0] >= '0' && name[0] <= '9'))
        return false;
    return std::all_of(name.cbegin(), name.cend(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    });
}

// A side table may not take the place of the file's own tables, nor name what SQL would read
// as more than a name.
bool isValidSideTable(const SideTable& table)
{
    const QByteArray lower = table.name.toLower();
    if (!isIdentifier(table.name) || lower == "meta" || lower == "records" || lower == "blocks" ||
        lower.startsWith("sqlite_") || table.columns.isEmpty())
        return false;
    return std::all_of(table.columns.cbegin(), table.columns.cend(), [](const SideTable::Column& c) {
        return isIdentifier(c.name) && c.name.toLower() != "seq";
    });
}

QByteArray sideColumnList(const SideTable& table)
{
    QByteArray list;
    for (const SideTable::Column& c : table.columns)
        list += (list.isEmpty() ? "" : ", ") + c.name;
    return list;
}

// Runs a prepared statement, its parameters bound, to its end.
bool stepOnce(sqlite3_stmt* st)
{
    ResetGuard guard{st};
    return sqlite3_step(st) == SQLITE_DONE;
}

} // namespace

bool RecordDb::Impl::writeSide(const SideChange& change)
{
    const SideTable& t = change.table;
    QByteArray create = "CREATE TABLE IF NOT EXISTS " + t.name + "(seq INTEGER PRIMARY KEY";
    for (const SideTable::Column& c : t.columns)
        create += ", " + c.name + (c.bytes ? " BLOB NOT NULL" : " INTEGER NOT NULL");
    create += ')';
    SideStatements& st = side[create];
    if (!st.create && !prepare(&st.create, QString::fromLatin1(create)))
        return false;
    if (!stepOnce(st.create))
        return false;
    // Only now: SQLite refuses a statement on a table that is not there yet.
    if (!st.append) {
        QString params;
        for (int i = 1; i <= t.columns.size(); ++i)
            params += (i == 1 ? u"?"_s : u", ?"_s) + QString::number(i);
        sqlite3_stmt* empty = nullptr;
        sqlite3_stmt* append = nullptr;
        if (!prepare(&empty, u"DELETE FROM "_s + QString::fromLatin1(t.name)) ||
            !prepare(&append,
                     QStringLiteral("INSERT INTO %1(%2) VALUES(%3)")
                         .arg(QString::fromLatin1(t.name), QString::fromLatin1(sideColumnList(t)), params))) {
            sqlite3_finalize(empty);
            sqlite3_finalize(append);
            return false;
        }
        st.empty = empty;
        st.append = append;
    }
    if (change.replace && !stepOnce(st.empty))
        return false;
    if (change.row.isEmpty())
        return true;
    for (int i = 0; i < t.columns.size(); ++i) {
        if (t.columns[i].bytes)
            bindBytes(st.append, i + 1, change.row[i].toByteArray());
        else
            sqlite3_bind_int64(st.append, i + 1, change.row[i].toLongLong());
    }
    return stepOnce(st.append);
}

bool RecordDb::Impl::readyForSide(const SideChange& change) const
{
    if (!isOpen())
        return noDatabase();
    if (!isValidSideTable(change.table) ||
        (!change.row.isEmpty() && change.row.size() != change.table.columns.size())) {
        error = QStringLiteral("数据库文件“%1”的附表“%2”定义有误。")
                    .arg(nativeName(path), QString::fromLatin1(change.table.name));
        return false;
    }
    error.clear();
    return true;
}

bool RecordDb::RecordDbMarkDeleted(const SideChange& alongside)
{
    Impl& s = *d_;
    if (!s.readyForSide(alongside))
        return false;
    const qint64 ord = s.cursorOrd();
    if (ord == 0)
        return false;
    bool refused = false;
    const bool ok = inWriteTransaction(
        s.conn.db,
        [&] {
            // Only an unmarked record: one marked meanwhile is not marked twice.
            sqlite3_bind_int64(s.setDeleted, 1, ord);
            sqlite3_bind_int(s.setDeleted, 2, 1);
            if (!stepOnce(s.setDeleted))
                return false;
            refused = sqlite3_changes(s.conn.db) != 1;
            return !refused && s.writeSide(alongside);
        },
        [&] { s.failed(QStringLiteral("写入")); });
    s.forget();
    if (refused)
        s.alreadyMarked();
    return ok;
}

bool RecordDb::RecordDbUndeleteAll(const SideChange& alongside)
{
    Impl& s = *d_;
    if (!s.readyForSide(alongside))
        return false;
    const bool ok = inWriteTransaction(
        s.conn.db, [&] { return stepOnce(s.undeleteAll) && s.writeSide(alongside); },
        [&] { s.failed(QStringLiteral("写入")); });
    s.forget();
    return ok;
}

bool RecordDb::RecordDbWriteSide(const SideChange& change)
{
    Impl& s = *d_;
    if (!s.readyForSide(change))
        return false;
    return inWriteTransaction(
        s.conn.db, [&] { return s.writeSide(change); }, [&] { s.failed(QStringLiteral("写入")); });
}

bool RecordDb::RecordDbReadSide(const SideTable& table, QList<QVariantList>& rows) const
{
    const Impl& s = *d_;
    rows.clear();
    if (!s.readyForSide({table, {}, false}))
        return false;
    // One read transaction, so the table cannot go between the two statements.
    if (!s.conn.exec("BEGIN"))
        return s.failed(QStringLiteral("读取"));
    sqlite3_stmt* st = nullptr;
    bool ok =
        sqlite3_prepare_v2(s.conn.db, "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ?1",
                           -1, &st, nullptr) == SQLITE_OK &&
        sqlite3_bind_text(st, 1, table.name.constData(), int(table.name.size()), SQLITE_TRANSIENT) ==
            SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW;
    const bool exists = ok && sqlite3_column_int(st, 0) > 0;
    sqlite3_finalize(st);
    st = nullptr;
    if (ok && exists) {
        const QByteArray select = "SELECT " + sideColumnList(table) + " FROM " + table.name + " ORDER BY seq";
        ok = sqlite3_prepare_v2(s.conn.db, select.constData(), int(select.size()), &st, nullptr) == SQLITE_OK;
        int rc = SQLITE_DONE;
        while (ok && (rc = sqlite3_step(st)) == SQLITE_ROW) {
            QVariantList row;
            for (int i = 0; i < table.columns.size(); ++i)
                row.append(table.columns[i].bytes ? QVariant(columnBytes(st, i))
                                                  : QVariant(qint64(sqlite3_column_int64(st, i))));
            rows.append(row);
        }
        ok = ok && rc == SQLITE_DONE;
        sqlite3_finalize(st);
    }
    if (!ok) {
        s.failed(QStringLiteral("读取"));
        rows.clear();
    }
    s.conn.exec(ok ? "COMMIT" : "ROLLBACK");
    return ok;
}
