#pragma once

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QSize>
#include <QString>
#include <QThreadPool>

#include <optional>

class PhotoCache;

// Reads and decodes photos off the window thread for a display that changes faster than a large
// photo decodes. Each photo is asked for with the text it is shown with, and comes back with it,
// so a display can show a photo and its name together. A decode once begun always finishes; what
// is shown is the newest photo finished, so a slow decode never holds back a newer one that is
// ready, and one overtaken by a newer finished photo is not shown at all. Only a request still
// waiting for a worker is dropped when a newer one comes.
class PhotoLoader : public QObject {
    Q_OBJECT
public:
    // Without a cache the photo files are read and decoded as they are.
    explicit PhotoLoader(PhotoCache* cache, QObject* parent = nullptr);
    // Waits for the decodes under way; their results are not delivered.
    ~PhotoLoader() override;

    // Asks for the photo at `path`, decoded to fit `size`. An empty path stands for no photo and
    // is delivered at once, empty.
    void request(const QString& path, QSize size, const QByteArray& tag);
    // Nothing asked for so far is delivered any more.
    void cancel();
    // True while a photo is being read or decoded, or waits for a worker.
    bool isBusy() const { return running_ > 0 || waiting_.has_value(); }

signals:
    // The newest finished photo: its file's bytes (empty when there is none or it cannot be read),
    // the decoded picture (null then) and the tag it was asked for with.
    void loaded(const QByteArray& bytes, const QImage& image, const QByteArray& tag);

private:
    struct Request {
        quint64 serial = 0;
        QString path;
        QSize size;
        QByteArray tag;
    };
    void start(Request request);
    void finish(const Request& request, const QByteArray& bytes, const QImage& image);

    PhotoCache* cache_;
    QThreadPool pool_;
    int running_ = 0;
    std::optional<Request> waiting_;
    quint64 nextSerial_ = 1;
    quint64 shownSerial_ = 0; // the newest delivered or cancelled
};
