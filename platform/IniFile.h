#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <memory>

// INI files of the usual form, in GBK bytes. Sections, keys and values are raw bytes. Names
// compare ignoring ASCII case. Where a section or a key is given twice, the first copy is the
// one read and written, as on Windows; the later copies stay in the file.

// The key's value; "" when the file, section or key is absent, or when the file is not a regular
// file or larger than kSettingsFileLimit (an IniSnapshot of it tells why). At most 10,239 bytes are
// seen.
QByteArray IniReadKey(const QString& file, const QByteArray& section, const QByteArray& key);

// The file as one reading found it, looked up by the rules of IniReadKey: a caller that needs
// many keys reads and parses the file once.
class IniSnapshot {
public:
    // A file that cannot be read (too large, not a regular file, unreadable) reads as empty; why,
    // when given, then says so for the operator, and is emptied otherwise (a missing file included).
    explicit IniSnapshot(const QString& file, QString* why = nullptr);
    // What IniReadKey would have given for the key when the file was read.
    QByteArray value(const QByteArray& section, const QByteArray& key) const;

private:
    struct Lines;
    std::shared_ptr<const Lines> lines_;
};

// Writes the key, creating the file and the section when missing. Every line the change does not
// touch stays byte for byte. CR and LF in the value are written as blanks, so a value can never
// add a line. The file is replaced atomically. False, with why set when given, when it could not
// be written; a file that cannot be read whole is never rewritten.
bool IniWriteKey(const QString& file, const QByteArray& section, const QByteArray& key,
                 const QByteArray& value, QString* why = nullptr);

struct IniEntry {
    QByteArray section, key, value;
};
// Writes the keys in order, as IniWriteKey does one, in a single replacement of the file:
// either all of them are stored or the file stays as it was.
bool IniWriteKeys(const QString& file, const QList<IniEntry>& entries, QString* why = nullptr);

// Deletes the key (every copy of it in the section read); the sections and the other lines stay.
// A missing key or file changes nothing.
bool IniDeleteKey(const QString& file, const QByteArray& section, const QByteArray& key,
                  QString* why = nullptr);
