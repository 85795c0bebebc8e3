#pragma once

#include <QByteArray>
#include <QString>

#include <cerrno>
#include <cstddef>
#include <sys/types.h>
#include <utility>

// The system calls every file writer of the program makes, each written once: a signal that
// interrupts a call must not turn into a failed write, and a descriptor must not outlive its use.

// Calls again while a signal interrupts the call; the result and errno of the last call.
template <typename Call> auto retryOnSignal(Call call)
{
    decltype(call()) rc;
    do {
        rc = call();
    } while (rc < 0 && errno == EINTR);
    return rc;
}

// Closes a descriptor when it goes out of scope.
class UniqueFd {
public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept
    {
        reset(other.release());
        return *this;
    }
    ~UniqueFd() { reset(); }

    int get() const { return fd_; }
    int release() { return std::exchange(fd_, -1); }
    // Closes the descriptor held, keeping errno as it was, and holds fd instead.
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// What an errno value says, in Chinese for the operator (the system's own text where no Chinese
// one is known).
QString errnoText(int code);

// open() with O_CLOEXEC; -1 with errno set.
int openFd(const char* path, int flags, mode_t mode = 0);

// The whole buffer written; false with errno set.
bool writeAll(int fd, const char* data, size_t size);

// The rest of the source streamed into the destination; false with errno set.
bool copyAll(int from, int to);

// Makes the renames and removals made in the folder durable. Some file systems refuse to sync a
// folder; the change itself is made by then, so that is no failure of the caller's.
void syncFolder(int dirFd);
void syncFolder(const QByteArray& path);
