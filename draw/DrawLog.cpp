/*
 * Keeps the draw log as the side table "draw_log" inside the open record database, so each mark or
 * restart is written in the same call as its log row. Every call clears refusal_ first, so
 * errorString gives this call's refusal or else the database's own error.
 */
#include "draw/DrawLog.h"

#include "platform/RecordDb.h"

#include <QDir>

namespace {

const SideTable& logTable()
{
    static const SideTable table{"draw_log", {{"item", false}, {"drawn", false}, {"board_lines", true}}};
    return table;
}

// The row's columns follow logTable's order: item, drawn, board_lines.
SideChange appending(const DrawLogEntry& entry, bool replace = false)
{
    return {logTable(), {entry.item, entry.drawn, entry.boardLines}, replace};
}

} // namespace

bool DrawLog::markWinner(const DrawLogEntry& entry)
{
    refusal_.clear();
    bool read = true;
    // A participant is refused only when the mark could be read and is set; a failed read falls
    // through to RecordDbMarkDeleted.
    if (db_.isOpen() && db_.RecordDbIsDeleted(&read) && read) {
        refusal_ = QStringLiteral("数据库文件“%1”中第 %2 条记录已标记为中奖或不存在，没有再次标记。")
                       .arg(QDir::toNativeSeparators(db_.currentPath()))
                       .arg(db_.cursor());
        return false;
    }
    return db_.RecordDbMarkDeleted(appending(entry));
}

bool DrawLog::appendEntry(const DrawLogEntry& entry)
{
    refusal_.clear();
    return db_.RecordDbWriteSide(appending(entry));
}

bool DrawLog::restart()
{
    refusal_.clear();
    return db_.RecordDbUndeleteAll(appending(DrawLogEntry{}, true));
}

bool DrawLog::readEntries(QList<DrawLogEntry>& entries) const
{
    refusal_.clear();
    entries.clear();
    QList<QVariantList> rows;
    if (!db_.RecordDbReadSide(logTable(), rows))
        return false;
    // Columns come back in table order, and the two integers are narrowed to qint32.
    for (const QVariantList& row : rows)
        entries.append({qint32(row[0].toLongLong()), qint32(row[1].toLongLong()), row[2].toByteArray()});
    return true;
}

bool DrawLog::forgetEntries()
{
    refusal_.clear();
    return db_.RecordDbWriteSide({logTable(), {}, true});
}

QString DrawLog::errorString() const { return refusal_.isEmpty() ? db_.errorString() : refusal_; }
