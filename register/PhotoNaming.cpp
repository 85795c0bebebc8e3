#include "register/PhotoNaming.h"

#include "common/GbkText.h"
#include "common/Participant.h"

namespace {
constexpr int kExtensionBytes = 4;
// ".jpeg", ".tiff", ".webp": longer text after the last "." is a part of the name.
constexpr int kLongestDotExtension = 5;

// Where the extension starts: the longest whole-character prefix that leaves at least four bytes.
qsizetype ExtensionStart(const QByteArray& gbk)
{
    if (gbk.size() <= kExtensionBytes)
        return 0;
    return GbkCut(gbk, int(gbk.size()) - kExtensionBytes).size();
}

// The part from the last "." when it is short enough to be an extension; empty otherwise. A GBK
// trail byte is never "." (0x2E), so the byte found is a real dot.
QByteArray DotExtension(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || name.size() - dot > kLongestDotExtension)
        return {};
    return name.mid(dot);
}
} // namespace

QByteArray PhotoExtension(const QByteArray& fileName) { return fileName.mid(ExtensionStart(fileName)); }

QByteArray StoredExtension(const QByteArray& photo)
{
    const QByteArray dotted = DotExtension(photo);
    return dotted.isEmpty() ? PhotoExtension(photo) : dotted;
}

QByteArray PhotoNameFor(const QByteArray& name, const QByteArray& extension)
{
    const int room = qMax(0, kParticipantFieldSize - int(extension.size()));
    return GbkCut(GbkCut(name, room) + extension, kParticipantFieldSize);
}

QByteArray NameFromPhoto(const QByteArray& photo)
{
    return photo.left(photo.size() - StoredExtension(photo).size());
}

QByteArray ImportedPhotoName(const QByteArray& fileName)
{
    if (fileName.size() <= kParticipantFieldSize)
        return fileName;
    const QByteArray extension = DotExtension(fileName);
    return PhotoNameFor(fileName.left(fileName.size() - extension.size()), extension);
}
