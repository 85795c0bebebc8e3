#pragma once

#include <QByteArray>
#include <QString>

// The system's text type is GBK bytes; these helpers are the one place that converts and cuts it.
// Conversion uses GB18030, which writes every GBK character with the same bytes and loses no typed character.

// Bytes up to the first zero byte, decoded; undecodable bytes become U+FFFD.
QString gbkToText(const QByteArray& gbk);
QByteArray textToGbk(const QString& text);
// A literal of the program's own texts in GBK: gbk(u"信息：").
inline QByteArray gbk(QStringView text) { return textToGbk(text.toString()); }

// At most maxBytes bytes of the text, never ending inside a multi-byte character.
QByteArray gbkCut(const QByteArray& gbk, int maxBytes = 20);
// The last n bytes, as an extension is taken from a file name (".jpg").
QByteArray gbkLastBytes(const QByteArray& gbk, int n = 4);
// The text before its first "."; the whole text when it has none.
QByteArray gbkBeforeFirstDot(const QByteArray& gbk);

// Reads a number the way the settings file is read: full-width forms count as their ASCII
// characters, leading blanks are skipped, then an optional sign and the leading decimal digits;
// no digits give 0. The result is clamped to the 32-bit range.
qint32 ToInt(const QByteArray& gbk);
// The low 16 bits of a number, as the 16-bit prize-item fields keep it.
qint16 low16(qint32 value);
