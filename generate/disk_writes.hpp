#pragma once

#include <sys/stat.h>

#include <string>
#include <string_view>

namespace zolva_generate {

// The two steps by which a run changes a file, behind one interface so that tests can make them fail.
// `write_new_file` is called from several threads at once for a target of many files.
class DiskWrites {
public:
    virtual ~DiskWrites() = default;
    // Creates the file `name` in the folder `folder` (never over an existing one, never through a link) and
    // writes `contents` to it. When it is to replace a file, `replaced` has that file's metadata: its mode
    // and, where the system lets the run, its owner are kept. 0 or the error number; on failure the caller
    // removes what is left of the file.
    virtual int write_new_file(int folder, const std::string& name, std::string_view contents,
                               const struct stat* replaced) = 0;
    // Renames `from` over `to` in the folder; 0 or the error number.
    virtual int rename(int folder, const std::string& from, const std::string& to) = 0;
};

// The system's own.
DiskWrites& system_disk_writes();

}  // namespace zolva_generate
