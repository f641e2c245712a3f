/*
 * Creates files and renames them with system calls relative to an open folder, and reports
 * failures as error numbers. A new file gets its owner and mode before its contents. One object
 * without state serves all callers.
 */
#include "disk_writes.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "file_descriptor.hpp"

namespace zolva_generate {

namespace {

// write may take only part of the text, so the rest is offered again; a call interrupted by a
// signal is repeated.
int write_all(int fd, std::string_view contents) {
    while (!contents.empty()) {
        const ssize_t written = ::write(fd, contents.data(), contents.size());
        if (written < 0 && errno == EINTR) continue;
        if (written < 0) return errno;
        contents.remove_prefix(static_cast<std::size_t>(written));
    }
    return 0;
}

// The replaced file's owner is kept where the run may set it (as root); elsewhere the file becomes the
// run's, as any rewrite by its user makes it.
void keep_owner_and_mode(int fd, const struct stat& replaced) {
    // The owner comes first: changing it may clear the set-user-ID and set-group-ID bits, which
    // fchmod then puts back. Failures of either call are ignored.
    if (replaced.st_uid != ::geteuid() || replaced.st_gid != ::getegid())
        (void)!::fchown(fd, replaced.st_uid, replaced.st_gid);
    (void)!::fchmod(fd, replaced.st_mode & 07777);
}

class SystemDiskWrites final : public DiskWrites {
public:
    int write_new_file(int folder, const std::string& name, std::string_view contents,
                       const struct stat* replaced) override {
        zolva::FileDescriptor file{
            ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666)};
        if (file.get() < 0) return errno;
        if (replaced != nullptr) keep_owner_and_mode(file.get(), *replaced);
        if (const int failure = write_all(file.get(), contents); failure != 0) return failure;
        // The result of closing is passed on, since some file systems report a failed write only
        // then.
        return file.close();
    }

    int rename(int folder, const std::string& from, const std::string& to) override {
        return ::renameat(folder, from.c_str(), folder, to.c_str()) == 0 ? 0 : errno;
    }
};

}  // namespace

DiskWrites& system_disk_writes() {
    static SystemDiskWrites writes;
    return writes;
}

}  // namespace zolva_generate
