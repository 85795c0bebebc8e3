#include "register/PhotoNaming.h"

#include "common/GbkText.h"
#include "common/Participant.h"

namespace {
constexpr int kExtensionBytes = 4;
// ".jpeg", ".tiff", ".webp": longer text after the last "." is a part of the name.
constexpr int kLongestDotExtension = 5;

// Where the extension starts: the longest whole-character prefix that leaves at least four bytes.
qsizetype extensionStart(const QByteArray& gbk)
{
    if (gbk.size() <= kExtensionBytes)
        return 0;
    return gbkCut(gbk, int(gbk.size()) - kExtensionBytes).size();
}

// The part from the last "." when it is short enough to be an extension; empty otherwise. A GBK
// trail byte is never "." (0x2E), so the byte found is a real dot.
QByteArray dotExtension(const QByteArray& name)
{
    const qsizetype dot = name.lastIndexOf('.');
    if (dot < 0 || name.size() - dot > kLongestDotExtension)
        return {};
    return name.mid(dot);
}
} // namespace

QByteArray photoExtension(const QByteArray& fileName) { return fileName.mid(extensionStart(fileName)); }

QByteArray storedExtension(const QByteArray& photo)
{
    const QByteArray dotted = dotExtension(photo);
    return dotted.isEmpty() ? photoExtension(photo) : dotted;
}

QByteArray photoNameFor(const QByteArray& name, const QByteArray& extension)
{
    const int room = qMax(0, kParticipantFieldSize - int(extension.size()));
    return gbkCut(gbkCut(name, room) + extension, kParticipantFieldSize);
}

QByteArray nameFromPhoto(const QByteArray& photo)
{
    return photo.left(photo.size() - storedExtension(photo).size());
}

QByteArray importedPhotoName(const QByteArray& fileName)
{
    if (fileName.size() <= kParticipantFieldSize)
        return fileName;
    const QByteArray extension = dotExtension(fileName);
    return photoNameFor(fileName.left(fileName.size() - extension.size()), extension);
}
