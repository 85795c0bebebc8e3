#include "platform/IniFile.h"

#include "common/GbkText.h"
#include "platform/FileIo.h"

#include <QFile>

// Bytes stay bytes: no UTF-8 or wide-character conversion is compiled in.
#define SI_NO_CONVERSION
// The member templates are instantiated here for our own name comparison.
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <optional>
#include <string>

namespace {

// What a reader of the usual INI functions sees of a value: a 10,240-byte buffer with its
// terminating zero.
constexpr int kMaxValueBytes = 10239;

// Names compare without regard to ASCII case, as the usual INI functions do. SimpleIni's own
// case folding would also fold GBK trail bytes that happen to be 'A'-'Z' and so take two
// different characters for one; this one folds single-byte characters only.
class GbkFolder {
  public:
    explicit GbkFolder(const char* text) : p_(reinterpret_cast<const unsigned char*>(text)) {}
    // The next byte, folded; -1 at the end.
    int next() {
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

struct GbkNoCase {
    bool operator()(const char* left, const char* right) const {
        GbkFolder a(left), b(right);
        for (;;) {
            const int ca = a.next();
            const int cb = b.next();
            if (ca != cb)
                return ca < cb;
            if (ca < 0)
                return false;
        }
    }
};

// Raw bytes in and out: no UTF-8 handling, one value per key, no multi-line values.
using Ini = CSimpleIniTempl<char, GbkNoCase, SI_ConvertA<char>>;

// A name that could end its line, close a section header, split key from value, or turn its
// line into a section or a comment is refused, so no call can shape the file around it.
std::optional<QByteArray> CleanName(const QByteArray& name, bool isKey) {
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

bool Load(Ini& ini, const QByteArray& bytes) {
    ini.SetUnicode(false);
    ini.SetMultiKey(false);
    ini.SetMultiLine(false);
    ini.SetSpaces(false);
    return ini.LoadData(bytes.constData(), size_t(bytes.size())) >= 0;
}

// The file's bytes for an update: empty when it does not exist yet, nothing when it exists but
// cannot be read (rewriting it from nothing would drop every other key).
std::optional<QByteArray> ReadForUpdate(const QString& file) {
    QFile f(file);
    if (!f.exists())
        return QByteArray();
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    QByteArray bytes = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return std::nullopt;
    return bytes;
}

// The file is shared with a format born on Windows, so its lines end CR LF.
QByteArray WithCrLf(const std::string& text) {
    QByteArray out = QByteArray::fromStdString(text);
    out.replace("\r\n", "\n");
    out.replace('\r', "\n");
    out.replace("\n", "\r\n");
    return out;
}

// Re-reads the file, applies one change and saves the whole file atomically. change returns
// below 0 on failure and 0 when it found nothing to change; the file is then left untouched.
template <typename Change> bool Update(const QString& file, Change change) {
    const std::optional<QByteArray> bytes = ReadForUpdate(file);
    if (!bytes)
        return false;
    Ini ini;
    if (!Load(ini, *bytes))
        return false;
    const int changed = change(ini);
    if (changed <= 0)
        return changed == 0;
    std::string text;
    if (ini.Save(text) < 0)
        return false;
    return WriteWholeFile(file, WithCrLf(text));
}

} // namespace

QByteArray IniReadKey(const QString& file, const QByteArray& section, const QByteArray& key) {
    const auto sec = CleanName(section, false);
    const auto name = CleanName(key, true);
    if (!sec || !name)
        return {};
    const QByteArray bytes = ReadWholeFile(file);
    if (bytes.isEmpty())
        return {};
    Ini ini;
    if (!Load(ini, bytes))
        return {};
    const char* value = ini.GetValue(sec->constData(), name->constData(), nullptr);
    return value ? GbkCut(QByteArray(value), kMaxValueBytes) : QByteArray();
}

bool IniWriteKey(const QString& file, const QByteArray& section, const QByteArray& key,
                 const QByteArray& value) {
    const auto sec = CleanName(section, false);
    const auto name = CleanName(key, true);
    if (!sec || !name)
        return false;
    QByteArray line = value;
    line.replace('\r', ' ').replace('\n', ' ');
    return Update(file, [&](Ini& ini) {
        return ini.SetValue(sec->constData(), name->constData(), line.constData()) < 0 ? -1 : 1;
    });
}

bool IniWriteKeys(const QString& file, const QList<IniEntry>& entries) {
    QList<IniEntry> clean;
    for (const IniEntry& e : entries) {
        const auto sec = CleanName(e.section, false);
        const auto name = CleanName(e.key, true);
        if (!sec || !name)
            return false;
        QByteArray line = e.value;
        line.replace('\r', ' ').replace('\n', ' ');
        clean.append({*sec, *name, line});
    }
    return Update(file, [&](Ini& ini) {
        for (const IniEntry& e : clean)
            if (ini.SetValue(e.section.constData(), e.key.constData(), e.value.constData()) < 0)
                return -1;
        return 1;
    });
}

bool IniDeleteKey(const QString& file, const QByteArray& section, const QByteArray& key) {
    const auto sec = CleanName(section, false);
    const auto name = CleanName(key, true);
    if (!sec || !name)
        return false;
    if (!QFile::exists(file))
        return true; // deleting never creates the file
    return Update(file, [&](Ini& ini) {
        // The section stays even when its last key goes.
        return ini.Delete(sec->constData(), name->constData(), false) ? 1 : 0;
    });
}
