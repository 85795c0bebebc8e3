#include "platform/IniFile.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"

#include <QFile>

#include <optional>

// The file is edited line by line: a change replaces, inserts or removes the lines of one key and
// leaves every other line as it was, byte for byte, whatever it holds (comments, lines without
// "=", zero bytes, duplicate sections and keys).

namespace {

// What a reader of the usual INI functions sees of a value: a 10,240-byte buffer with its
// terminating zero.
constexpr int kMaxValueBytes = 10239;

// Names compare without regard to ASCII case, as the usual INI functions do. Folding every byte
// would also fold GBK trail bytes that happen to be 'A'-'Z' and so take two different characters
// for one; this folds single-byte characters only.
class GbkFolder {
public:
    explicit GbkFolder(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}
    // The next byte, folded; -1 at the end.
    int next()
    {
        if (*p_ == 0)
            return -1;
        const unsigned c = *p_++;
        if (trailLeft_ > 0) {
            --trailLeft_;
            return int(c);
        }
        if (c >= 0x81 && c <= 0xFE && *p_ != 0) {
            trailLeft_ = (*p_ >= 0x30 && *p_ <= 0x39) ? 3 : 1;
            return int(c);
        }
        return int(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }

private:
    const unsigned char* p_;
    int trailLeft_ = 0;
};

bool sameName(const QByteArray& left, const QByteArray& right)
{
    // Folding keeps the length, and names hold no zero byte.
    if (left.size() != right.size())
        return false;
    if (left == right)
        return true;
    GbkFolder a(left.constData()), b(right.constData());
    for (;;) {
        const int ca = a.next();
        if (ca != b.next())
            return false;
        if (ca < 0)
            return true;
    }
}

// A name that could end its line, close a section header, split key from value, or turn its
// line into a section or a comment is refused, so no call can shape the file around it.
std::optional<QByteArray> cleanName(const QByteArray& name, bool isKey)
{
    const QByteArray trimmed = name.trimmed(); // the file keeps no blanks around names
    if (trimmed.isEmpty())
        return std::nullopt;
    for (const char c : trimmed) {
        if (c == '\r' || c == '\n' || c == '\0' || c == ']' || c == '=')
            return std::nullopt;
    }
    if (isKey && (trimmed.front() == '[' || trimmed.front() == ';' || trimmed.front() == '#'))
        return std::nullopt;
    return trimmed;
}

// One line of the file as it stands, and what a reader makes of it.
struct Line {
    enum Kind { Other, Section, Key };
    QByteArray raw; // with its line end, if it has one
    Kind kind = Other;
    QByteArray name; // the section's or the key's
    QByteArray value;
};

qsizetype lineEndSize(QByteArrayView raw)
{
    if (raw.endsWith("\r\n"))
        return 2;
    return raw.endsWith('\n') ? 1 : 0;
}

QByteArray lineEnd(const QByteArray& raw) { return raw.right(lineEndSize(raw)); }

// Views until the name and the value are taken: every reading parses the whole file.
Line parse(const QByteArray& raw)
{
    Line line;
    line.raw = raw;
    QByteArrayView text = QByteArrayView(raw).chopped(lineEndSize(raw));
    // A reader's line ends at a zero byte; the next line is read as usual.
    if (const qsizetype zero = text.indexOf('\0'); zero >= 0)
        text.truncate(zero);
    text = text.trimmed();
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = text.sliced(1, close - 1).trimmed().toByteArray();
        }
    } else if (!text.startsWith(';') && !text.startsWith('#')) {
        const qsizetype equals = text.indexOf('=');
        if (equals > 0) {
            line.kind = Line::Key;
            line.name = text.first(equals).trimmed().toByteArray();
            line.value = text.sliced(equals + 1).trimmed().toByteArray();
        }
    }
    return line;
}

struct IniText {
    QList<Line> lines;

    explicit IniText(const QByteArray& bytes)
    {
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype end = bytes.indexOf('\n', at);
            const qsizetype next = end < 0 ? bytes.size() : end + 1;
            lines.append(parse(bytes.mid(at, next - at)));
            at = next;
        }
    }

    QByteArray bytes() const
    {
        QByteArray out;
        for (const Line& line : lines)
            out += line.raw;
        return out;
    }

    // The line end new lines get: the file's own, CR LF for a new file.
    QByteArray newLineEnd() const
    {
        for (const Line& line : lines)
            if (const QByteArray end = lineEnd(line.raw); !end.isEmpty())
                return end;
        return "\r\n";
    }

    // The first section of that name, as [header, end): a copy further down is read by no one.
    std::optional<std::pair<qsizetype, qsizetype>> section(const QByteArray& name) const
    {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].kind != Line::Section || !sameName(lines[i].name, name))
                continue;
            qsizetype end = i + 1;
            while (end < lines.size() && lines[end].kind != Line::Section)
                ++end;
            return std::pair{i, end};
        }
        return std::nullopt;
    }

    // The first line of the key in the section; a copy further down is read by no one.
    qsizetype key(std::pair<qsizetype, qsizetype> range, const QByteArray& name) const
    {
        for (qsizetype i = range.first + 1; i < range.second; ++i)
            if (lines[i].kind == Line::Key && sameName(lines[i].name, name))
                return i;
        return -1;
    }

    void insert(qsizetype at, const QByteArray& text)
    {
        // The line before gets the line end it lacked as the file's last line.
        if (at > 0 && lineEnd(lines[at - 1].raw).isEmpty())
            lines[at - 1].raw += newLineEnd();
        lines.insert(at, parse(text + newLineEnd()));
    }

    void set(const QByteArray& sectionName, const QByteArray& keyName, const QByteArray& value)
    {
        const auto range = section(sectionName);
        if (!range) {
            if (!lines.isEmpty())
                insert(lines.size(), {}); // a blank line before the new section
            insert(lines.size(), '[' + sectionName + ']');
            insert(lines.size(), keyName + '=' + value);
            return;
        }
        if (const qsizetype at = key(*range, keyName); at >= 0) {
            const QByteArray end = lineEnd(lines[at].raw);
            lines[at] = parse(lines[at].name + '=' + value + end);
            return;
        }
        // After the section's last line that is not blank, so blank lines before the next
        // section stay where they are.
        qsizetype at = range->second;
        while (at - 1 > range->first && lines[at - 1].raw.trimmed().isEmpty())
            --at;
        insert(at, keyName + '=' + value);
    }

    // Every copy of the key in the section read, so a read afterwards finds none.
    bool remove(const QByteArray& sectionName, const QByteArray& keyName)
    {
        const auto range = section(sectionName);
        if (!range)
            return false;
        bool removed = false;
        for (qsizetype i = range->second - 1; i > range->first; --i) {
            if (lines[i].kind == Line::Key && sameName(lines[i].name, keyName)) {
                lines.removeAt(i);
                removed = true;
            }
        }
        return removed;
    }
};

// Re-reads the file, applies one change and saves the whole file atomically. change returns false
// when it found nothing to change; the file is then left untouched. A file that cannot be read
// (or is too large, or not a regular file) is not rewritten from nothing, which would lose it.
template <typename Change> bool update(const QString& file, QString* why, Change change)
{
    QString problem;
    const QByteArray before = ReadWholeFile(file, kSettingsFileLimit, &problem);
    if (!problem.isEmpty()) {
        if (why)
            *why = problem;
        return false;
    }
    IniText ini(before);
    if (!change(ini))
        return true;
    const QByteArray after = ini.bytes();
    if (after.size() > kSettingsFileLimit) {
        if (why)
            *why =
                QStringLiteral("文件“%1”将超过 %2 KB，没有写入。").arg(file).arg(kSettingsFileLimit / 1024);
        return false;
    }
    return WriteWholeFile(file, after, why);
}

bool refused(QString* why, const QString& file)
{
    if (why)
        *why = QStringLiteral("无法写入文件“%1”：节名或键名无效。").arg(file);
    return false;
}

} // namespace

struct IniSnapshot::Lines {
    IniText ini;
};

IniSnapshot::IniSnapshot(const QString& file, QString* why)
    : lines_(std::make_shared<const Lines>(Lines{IniText(ReadWholeFile(file, kSettingsFileLimit, why))}))
{
}

QByteArray IniSnapshot::value(const QByteArray& section, const QByteArray& key) const
{
    const auto sec = cleanName(section, false);
    const auto name = cleanName(key, true);
    if (!sec || !name)
        return {};
    const IniText& ini = lines_->ini;
    const auto range = ini.section(*sec);
    const qsizetype at = range ? ini.key(*range, *name) : -1;
    return at < 0 ? QByteArray() : gbkCut(ini.lines[at].value, kMaxValueBytes);
}

QByteArray IniReadKey(const QString& file, const QByteArray& section, const QByteArray& key)
{
    return IniSnapshot(file).value(section, key);
}

bool IniWriteKey(const QString& file, const QByteArray& section, const QByteArray& key,
                 const QByteArray& value, QString* why)
{
    const auto sec = cleanName(section, false);
    const auto name = cleanName(key, true);
    if (!sec || !name)
        return refused(why, file);
    QByteArray line = value;
    line.replace('\r', ' ').replace('\n', ' ');
    return update(file, why, [&](IniText& ini) {
        ini.set(*sec, *name, line);
        return true;
    });
}

bool IniWriteKeys(const QString& file, const QList<IniEntry>& entries, QString* why)
{
    QList<IniEntry> clean;
    for (const IniEntry& e : entries) {
        const auto sec = cleanName(e.section, false);
        const auto name = cleanName(e.key, true);
        if (!sec || !name)
            return refused(why, file);
        QByteArray line = e.value;
        line.replace('\r', ' ').replace('\n', ' ');
        clean.append({*sec, *name, line});
    }
    return update(file, why, [&](IniText& ini) {
        for (const IniEntry& e : clean)
            ini.set(e.section, e.key, e.value);
        return true;
    });
}

bool IniDeleteKey(const QString& file, const QByteArray& section, const QByteArray& key, QString* why)
{
    const auto sec = cleanName(section, false);
    const auto name = cleanName(key, true);
    if (!sec || !name)
        return refused(why, file);
    if (!QFile::exists(file))
        return true; // deleting never creates the file
    // The section stays even when its last key goes.
    return update(file, why, [&](IniText& ini) { return ini.remove(*sec, *name); });
}
