#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// INI files of the usual form, in GBK bytes. Sections, keys and values are raw bytes.

// The key's value; "" when the file, section or key is absent. At most 10,239 bytes are seen.
QByteArray IniReadKey(const QString& file, const QByteArray& section, const QByteArray& key);

// Writes the key, creating the file and the section when missing; every other key stays.
// CR and LF in the value are written as blanks, so a value can never add a line.
// The file is replaced atomically. False when it could not be written.
bool IniWriteKey(const QString& file, const QByteArray& section, const QByteArray& key,
                 const QByteArray& value);

struct IniEntry {
    QByteArray section, key, value;
};
// Writes the keys in order, as IniWriteKey does one, in a single replacement of the file:
// either all of them are stored or the file stays as it was.
bool IniWriteKeys(const QString& file, const QList<IniEntry>& entries);

// Deletes one key; the sections and the other keys stay. A missing key or file changes nothing.
bool IniDeleteKey(const QString& file, const QByteArray& section, const QByteArray& key);
