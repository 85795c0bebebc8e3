#include "register/PhotoNaming.h"

#include "common/GbkText.h"
#include "common/Participant.h"

namespace {
constexpr int kExtensionBytes = 4;

// Where the extension starts: the longest whole-character prefix that leaves at least four bytes.
qsizetype ExtensionStart(const QByteArray& gbk)
{
    if (gbk.size() <= kExtensionBytes)
        return 0;
    return GbkCut(gbk, int(gbk.size()) - kExtensionBytes).size();
}
} // namespace

QByteArray PhotoExtension(const QByteArray& fileName) { return fileName.mid(ExtensionStart(fileName)); }

QByteArray PhotoNameFor(const QByteArray& name, const QByteArray& extension)
{
    return GbkCut(name + extension, kParticipantFieldSize);
}

QByteArray NameFromPhoto(const QByteArray& photo) { return photo.left(ExtensionStart(photo)); }
